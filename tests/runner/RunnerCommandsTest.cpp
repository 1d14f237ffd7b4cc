// The runner's command table: help's text, which scripts and the README
// follow, comes from the table; a line that names no command, or a command
// without the words it needs, is refused the same way; an area's commands
// join the table without touching the session.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/CommandTable.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/RunnerCommands.h"

namespace lumora::app {
namespace {

// Pins the command table from two sides: the exact help text it produces, and the answers it gives
// to lines it cannot run. The text below is compared whole with the table's own, so adding, moving
// or rewording a command means changing it here too. Other tests run word lists through a
// session's table, where no answer means success and a string is the refusal, and add commands to
// see where they land in help. The last test covers the splitting of a typed line into the words
// that the table is given.
constexpr const char* kRunnerHelp =
    "commands:\n"
    "  show                     the screen again\n"
    "  tap T                    tap a target\n"
    "  point X Y                tap the screen at X,Y points from its top left corner\n"
    "  type T TEXT              tap a field and append TEXT to its text\n"
    "  clear T                  tap a field and empty it\n"
    "  return                   the return key\n"
    "  alert N|\"title\"          a button of the alert or popup, N from 1 as listed\n"
    "  sheet N|\"title\"|outside  a button of the action sheet, N from 1 as listed, or a tap outside it\n"
    "  back                     the back button (or close the sheet on top)\n"
    "  row [T] S.R              a row of the table on screen\n"
    "  accessory [T] S.R        the detail button at the end of a row of the table on screen\n"
    "  scroll T X Y             drag by X,Y points the scroll view T is or lies in\n"
    "  pinch T F                pinch a scroll view, its zoom times F\n"
    "  hold T S                 a finger on a target for S seconds, then lifted\n"
    "  tab \"title\"              the item of the tab bar on screen with that title\n"
    "  search TEXT              type TEXT in the search bar on screen (in place of its text) and press "
    "search\n"
    "  seg \"name\" N             segment N, from 0, of the segmented control of that label (else with a "
    "segment of that title)\n"
    "  switch \"name\" on|off     tap the switch of that label unless it is already on (off)\n"
    "  wait S                   let S seconds pass, as a person's pause, the application going on meanwhile\n"
    "  push SCREEN              push the screen of a class name (AboutViewController)\n"
    "  open URL|mail            hand a link to the application (mail: the latest mail's)\n"
    "  camera FILE|cancel       the camera on screen takes the picture in FILE, or is cancelled\n"
    "  qr FILE|none | make TEXT FILE the QR scanner's camera sees the picture in FILE (PNG or JPEG) from its "
    "next scan, or there is no camera; make writes TEXT as a QR code into the PNG FILE\n"
    "  app bg|fg|terminate|memory\n"
    "  rotate portrait|landscape\n"
    "  net none|wifi|cell\n"
    "  loc LAT LON|deny|off\n"
    "  print on|off             whether the device offers printing through its print dialog\n"
    "  expect TEXT [within S]   fail unless the description or a * line of this step holds TEXT (or does "
    "within S seconds)\n"
    "  while TEXT COMMAND       run COMMAND as long as the screen shows TEXT (one word or quoted), none when "
    "it does not; refused after 20 times\n"
    "  help, quit\n"
    "  photo add FILE [ALBUM] | hold N | release copy a picture file into an album of the photo library (the "
    "camera roll without one); hold N: the next photo print run stops after its Nth photo until release (at "
    "most 60 s)\n"
    "  job [add|release|open ID] the state of the job on top (its details, or the newest on the job list); "
    "add ID S [M]: store a job with status S (0 to 999) and message M; release ID T SECONDS|none [CODE "
    "[USER]]: give it a release of type T (1 to 6) ending that many seconds from now; open ID: its details, "
    "as its notification opens them\n"
    "  sim upload slow|drop | release TYPE [SECONDS] | held NAME | refuse GUID | dropbox ... | box ... how "
    "the "
    "built-in "
    "simulator treats the next job: each file answered after 40 s (slow), or its first 2 uploads cut off, so "
    "it stays incomplete until retried (drop); once ready it states release type 1 to 6 with the sample "
    "code, "
    "valid SECONDS (default 259200, below 0 expired) from then; the access-control server (--access-control) "
    "holds a file of job NAME, or refuses to release GUID; dropbox add FILE [FOLDER], fail "
    "list|download|thumbnail|token or slow set up the Dropbox simulator, box the same for the Box simulator\n"
    "  signin allow|deny        answers the Dropbox sign-in page the application opened in the browser "
    "(Allow "
    "or Deny) and comes back to the application, or the Box sign-in page shown in the application's web "
    "view\n"
    "  pending                  the items of the last hand-off to the print entry: name, type, bytes, "
    "source, "
    "pages\n"
    "  clip clear | add text|png|jpeg|gif|jpeg2000|image|pdf|webarchive FILE|\"TEXT\" empty the pasteboard, "
    "or "
    "put a text or a file's bytes on it as that kind, after what is there\n"
    "  file add PATH [NAME]     copy a regular file into the shared Documents folder (also: file folder "
    "NAME, "
    "file link NAME TARGET below the data root)\n"
    "  pin \"title\"              select the pin of that title on the map on screen; on a selected pin, tap "
    "it\n"
    "  spool                    fail unless the Wi-Fi printer's spool holds the newest job's files, byte for "
    "byte\n"
    "  contact                  the last contact added: its vCard file's name and its lines\n"
    "  mail add FILE            put the message FILE into the test mail server's mailbox (--mail) as a new "
    "mail\n"
    "a target T is a number from the last description, #identifier (a tag) or \"text\"";

TEST(RunnerCommandsTest, HelpIsTheShellsTextAndListsEveryCommandInTheTablesOrder) {
    const CommandTable table = runnerCommandTable();
    const std::string help = table.help();
    EXPECT_EQ(help, kRunnerHelp);

    // Where the search for the next usage starts. Since it moves forward only, a command listed
    // out of the table's order is not found.
    std::size_t previous = 0;
    for (const auto& command : table.commands()) {
        SCOPED_TRACE(command.name);
        // With position 0, rfind looks at the start of the usage and nowhere else.
        EXPECT_EQ(command.usage.rfind(command.name, 0), 0u) << "a usage starts with its command's name";
        ASSERT_TRUE(command.handler);
        // Its usage and description on one line, after the command before it.
        const auto at = help.find(command.usage, previous);
        ASSERT_NE(at, std::string::npos);
        const auto lineEnd = help.find('\n', at);
        // A command without a description passes here, as an empty string is found in any line.
        EXPECT_NE(help.substr(at, lineEnd - at).find(command.description), std::string::npos);
        // Moves past the usage, not past the line: "help, quit" puts two commands on one line, and
        // the second must still be found.
        previous = at + command.usage.size();
    }
}

TEST(RunnerCommandsTest, AnUnknownWordIsRefusedAsSuchAndACommandWithTooFewWordsNamesWhatItLacks) {
    AppSession session([](const std::string&) {});
    // Names are matched with their case, so "Tap" is as unknown as "bogus", and the words after
    // the name make no difference to the answer.
    for (const auto& words : std::vector<CommandWords>{{"bogus"}, {"Tap", "1"}, {"bogus", "1", "2"}}) {
        EXPECT_EQ(session.commands().run(session, words),
                  CommandAnswer("unknown command (help lists them): " + words[0]))
            << words[0];
    }
    // An empty answer to a script's value (`type "Activation code" $CODE`)
    // leaves the command short of a word: the refusal names it.
    const auto usageOf = [&session](const char* name) { return session.commands().find(name)->usage; };
    // What is lacking is the rest of the usage after the words given: `scroll #1 0` has T and X of
    // "T X Y", so Y is named. An optional part in brackets is not counted: `row` lacks S.R, not
    // [T], and `expect` lacks TEXT alone. A fixed word such as the `add` of `mail add` counts as
    // given. `loc` names LAT alone, since `deny` or `off` would have been enough.
    const std::vector<std::pair<CommandWords, std::string>> lines = {
        {{"tap"}, "tap lacks T: tap T"},
        {{"type", "\"Activation code\""}, "type lacks TEXT: type T TEXT"},
        {{"type"}, "type lacks T TEXT: type T TEXT"},
        {{"clear"}, "clear lacks T: clear T"},
        {{"alert"}, "alert lacks N|\"title\": alert N|\"title\""},
        {{"sheet"}, "sheet lacks N|\"title\"|outside: sheet N|\"title\"|outside"},
        {{"row"}, "row lacks S.R: row [T] S.R"},
        {{"scroll", "#1"}, "scroll lacks X Y: scroll T X Y"},
        {{"scroll", "#1", "0"}, "scroll lacks Y: scroll T X Y"},
        {{"wait"}, "wait lacks S: wait S"},
        {{"push"}, "push lacks SCREEN: push SCREEN"},
        {{"open"}, "open lacks URL|mail: open URL|mail"},
        {{"app"}, "app lacks bg|fg|terminate|memory: app bg|fg|terminate|memory"},
        {{"rotate"}, "rotate lacks portrait|landscape: rotate portrait|landscape"},
        {{"net"}, "net lacks none|wifi|cell: net none|wifi|cell"},
        {{"loc"}, "loc lacks LAT: loc LAT LON|deny|off"},
        {{"expect"}, "expect lacks TEXT: expect TEXT [within S]"},
        {{"pinch", "#1"}, "pinch lacks F: pinch T F"},
        {{"hold", "1"}, "hold lacks S: hold T S"},
        {{"camera"}, "camera lacks FILE|cancel: camera FILE|cancel"},
        {{"tab"}, "tab lacks \"title\": tab \"title\""},
        {{"seg", "x"}, "seg lacks N: seg \"name\" N"},
        {{"switch", "x"}, "switch lacks on|off: switch \"name\" on|off"},
        {{"point", "1"}, "point lacks Y: point X Y"},
        {{"while", "Go"}, "while lacks COMMAND: while TEXT COMMAND"},
        {{"pin"}, "pin lacks \"title\": pin \"title\""},
        {{"print"}, "print lacks on|off: print on|off"},
        {{"mail", "add"}, "mail lacks FILE: mail add FILE"},
        // A usage of several forms names no one value.
        {{"sim"}, "sim lacks a value: " + usageOf("sim")},
        {{"sim", "upload"}, "sim lacks a value: " + usageOf("sim")},
        {{"photo"}, "photo lacks a value: " + usageOf("photo")},
    };
    // The message counts the words after the command's name, hence the one taken off.
    for (const auto& [words, refusal] : lines) {
        EXPECT_EQ(session.commands().run(session, words), CommandAnswer(refusal))
            << words[0] << " with " << words.size() - 1 << " words";
    }
}

TEST(RunnerCommandsTest, ACommandAnAreaAddsRunsAndIsListedBeforeTheFooter) {
    AppSession session([](const std::string&) {});
    // Keeps the words the handler was given, to show that they arrive unchanged and with the
    // command's name first.
    std::vector<std::string> seen;
    // The handler reads w[1] without a check of its own; minArguments is what promises that there
    // is a word after the name.
    session.commands().add({.name = "photos",
                            .usage = "photos N",
                            .description = "pick N photos",
                            .minArguments = 1,
                            .handler = [&seen](AppSession&, const CommandWords& w) -> CommandAnswer {
                                seen = w;
                                if (w[1] == "0") return "none picked";
                                return std::nullopt;
                            }});
    EXPECT_EQ(session.commands().run(session, {"photos", "3"}), std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"photos", "3"}));
    // The handler's own refusal comes back as it is, without the usage or any other words added.
    EXPECT_EQ(session.commands().run(session, {"photos", "0"}), CommandAnswer("none picked"));
    // The search text runs from the line break before the command to the footer's first words, so
    // it matches only if the new command is the last one listed. Its usage is padded to the same
    // column as the descriptions in kRunnerHelp.
    EXPECT_NE(session.commands().help().find("\n  photos N                 pick N photos\na target"),
              std::string::npos);

    // A name already in the table is an error in the program and throws, instead of replacing the
    // command or being ignored.
    EXPECT_THROW(session.commands().add({.name = "tap", .usage = "tap"}), std::logic_error);
}

TEST(RunnerCommandsTest, BareCommandsShareALineOnlyWithTheBareOnesNextToThem) {
    // Does nothing and answers nothing; this test reads the help text and runs no command.
    const auto answer = [](AppSession&, const CommandWords&) { return CommandAnswer{}; };
    // A table of its own, without the runner's commands, so that the whole help text can be
    // written out below.
    CommandTable table;
    table.add({.name = "a", .usage = "a", .handler = answer});
    table.add({.name = "b", .usage = "b", .handler = answer});
    table.add({.name = "c", .usage = "c X", .handler = answer});
    table.add({.name = "d", .usage = "d", .handler = answer});
    table.add({.name = "a-command-whose-usage-is-long",
               .usage = "a-command-whose-usage-is-long X",
               .description = "still apart",
               .handler = answer});
    // "a" and "b" are neighbours with neither arguments nor description, so they share a line. "d"
    // is as bare, but "c X" stands before it and a command with an argument after it, so it keeps
    // a line to itself. The long usage reaches past the description column and is followed by a
    // single space.
    EXPECT_EQ(table.help(),
              "commands:\n  a, b\n  c X\n  d\n  a-command-whose-usage-is-long X still apart\n"
              "a target T is a number from the last description, #identifier (a tag) or \"text\"");
}

// Quotes stay on the words at this stage, so a command can still tell "3" in quotes from a
// target's number.
TEST(RunnerCommandsTest, ACommandLineSplitsAtSpacesOutsideQuotes) {
    // Blank lines give no words, and runs of spaces count as one. A closing quote does not end a
    // word, only a space outside quotes does: "x"y stays in one piece.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"  \t ", {}},
        {"tap 3", {"tap", "3"}},
        {"tap  \"Your printouts\" ", {"tap", "\"Your printouts\""}},
        {"type \"Activation code\" a b", {"type", "\"Activation code\"", "a", "b"}},
        {"expect \"x\"y z", {"expect", "\"x\"y", "z"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(splitCommand(line), words) << line;
    // Starts at the given index, here past the command's name, drops the quotes and puts one space
    // between the words.
    EXPECT_EQ(joinUnquoted({"type", "\"a b\"", "c"}, 1), "a b c");
    // The leading # is what makes a word a tag; a plain number gives 0, which stands for no tag.
    EXPECT_EQ(tagWord("#5003"), 5003);
    EXPECT_EQ(tagWord("5003"), 0);
}

}  // namespace
}  // namespace lumora::app
