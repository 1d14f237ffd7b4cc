#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Email/Client/EmailClient.h"
#include "Email/Model/EmailMessage.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

// The ticked parts of one message fetched as printable content: each row
// as a file on the device (a POP3 message's own files; over IMAP up to
// kAttempts fetches while the file comes back empty), the body turned into
// its HTML form and, for an activated enterprise account, its MHT form
// first. It works on copies taken on the main thread and shares only the
// atomic flags of State with the screen that started it; it holds no view.
class MessagePartsFetch {
public:
    static constexpr int kAttempts = 3;

    // The flags and counters the fetch shares with its screen.
    struct State {
        std::atomic<bool> threadUpAndRunning{false};
        std::atomic<bool> isCancelled{false};
        std::atomic<bool> cancel{false};
        std::atomic<int> totalPartInFile{1};
        std::atomic<int> currentPartInFile{1};
        std::atomic<double> currentFileSize{0};
    };
    // How a fetch of the ticked parts ended.
    enum class End { Success, Incomplete, UnknownCharset };
    // What the screen receives: the items go on to printing (handOn) only
    // when every ticked row gave its content.
    struct Outcome {
        End end = End::Success;
        bool handOn = false;
        std::vector<std::shared_ptr<PrintableContent>> items;
    };

    // What one fetch works on. withMht is read on the main thread: the data
    // store's main context is not the fetch's to use.
    struct Job {
        std::shared_ptr<EmailClient> client;
        std::shared_ptr<EmailMessage> message;
        std::vector<PrintablePartRow> rows;
        int position = 0;
        bool withMht = false;
        std::shared_ptr<State> state;
    };

    explicit MessagePartsFetch(Job job) : job_(std::move(job)) {}

    // Off the main thread: fetches the ticked rows in order, stopping at a
    // cancel; disconnects the client when the items go on to printing.
    Outcome run();

    // The name a fetched part goes on under: its stored name, or the file's
    // own when it has none (a nameless body part).
    static std::string handedName(const EmailAttachment& part, const std::filesystem::path& file);

private:
    // One ticked row as a file on the device; nothing when the row gave no
    // file. `name` is the name the row's content goes on under.
    std::optional<std::filesystem::path> fetchRow(const PrintablePartRow& row, bool bodyRow,
                                                  std::string& name);
    // The row's content: the body's forms, or the part's file as it is.
    // Sets `end` when the body's character set is unknown.
    std::vector<std::shared_ptr<PrintableContent>> contentOf(const std::filesystem::path& file,
                                                             const std::string& name, End& end) const;

    Job job_;
};

}  // namespace lumora
