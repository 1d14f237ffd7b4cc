// The system's main job, end to end through the facade: sign up, activate
// with the mailed code, synchronise, search nearby, print a PDF and a photo
// to a service found, and follow the job until it is ready.
//
//   lumora-main [--cloud URL] [--activation-code CODE] [--ca-file PATH]
//
// Without --cloud it starts the local cloud-service simulator in-process and
// reads the activation code from what the simulator "mailed". Every listener
// notification is printed as one line; the last line is "job <id>: <State>".
// The exit status is 0 only when the job reached Ready.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/AuthorizationDelegateArguments.h"
#include "Services/Facade/DirectoryFetchDelegateArguments.h"
#include "Services/Facade/DirectorySyncDelegateArguments.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Services/Facade/PrintArguments.h"
#include "Services/Facade/PrintJobDelegateArguments.h"
#include "Services/Facade/SearchArguments.h"
#include "Services/Facade/ServiceSearchDelegateArguments.h"
#include "Services/Helpers/LumoraTypes.h"
#include "tests/support/cloudsim/CloudSimulator.h"

namespace {

using namespace lumora;

// Each step may take this long before the run counts as failed: the print
// task alone polls the job state for up to five minutes.
const platform::Duration kStepLimit = platform::seconds(330);

constexpr const char* kSearchTag = "SearchNearby";
constexpr const char* kEmail = "main.job@example.com";
constexpr const char* kActivationLink = "lumora://activate?code=%@";

struct Options {
    std::optional<std::string> cloud;
    std::optional<std::string> activationCode;
    std::optional<std::string> caFile;
};

int usage() {
    std::cerr << "usage: lumora-main [--cloud URL] [--activation-code CODE] [--ca-file PATH]\n";
    return 2;
}

std::mutex outputMutex;

void say(const std::string& line) {
    std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

int fail(const std::string& why) {
    std::lock_guard lock(outputMutex);
    std::cout.flush();
    std::cerr << "lumora-main: " << why << std::endl;
    return 1;
}

std::string text(const std::optional<std::string>& value) { return value.value_or("?"); }

const char* authorizationName(int status) {
    static const char* const names[] = {"ErrorRequestingUserTag", "UserTagActivated", "UserTagNotActivated",
                                        "UserTagActivationRequested", "UserTagActivationUnauthorized",
                                        "UserTagNotValid", "UserTagAlreadyActivated", "UserTagReset",
                                        "EnterpriseUserTagReset", "NoUserTag", "ServiceNotAvailable",
                                        "ErrorRequestingActivation", "ErrorActivating"};
    return status >= 0 && status < 13 ? names[status] : "Unknown";
}

const char* printStepName(int status) {
    static const char* const names[] = {"ReadyWaitEnded", "JobCreated",   "FilesUploaded", "JobClosed",
                                        "JobReady",       "CreateFailed", "UploadFailed",  "CloseFailed",
                                        "UploadProgress", "JobCancelled"};
    return status >= 0 && status < 10 ? names[status] : "Unknown";
}

std::string jobStateName(std::optional<std::int64_t> code) {
    switch (static_cast<PPLPrintJobStatus>(code.value_or(0))) {
        case PPLPrintJobStatus::Created: return "Created";
        case PPLPrintJobStatus::InProgress: return "InProgress";
        case PPLPrintJobStatus::Processing: return "Processing";
        case PPLPrintJobStatus::Ready: return "Ready";
        case PPLPrintJobStatus::Cancelled: return "Cancelled";
        case PPLPrintJobStatus::Denied: return "Denied";
        case PPLPrintJobStatus::Aborted: return "Aborted";
        case PPLPrintJobStatus::NotSupported: return "NotSupported";
    }
    return "Unknown(" + std::to_string(code.value_or(0)) + ")";
}

// Prints every notification as one line and keeps what the main thread waits
// for. Notifications arrive on the posting task's thread, where the objects of
// the payload belong: everything read from them is read here.
class MainJobListener : public KVLumoraServiceProtocol {
public:
    struct Seen {
        std::vector<int> authorizations;
        std::vector<int> syncs;
        std::optional<int> searchStatus;
        std::vector<std::shared_ptr<Service>> services;
        std::vector<int> printSteps;
        std::optional<std::string> jobId;
        std::shared_ptr<JobInfo> job;
    };

    Seen seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    void directoryAuthenticationStatusChange(const std::shared_ptr<AuthorizationDelegateArguments>& a) override {
        say("account " + directoryName(a->directory()) + ": " + authorizationName(a->status()));
        std::lock_guard lock(mutex_);
        seen_.authorizations.push_back(a->status());
    }
    void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& a) override {
        static const char* const names[] = {"failed", "started", "done"};
        say("sync " + directoryName(a->directory()) + ": " +
            (a->status() >= 0 && a->status() < 3 ? names[a->status()] : "unknown"));
        std::lock_guard lock(mutex_);
        seen_.syncs.push_back(a->status());
    }
    void directoryFetchStatusChange(const std::shared_ptr<DirectoryFetchDelegateArguments>& a) override {
        say("directory list: " + std::string(a->status() == 2 ? "done" : "failed") + ", " +
            std::to_string(a->directories().size()) + " directories");
    }
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& a) override {
        if (a->tag() && *a->tag() != kSearchTag) return;
        std::ostringstream line;
        line << "search " << a->tag().value_or("(untagged)") << ": "
             << (a->status() == 3 ? "done" : "failed") << ", " << a->results().size() << " services";
        for (const auto& service : a->results()) {
            line << " [" << text(service->ServiceId()) << " " << text(service->Name()) << "]";
        }
        say(line.str());
        std::lock_guard lock(mutex_);
        if (a->status() == 3 || a->status() == 0) {
            seen_.searchStatus = a->status();
            seen_.services = a->results();
        }
    }
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& a) override {
        std::optional<std::string> jobId = a->job() ? a->job()->JobId() : std::nullopt;
        std::ostringstream line;
        line << "print job " << jobId.value_or("(new)") << ": " << printStepName(a->status());
        if (a->status() == static_cast<int>(PrintJobNotificationStatus::UploadProgress)) {
            line << " " << a->numberOfFilesCompleted() << "/" << a->numberOfFiles() << " files, "
                 << static_cast<long long>(a->uploadedBytes()) << "/" << static_cast<long long>(a->totalBytes())
                 << " bytes";
        }
        say(line.str());
        std::lock_guard lock(mutex_);
        seen_.printSteps.push_back(a->status());
        if (jobId) {
            seen_.jobId = jobId;
            seen_.job = a->job();
        }
    }
    void connectionError(const platform::Error& error) override {
        say("connection error: " + error.description);
    }
    void connectionTimeout(const platform::Error& error) override {
        say("connection timeout: " + error.description);
    }
    void showNotificationMessage(const std::shared_ptr<PPLResponseHeader>&) override {
        say("message from the service");
    }

private:
    static std::string directoryName(const std::shared_ptr<LMDirectory>& directory) {
        return directory ? text(directory->DirectoryId()) : "(none)";
    }

    mutable std::mutex mutex_;
    Seen seen_;
};

// Turns the main run loop until the listener has seen what `done` looks for.
bool waitFor(const MainJobListener& listener, const std::function<bool(const MainJobListener::Seen&)>& done) {
    return platform::RunLoop::main().runUntil([&] { return done(listener.seen()); }, kStepLimit);
}

// Waits until the account tasks have ended (their saves included) and the
// main data context, which the facade's own queries read, has merged them.
bool settle(const std::function<bool()>& mainContextReady) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    return platform::RunLoop::main().runUntil(
        [&] { return facade.informationSyncQueue().operationCount() == 0 && mainContextReady(); }, kStepLimit);
}

std::shared_ptr<LMManagedObjectContext> freshContext() {
    static std::vector<std::shared_ptr<LMManagedObjectContext>> alive;  // rows need their context
    alive.push_back(DataModelService::sharedDataModelService().newPrivateContext());
    return alive.back();
}

std::shared_ptr<LMDirectory> publicDirectory() {
    return DataAccessHelper::getDirectoryOfTypeOnContext("PPL", freshContext());
}

// A minimal one-page PDF and a 1x1 PNG, written into a print folder of their
// own under Library so the print task treats them like any stored copy.
std::vector<std::shared_ptr<PrintableContentBase>> sampleFiles() {
    const auto folder = platform::FileManagerPaths::libraryDirectory() / "Print" /
                        ("main-job-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string pdf =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
        0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0x3F,
        0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
        0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(folder / "sample.pdf", std::ios::binary) << pdf;
    std::ofstream(folder / "photo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png), sizeof png);  // NOLINT: bytes as chars

    auto document = std::make_shared<PrintableContentBase>();
    document->setFileName("sample.pdf");
    document->setUrl(folder / "sample.pdf");
    document->setType(PrintableContentType::PDF);
    auto photo = std::make_shared<PrintableContentBase>();
    photo->setFileName("photo.png");
    photo->setUrl(folder / "photo.png");
    photo->setType(PrintableContentType::Image);
    return {document, photo};
}

// The simulator's public directory with one service to find and print to.
void seedSimulator(test::CloudSimulator& simulator) {
    auto& state = simulator.state();
    std::lock_guard lock(state.mutex);
    test::SimDirectory directory;
    directory.directoryId = "lumoraPPL";
    directory.type = "PPL";
    directory.name = "Lumora Print";
    directory.services = {test::SimService{"main-job-1", "Front desk printer", ""}};
    state.directories[directory.directoryId] = directory;
}

int runMainJob(const Options& options, test::CloudSimulator* simulator) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    auto listener = std::make_shared<MainJobListener>();
    facade.addDelegate(listener);

    {
        // A store reused through LUMORA_DATA_ROOT may name another address.
        auto context = freshContext();
        auto stored = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", context);
        if (!stored) return fail("no public directory in the store");
        stored->setDirectoryUrl(LumoraServiceSettings::publicDirectoryAddress());
        if (!context->save()) return fail("cannot save the public directory");
    }
    auto directory = publicDirectory();

    // Sign-up.
    facade.getNewUserTag(directory);
    if (!waitFor(*listener, [](const auto& s) { return !s.authorizations.empty(); })) return fail("sign-up timed out");
    const int signUp = listener->seen().authorizations.back();
    if (signUp != static_cast<int>(PPLAuthorizationStatus::UserTagNotActivated) &&
        signUp != static_cast<int>(PPLAuthorizationStatus::UserTagActivated)) {
        return fail(std::string("sign-up ended with ") + authorizationName(signUp));
    }

    // Activation with the mailed code.
    if (!settle([] { return true; })) return fail("the sign-up did not end");
    if (signUp == static_cast<int>(PPLAuthorizationStatus::UserTagNotActivated)) {
        directory = publicDirectory();
        facade.userTagRegistrationEmailVerificationLink(directory, kEmail, kActivationLink);
        if (!waitFor(*listener, [](const auto& s) { return s.authorizations.size() >= 2; })) {
            return fail("activation request timed out");
        }
        const int requested = listener->seen().authorizations.back();
        if (requested != static_cast<int>(PPLAuthorizationStatus::UserTagActivationRequested)) {
            return fail(std::string("activation request ended with ") + authorizationName(requested));
        }
        if (!settle([] { return true; })) return fail("the activation request did not end");
        std::string code = options.activationCode.value_or("");
        const auto account = directory->UserAccount();
        const std::string tag = account ? account->UserTag().value_or("") : "";
        if (code.empty() && simulator) {
            std::lock_guard lock(simulator->state().mutex);
            const auto found = simulator->state().accountsByTag.find(tag);
            if (found != simulator->state().accountsByTag.end()) code = found->second.activationCode;
        }
        if (code.empty()) return fail("no activation code: give the mailed one with --activation-code");
        facade.userTagActivationActivationTag(directory, code);
        if (!waitFor(*listener, [](const auto& s) { return s.authorizations.size() >= 3; })) {
            return fail("activation timed out");
        }
        const int activated = listener->seen().authorizations.back();
        if (activated != static_cast<int>(PPLAuthorizationStatus::UserTagActivated) &&
            activated != static_cast<int>(PPLAuthorizationStatus::UserTagAlreadyActivated)) {
            return fail(std::string("activation ended with ") + authorizationName(activated));
        }
    }

    // Synchronisation, once the facade's own context sees the active account.
    // As the application's shell would, the main thread reads the saved
    // account into the main data context.
    const auto refreshMain = [] {
        const auto main = DataModelService::sharedDataModelService().managedObjectContext();
        main->reset();
    };
    if (!settle([&] {
            refreshMain();
            return !facade.GetAvailableDirectories().empty();
        })) {
        return fail("the activated account did not reach the main data context");
    }
    facade.syncDirectories();
    if (!waitFor(*listener, [](const auto& s) { return !s.syncs.empty() && s.syncs.back() != 1; })) {
        return fail("synchronisation timed out");
    }
    if (listener->seen().syncs.back() != 2) return fail("synchronisation failed");

    // Nearby search over the default directories.
    auto search = std::make_shared<SearchArguments>();
    search->setNearBy(true);
    // The cloud directories only: a Wi-Fi search waits for the local network.
    search->setDirectories(facade.GetAvailableDirectories());
    search->setTag(std::string(kSearchTag));
    search->setLatitude(52.52);
    search->setLongitude(13.405);
    search->setAccuracy(10.0);
    facade.directorySearch(search);
    if (!waitFor(*listener, [](const auto& s) { return s.searchStatus.has_value(); })) {
        return fail("search timed out");
    }
    const auto found = listener->seen();
    if (found.searchStatus != 3) return fail("search failed");
    if (found.services.empty()) return fail("search found no service");

    // Printing to the first service found.
    auto context = freshContext();
    auto service = context->sameObject(found.services.front());
    if (!service) return fail("the service found is not in the store");
    auto print = std::make_shared<PrintArguments>();
    print->setService(service);
    print->setDirectory(service->Directory());
    print->setFiles(sampleFiles());
    print->setLabel(std::string("Main job"));
    facade.printToService(print);
    const auto ended = [](const MainJobListener::Seen& s) {
        if (s.printSteps.empty()) return false;
        const auto step = static_cast<PrintJobNotificationStatus>(s.printSteps.back());
        return step != PrintJobNotificationStatus::JobCreated && step != PrintJobNotificationStatus::FilesUploaded &&
               step != PrintJobNotificationStatus::JobClosed && step != PrintJobNotificationStatus::UploadProgress;
    };
    if (!waitFor(*listener, ended)) return fail("the print job did not end in time");

    const auto last = listener->seen();
    if (!last.job || !last.jobId) return fail("the print job was not created");
    auto job = freshContext()->sameObject(last.job);
    const std::string state = jobStateName(job ? job->StatusCode() : std::nullopt);
    say("job " + *last.jobId + ": " + state);
    facade.deleteDelegate(listener.get());
    return state == "Ready" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--cloud") {
            options.cloud = argv[++i];
        } else if (arg == "--activation-code") {
            options.activationCode = argv[++i];
        } else if (arg == "--ca-file") {
            options.caFile = argv[++i];
        } else {
            return usage();
        }
    }
    if (options.caFile) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(*options.caFile, ignored)) {
            return fail("cannot read the CA file " + *options.caFile);
        }
        // Read when the trust store is first made, which is after this point.
        ::setenv("LUMORA_EXTRA_CA_FILE", options.caFile->c_str(), 1);
    }

    // A fresh data folder unless the caller named one; it is removed at the end.
    std::optional<std::filesystem::path> ownRoot;
    if (const char* root = std::getenv("LUMORA_DATA_ROOT"); root == nullptr || *root == '\0') {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumora-main-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return fail("cannot make a temporary data folder");
        ownRoot = pattern;
        platform::FileManagerPaths::setDataRoot(ownRoot);
    }

    platform::Runtime::adoptMainThread();

    std::unique_ptr<test::CloudSimulator> simulator;
    std::string cloud;
    if (options.cloud) {
        cloud = *options.cloud;
    } else {
        simulator = std::make_unique<test::CloudSimulator>();
        if (!simulator->start()) return fail("cannot start the cloud-service simulator");
        seedSimulator(*simulator);
        cloud = simulator->baseUrl();
        say("cloud-service simulator at " + cloud);
    }
    platform::UserDefaults::standardUserDefaults().setString(LumoraServiceSettings::kCloudBaseAddressKey, cloud);

    const int status = runMainJob(options, simulator.get());
    std::cout.flush();
    if (simulator) simulator->stop();
    if (ownRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(*ownRoot, ignored);
    }
    // Queued tasks may still hold the facade: leave without running the
    // static destructors under them.
    std::_Exit(status);
}
