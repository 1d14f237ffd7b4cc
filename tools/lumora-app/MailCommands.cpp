/*
 * Reads a message file from disk and hands its bytes to the session's test mail server. The
 * handler checks the words, the server, the file and its size in that order before it reads
 * anything, so a refused command delivers nothing. Each refusal is answered with a text, and an
 * empty answer means the server took the mail.
 */
#include "tools/lumora-app/MailCommands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Simulator/Peers/DovecotPeer.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

namespace {

constexpr const char* kMailUsage = "mail add FILE";
// A mail server refuses messages past a size; so does the runner.
constexpr std::uintmax_t kMaxMessageBytes = 32 * 1024 * 1024;

}  // namespace

Command mailCommand() {
    return {.name = "mail",
            .usage = kMailUsage,
            .description = "put the message FILE into the test mail server's mailbox (--mail) as a new mail",
            .minArguments = 2,
            .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
                if (w[1] != "add" || w.size() != 3) return kMailUsage;
                auto* server = session.mailServer();
                if (!server) return "no test mail server: start the runner with --mail";
                const std::filesystem::path file(w[2]);
                std::error_code error;
                if (!std::filesystem::is_regular_file(file, error)) return "no such file: " + w[2];
                // When the size cannot be read, file_size returns the largest value its type
                // holds, so that file is refused here too. Exactly 33554432 bytes still passes.
                if (std::filesystem::file_size(file, error) > kMaxMessageBytes) return "larger than 32 MiB";
                std::ifstream in(file, std::ios::binary);
                const std::string content((std::istreambuf_iterator<char>(in)), {});
                // A failed open sets the fail state without end of file and is caught here; an
                // empty file passes with empty content.
                if (!in && !in.eof()) return "cannot read " + w[2];
                // A name of its own in the Maildir, whatever the file is called.
                static int added = 0;
                try {
                    // The count rises before the delivery, so a failed one uses up its number:
                    // after runner-1.eml fails, the next is runner-2.eml.
                    server->deliver("runner-" + std::to_string(++added) + ".eml", content);
                } catch (const std::exception& failure) {
                    return std::string("the mailbox took nothing: ") + failure.what();
                }
                return std::nullopt;
            }};
}

}  // namespace lumora::app
