/*
 * Turns the ticked rows of a message into printable items, one row at a time. run asks fetchRow
 * for a file on the device and contentOf for that file's items, and counts rows tried against rows
 * that yielded. The screen steers it through the atomic flags in State, which are read between
 * these steps.
 */
#include "Email/Message/MessagePartsFetch.h"

#include <system_error>

#include "Email/Message/EmailBodyRenditions.h"

namespace lumora {

namespace {

// A missing or unreadable file counts as 0 instead of throwing, so callers treat it just like an
// empty one.
double fileSizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<double>(size);
}

}  // namespace

std::string MessagePartsFetch::handedName(const EmailAttachment& part, const std::filesystem::path& file) {
    return part.fileName && !part.fileName->empty() ? *part.fileName : file.filename().string();
}

std::optional<std::filesystem::path> MessagePartsFetch::fetchRow(const PrintablePartRow& row, bool bodyRow,
                                                                 std::string& name) {
    auto& client = *job_.client;
    if (client.emailPOP3()) {
        // The whole message was downloaded and decoded before the parts
        // screen opened: the body's page and the parts' files are there.
        std::filesystem::path file;
        if (bodyRow || !row.part) {
            name = EmailClient::getBodyName();
            file = job_.message->getFilePath() / name;
        } else {
            name = row.part->fileName.value_or("");
            file = row.part->getFilePath() / name;
        }
        // The name is tested first, because an empty one would leave the path pointing at the
        // folder.
        if (name.empty() || fileSizeOf(file) <= 0) return std::nullopt;
        return file;
    }
    if (!client.emailIMAP()) return std::nullopt;
    std::optional<std::filesystem::path> file;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!row.part) {
            name = EmailClient::getBodyName();
            file = client.fetchIMAPEmailBodySync(nullptr, job_.position, job_.message,
                                                 job_.message->getFilePath(), job_.rows);
        } else {
            const auto fetched =
                client.fetchIMAPEmailPartSync(row.part, job_.position, job_.message, row.part->getFilePath());
            name = handedName(*row.part, fetched);
            file = fetched;
        }
        // A good file is returned even if a cancel came during the fetch; run checks the flag
        // itself. The test below only stops further attempts.
        if (file && fileSizeOf(*file) > 0) return file;
        if (job_.state->isCancelled.load()) break;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<PrintableContent>> MessagePartsFetch::contentOf(const std::filesystem::path& file,
                                                                            const std::string& name,
                                                                            End& end) const {
    std::vector<std::shared_ptr<PrintableContent>> content;
    if (!EmailBodyRenditions::isBodyPage(file)) {
        content.push_back(
            PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name, file, false));
        return content;
    }
    const auto built = EmailBodyRenditions::build(file, job_.message->charset, *job_.message, job_.withMht);
    if (built.outcome == EmailBodyRenditions::Outcome::UnknownCharset) {
        end = End::UnknownCharset;
        return content;
    }
    // A body whose MHT form cannot be made or written yields nothing: no
    // item may name a missing file.
    if (built.outcome == EmailBodyRenditions::Outcome::Built) {
        // The order matters to whoever receives the items: MHT first when there is one, then HTML.
        if (built.mht) content.push_back(built.mht);
        content.push_back(built.html);
    }
    return content;
}

MessagePartsFetch::Outcome MessagePartsFetch::run() {
    auto& state = *job_.state;
    double total = 0;
    for (const auto& row : job_.rows)
        if (row.selected) total += row.part ? row.part->fileSize : job_.message->fileSize;
    state.currentFileSize.store(total);

    Outcome outcome;
    int attempted = 0;
    int yielded = 0;
    for (std::size_t i = 0; i < job_.rows.size(); ++i) {
        // isCancelled just ends the loop, while cancel also makes the fetch interrupt the client
        // from its own thread.
        if (state.isCancelled.load()) break;
        if (state.cancel.load()) {
            job_.client->interrupt();
            break;
        }
        const auto& row = job_.rows[i];
        if (!row.selected) continue;
        ++attempted;
        std::string name;
        const auto file = fetchRow(row, i == 0, name);
        // threadUpAndRunning must be true before run is called: nothing here sets it, and if it is
        // false the loop ends after the first ticked row with nothing yielded.
        if (!state.threadUpAndRunning.load() || state.isCancelled.load()) break;
        if (!file) continue;
        const auto content = contentOf(*file, name, outcome.end);
        if (outcome.end == End::UnknownCharset) break;
        if (content.empty()) continue;
        outcome.items.insert(outcome.items.end(), content.begin(), content.end());
        ++yielded;
        ++state.currentPartInFile;
    }
    // Only when every ticked row gave its content: two forms of the body
    // must not hide an attachment that failed.
    if (outcome.end == End::Success && (yielded != attempted || attempted == 0))
        outcome.end = End::Incomplete;
    // A cancel seen at the top of the loop can leave both counts equal, so the flag is tested
    // again here. The items stay in the outcome even when handOn is false.
    outcome.handOn = outcome.end == End::Success && !state.isCancelled.load();
    if (outcome.handOn) job_.client->disconnect();
    return outcome;
}

}  // namespace lumora
