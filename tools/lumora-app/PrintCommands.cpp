/*
 * Builds two commands: one switches whether printing is offered, the other checks what reached the
 * Wi-Fi printer. The check settles the session, reads the spool and the newest job's files into
 * two lists of contents, and compares them. Both handlers answer nullopt when the step passes and
 * a text with the reason when it does not.
 */
#include "tools/lumora-app/PrintCommands.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "Platform/Print/PrintInteractionController.h"
#include "Platform/Store/FetchRequest.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

namespace {

// A file that cannot be opened comes back as an empty string, not as an error.
std::string wholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the newest job, by their stored addresses.
std::vector<std::filesystem::path> newestJobFiles() {
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    if (!main) return {};
    platform::FetchRequest newest{"JobHistory"};
    // Descending order with a limit of one makes front() the job with the latest Timestamp.
    newest.sortDescriptors = {platform::SortDescriptor{.key = "Timestamp", .ascending = false}};
    newest.fetchLimit = 1;
    const auto jobs = main->fetch<JobInfo>(newest);
    std::vector<std::filesystem::path> files;
    if (jobs.empty()) return files;
    for (const auto& file : jobs.front()->Files()) {
        if (file && file->Url()) files.emplace_back(*file->Url());
    }
    return files;
}

CommandAnswer checkSpool(AppSession& session) {
    const auto& spool = session.wifiPrinterSpool();
    if (!spool) return "no Wi-Fi printer (--wifi-printer NAME)";
    session.settle();
    std::vector<std::string> spooled;
    std::error_code ec;
    // With the error_code forms a folder that cannot be opened or advanced ends the loop instead
    // of throwing; what was read so far is still compared.
    for (auto it = std::filesystem::recursive_directory_iterator(*spool, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // ".prn": what the printer's print command wrote, not a document.
        if (it->is_regular_file() && it->path().extension() != ".prn")
            spooled.push_back(wholeFile(it->path()));
    }
    std::vector<std::string> jobFiles;
    for (const auto& path : newestJobFiles()) jobFiles.push_back(wholeFile(path));
    // Without this test an empty spool and no job would compare equal, and the step would pass.
    if (jobFiles.empty()) return "no job with files";
    // Directory order is unspecified and file names are not compared, so sorting the contents
    // lines both lists up; duplicates still count.
    std::sort(spooled.begin(), spooled.end());
    std::sort(jobFiles.begin(), jobFiles.end());
    // The whole spool is compared, so documents left by an earlier job fail the step too. Equal
    // counts in the message mean that the contents differ.
    if (spooled != jobFiles) {
        return "the spool holds " + std::to_string(spooled.size()) + " documents, not the " +
               std::to_string(jobFiles.size()) + " files of the newest job";
    }
    session.say("* spool: " + std::to_string(spooled.size()) +
                " documents, byte for byte the files of the newest job");
    return std::nullopt;
}

}  // namespace

Command printCommand() {
    return {.name = "print",
            .usage = "print on|off",
            .description = "whether the device offers printing through its print dialog",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                // Reading w[1] relies on minArguments being 1; the match is exact, so "On" gets
                // the usage text back.
                if (w[1] != "on" && w[1] != "off") return "print on|off";
                platform::PrintInteractionController::setPrintingAvailable(w[1] == "on");
                return std::nullopt;
            }};
}

Command spoolCommand() {
    return {
        .name = "spool",
        .usage = "spool",
        .description = "fail unless the Wi-Fi printer's spool holds the newest job's files, byte for byte",
        .handler = [](AppSession& session, const CommandWords&) { return checkSpool(session); }};
}

}  // namespace lumora::app
