/*
 * Puts the runner's command table together in two layers, the general shell commands first and the
 * application's own areas after them. Each command comes ready made from a factory function in its
 * area's header, so this code decides only membership and order.
 */
#include "tools/lumora-app/RunnerCommands.h"

#include "tools/lumora-app/ClipCommands.h"
#include "tools/lumora-app/ContactCommands.h"
#include "tools/lumora-app/DeviceCommands.h"
#include "tools/lumora-app/DropboxCommands.h"
#include "tools/lumora-app/FileCommands.h"
#include "tools/lumora-app/InputCommands.h"
#include "tools/lumora-app/JobCommands.h"
#include "tools/lumora-app/MailCommands.h"
#include "tools/lumora-app/MapCommands.h"
#include "tools/lumora-app/PhotoCommands.h"
#include "tools/lumora-app/PrintCommands.h"
#include "tools/lumora-app/ScreenCommands.h"
#include "tools/lumora-app/ScriptCommands.h"
#include "tools/lumora-app/SimCommands.h"
#include "tools/lumora-app/SourceCommands.h"

namespace lumora::app {

// Adds to the caller's table and leaves what it already holds, so the place of this call among
// other add calls decides where the shell's block stands.
void registerShellCommands(CommandTable& table) {
    // Scripts and the README follow help's order and wording.
    table.add(showCommand());
    table.add(tapCommand());
    table.add(pointCommand());
    table.add(typeCommand());
    table.add(clearCommand());
    table.add(returnCommand());
    table.add(alertCommand());
    table.add(sheetCommand());
    table.add(backCommand());
    table.add(rowCommand());
    table.add(accessoryCommand());
    table.add(scrollCommand());
    table.add(pinchCommand());
    table.add(holdCommand());
    table.add(tabCommand());
    table.add(searchCommand());
    table.add(segCommand());
    table.add(switchCommand());
    table.add(waitCommand());
    table.add(pushCommand());
    table.add(openCommand());
    table.add(cameraCommand());
    table.add(qrCommand());
    table.add(appCommand());
    table.add(rotateCommand());
    table.add(netCommand());
    table.add(locCommand());
    // The print switch belongs to the shell's block, while spool, from the same header, is added
    // with the application's areas.
    table.add(printCommand());
    table.add(expectCommand());
    table.add(whileCommand());
    table.add(helpCommand());
    table.add(quitCommand());
}

// Each call builds a new table and returns it by value, so no table is shared between callers.
CommandTable runnerCommandTable() {
    CommandTable table;
    // Called before the other add calls so that the shell's commands come ahead of the areas'
    // commands.
    registerShellCommands(table);
    // An area of the application registers its commands here, one line each.
    table.add(photoCommand());
    table.add(jobCommand());
    table.add(simCommand());
    table.add(signinCommand());
    table.add(pendingCommand());
    table.add(clipCommand());
    table.add(fileCommand());
    table.add(pinCommand());
    table.add(spoolCommand());
    table.add(contactCommand());
    table.add(mailCommand());
    return table;
}

}  // namespace lumora::app
