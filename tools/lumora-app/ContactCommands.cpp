/*
 * Shows the vCard file that the address book wrote last. The handler reads it from disk, joins its
 * folded lines and says each whole line through the session.
 */
#include "tools/lumora-app/ContactCommands.h"

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/UI/PersonRecord.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

Command contactCommand() {
    return {.name = "contact",
            .usage = "contact",
            .description = "the last contact added: its vCard file's name and its lines",
            .handler = [](AppSession& session, const CommandWords&) -> CommandAnswer {
                const auto written = platform::AddressBook::lastWritten();
                // No contact written and a file that cannot be read end in the same message, and
                // neither fails the step.
                const auto text = written ? platform::AtomicFile::read(*written) : std::nullopt;
                if (!text) {
                    session.say("* contact: nothing added yet");
                    return std::nullopt;
                }
                session.say(fmt::format("* contact: {}", written->filename().string()));
                // Folded lines go on their first part, so each line reads
                // whole; a picture's data stays out of the terminal.
                std::string line;
                // Says the line gathered so far and empties it. The photo is cut only here, once
                // its folded parts are joined; cut earlier, the later parts would be added after
                // it.
                const auto flush = [&session, &line] {
                    if (line.empty()) return;
                    if (line.rfind("PHOTO:", 0) == 0) line = "PHOTO:(png)";
                    session.say("* contact " + line);
                    line.clear();
                };
                std::size_t start = 0;
                while (start < text->size()) {
                    auto end = text->find("\r\n", start);
                    if (end == std::string::npos) end = text->size();
                    // A leading space marks a continuation and is dropped: "NOTE:ab" followed by "
                    // cd" becomes "NOTE:abcd".
                    if (end > start && (*text)[start] == ' ')
                        line.append(*text, start + 1, end - start - 1);
                    else {
                        flush();
                        line.assign(*text, start, end - start);
                    }
                    // Steps over the two characters of the line end; after a last line without one
                    // it passes the size and ends the loop.
                    start = end + 2;
                }
                // The last line has no next one to push it out.
                flush();
                return std::nullopt;
            },
            .describesAfter = false,
            .picturedAfter = false};
}

}  // namespace lumora::app
