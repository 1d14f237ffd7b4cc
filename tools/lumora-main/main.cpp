// The system's main job, end to end through the facade: sign up, activate
// with the mailed code, synchronise, search nearby, print a PDF and a photo
// to a service found, and follow the job until it is ready.
//
//   lumora-main [--cloud URL] [--activation-code CODE] [--ca-file PATH] [--email ADDRESS]
//
// Without --cloud it starts the local cloud-service simulator in-process and
// reads the activation code from what the simulator "mailed". With --cloud
// the code comes from --activation-code, or else is asked for on standard
// input once the service has mailed it. Every listener
// notification is printed as one line; the last line is "job <id>: <State>".
// The exit status is 0 only when the job reached Ready.
#include <unistd.h>

#include <cctype>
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

#include "App/Kit/Screens/ActivationLink.h"
#include "App/Shell/SavedDataMerge.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Listener/DirectoryFetchDelegateArguments.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SamplePartner.h"
#include "tools/lumora-main/MainJobOptions.h"

namespace {

using namespace lumora;

// Each step may take this long before the run counts as failed: the print
// task alone polls the job state for up to five minutes.
const platform::Duration kStepLimit = platform::seconds(330);

constexpr const char* kSearchTag = "SearchNearby";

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

std::string text(const std::optional<std::string>& value) {
    return value.value_or("?");
}

// A status's name as the lines show it: the listener's name table, in
// lower case ("done").
template <typename Status>
std::string lowerName(Status status) {
    std::string name(statusName(status));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string jobStateName(std::optional<std::int64_t> code) {
    const int number = static_cast<int>(code.value_or(0));
    const std::string name = PPLConfigurationConstants::PPLPrintJobStatusString(number);
    return name == "Unknown" ? "Unknown(" + std::to_string(number) + ")" : name;
}

// Prints every notification as one line and keeps what the main thread waits
// for. Notifications arrive on the posting task's thread, where the objects of
// the payload belong: everything read from them is read here.
class MainJobListener : public KVLumoraServiceProtocol {
public:
    struct Seen {
        std::vector<PPLAuthorizationStatus> authorizations;
        std::vector<DirectorySyncStatus> syncs;
        std::optional<ServiceSearchStatus> searchStatus;
        std::vector<std::shared_ptr<Service>> services;
        std::vector<PrintJobNotificationStatus> printSteps;
        std::optional<std::string> jobId;
        std::shared_ptr<JobInfo> job;
    };

    Seen seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    void directoryAuthenticationStatusChange(
        const std::shared_ptr<AuthorizationDelegateArguments>& a) override {
        say("account " + directoryName(a->directory()) + ": " + std::string(statusName(a->status())));
        std::lock_guard lock(mutex_);
        seen_.authorizations.push_back(a->status());
    }
    void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& a) override {
        say("sync " + directoryName(a->directory()) + ": " + lowerName(a->status()));
        std::lock_guard lock(mutex_);
        seen_.syncs.push_back(a->status());
    }
    void directoryFetchStatusChange(const std::shared_ptr<DirectoryFetchDelegateArguments>& a) override {
        say("directory list: " +
            std::string(a->status() == lumora::DirectoryFetchStatus::Done ? "done" : "failed") + ", " +
            std::to_string(a->directories().size()) + " directories");
    }
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& a) override {
        if (a->tag() && *a->tag() != kSearchTag) return;
        std::ostringstream line;
        line << "search " << a->tag().value_or("(untagged)") << ": "
             << (a->status() == ServiceSearchStatus::AllResults ? "done" : "failed") << ", "
             << a->results().size() << " services";
        for (const auto& service : a->results()) {
            line << " [" << text(service->ServiceId()) << " " << text(service->Name()) << "]";
        }
        say(line.str());
        std::lock_guard lock(mutex_);
        if (a->status() == ServiceSearchStatus::AllResults || a->status() == ServiceSearchStatus::Failed) {
            seen_.searchStatus = a->status();
            seen_.services = a->results();
        }
    }
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& a) override {
        std::optional<std::string> jobId = a->job() ? a->job()->JobId() : std::nullopt;
        std::ostringstream line;
        line << "print job " << jobId.value_or("(new)") << ": " << statusName(a->status());
        if (a->status() == PrintJobNotificationStatus::UploadProgress) {
            line << " " << a->numberOfFilesCompleted() << "/" << a->numberOfFiles() << " files, "
                 << static_cast<long long>(a->uploadedBytes()) << "/"
                 << static_cast<long long>(a->totalBytes()) << " bytes";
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

// Turns the main run loop until `done` holds. Notifications wake the loop
// themselves; a queue that empties does not, so a short tick looks again.
bool turnUntil(const std::function<bool()>& done) {
    auto& loop = platform::RunLoop::main();
    const auto tick = loop.addTimer(platform::milliseconds(50), true, [] {});
    const bool reached = loop.runUntil(done, kStepLimit);
    loop.cancelTimer(tick);
    return reached;
}

// Until the listener has seen what `done` looks for.
bool waitFor(const MainJobListener& listener, const std::function<bool(const MainJobListener::Seen&)>& done) {
    return turnUntil([&] { return done(listener.seen()); });
}

// Waits until the account tasks have ended (their saves included) and the
// main data context, which the facade's own queries read, has merged them.
bool settle(const std::function<bool()>& mainContextReady) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    return turnUntil(
        [&] { return facade.informationSyncQueue().operationCount() == 0 && mainContextReady(); });
}

std::shared_ptr<LMManagedObjectContext> freshContext() {
    static std::vector<std::shared_ptr<LMManagedObjectContext>> alive;  // rows need their context
    alive.push_back(DataModelService::sharedDataModelService().newPrivateContext());
    return alive.back();
}

std::shared_ptr<LMDirectory> publicDirectory() {
    return DataAccessHelper::getDirectoryOfTypeOnContext("PPL", freshContext());
}

// The bundled sample PDF and photo, copied into a print folder of their own
// under Library: the print task treats them like any stored copy, and the
// bundle's own files are never handed to it.
std::optional<std::vector<std::shared_ptr<PrintableContentBase>>> sampleFiles() {
    const auto pdf = platform::MainBundle::pathForResource("sample", "pdf");
    const auto png = platform::MainBundle::pathForResource("photo", "png");
    if (!pdf || !png) return std::nullopt;
    const auto folder =
        platform::FileManagerPaths::libraryDirectory() / "Print" / ("main-job-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::copy_file(*pdf, folder / "sample.pdf", std::filesystem::copy_options::overwrite_existing,
                               error);
    if (!error) {
        std::filesystem::copy_file(*png, folder / "photo.png",
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
    if (error) return std::nullopt;

    auto document = std::make_shared<PrintableContentBase>();
    document->setFileName("sample.pdf");
    document->setUrl(folder / "sample.pdf");
    document->setType(PrintableContentType::PDF);
    auto photo = std::make_shared<PrintableContentBase>();
    photo->setFileName("photo.png");
    photo->setUrl(folder / "photo.png");
    photo->setType(PrintableContentType::Image);
    return std::vector<std::shared_ptr<PrintableContentBase>>{document, photo};
}

int runMainJob(const MainJobOptions& options, sim::CloudSimulator* simulator) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    auto listener = std::make_shared<MainJobListener>();
    facade.addDelegate(listener);
    // Every save's report waits on the main thread for the merge, which
    // runs while this thread turns its loop.
    auto merge = std::make_shared<SavedDataMerge>(nullptr);
    merge->startObserving();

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
    if (!waitFor(*listener, [](const auto& s) { return !s.authorizations.empty(); }))
        return fail("sign-up timed out");
    const auto signUp = listener->seen().authorizations.back();
    if (signUp != PPLAuthorizationStatus::UserTagNotActivated &&
        signUp != PPLAuthorizationStatus::UserTagActivated) {
        return fail("sign-up ended with " + std::string(statusName(signUp)));
    }

    // Activation with the mailed code.
    if (!settle([] { return true; })) return fail("the sign-up did not end");
    if (signUp == PPLAuthorizationStatus::UserTagNotActivated) {
        directory = publicDirectory();
        facade.userTagRegistrationEmailVerificationLink(directory, options.email, kActivationLinkTemplate);
        if (!waitFor(*listener, [](const auto& s) { return s.authorizations.size() >= 2; })) {
            return fail("activation request timed out");
        }
        const auto requested = listener->seen().authorizations.back();
        if (requested != PPLAuthorizationStatus::UserTagActivationRequested) {
            return fail("activation request ended with " + std::string(statusName(requested)));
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
        if (code.empty() && !simulator) {
            std::cout << "activation code mailed to " << options.email << ": " << std::flush;
            if (!std::getline(std::cin, code)) std::cout << std::endl;  // the input ended unanswered
        }
        if (code.empty()) return fail("no activation code: give the mailed one with --activation-code");
        facade.userTagActivationActivationTag(directory, code);
        if (!waitFor(*listener, [](const auto& s) { return s.authorizations.size() >= 3; })) {
            return fail("activation timed out");
        }
        const auto activated = listener->seen().authorizations.back();
        if (activated != PPLAuthorizationStatus::UserTagActivated &&
            activated != PPLAuthorizationStatus::UserTagAlreadyActivated) {
            return fail("activation ended with " + std::string(statusName(activated)));
        }
    }

    // Synchronisation, once the facade's own context sees the active account:
    // the tasks' saves are merged into the main data context as the shell
    // merges them.
    const auto refreshMain = [&merge] {
        merge->mergeInto(*DataModelService::sharedDataModelService().managedObjectContext());
    };
    if (!settle([&] {
            refreshMain();
            return !facade.GetAvailableDirectories().empty();
        })) {
        return fail("the activated account did not reach the main data context");
    }
    facade.syncDirectories();
    if (!waitFor(*listener, [](const auto& s) {
            return !s.syncs.empty() && s.syncs.back() != DirectorySyncStatus::Started;
        })) {
        return fail("synchronisation timed out");
    }
    if (listener->seen().syncs.back() != DirectorySyncStatus::Done) return fail("synchronisation failed");

    // Nearby search over the default directories.
    auto search = std::make_shared<SearchArguments>();
    search->setNearBy(true);
    // The default directories, the local network's printers included: a
    // browse that finds nothing there ends after its sixteen slices.
    search->setTag(std::string(kSearchTag));
    search->setLatitude(52.52);
    search->setLongitude(13.405);
    search->setAccuracy(10.0);
    facade.directorySearch(search);
    if (!waitFor(*listener, [](const auto& s) { return s.searchStatus.has_value(); })) {
        return fail("search timed out");
    }
    const auto found = listener->seen();
    if (found.searchStatus != ServiceSearchStatus::AllResults) return fail("search failed");

    // Printing to the first cloud service found: a printer of the local
    // network is printed to through the system's print dialog instead.
    auto context = freshContext();
    std::shared_ptr<Service> service;
    for (const auto& candidate : found.services) {
        auto same = context->sameObject(candidate);
        const auto owner = same ? same->Directory() : nullptr;
        if (owner && !equalsIgnoringCase(owner->Type(), "WIFI")) {
            service = same;
            break;
        }
    }
    if (!service) return fail("search found no cloud service to print to");
    const auto files = sampleFiles();
    if (!files)
        return fail("the bundled sample files are missing from " +
                    platform::MainBundle::resourcesFolder().string());
    auto print = std::make_shared<PrintArguments>();
    print->setService(service);
    print->setDirectory(service->Directory());
    print->setFiles(*files);
    print->setLabel(std::string("Main job"));
    facade.printToService(print);
    const auto ended = [](const MainJobListener::Seen& s) {
        if (s.printSteps.empty()) return false;
        const auto step = s.printSteps.back();
        return step != PrintJobNotificationStatus::JobCreated &&
               step != PrintJobNotificationStatus::FilesUploaded &&
               step != PrintJobNotificationStatus::JobClosed &&
               step != PrintJobNotificationStatus::UploadProgress;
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

// What a run holds between setUp and tearDown.
struct Run {
    std::optional<std::filesystem::path> ownRoot;  // the data folder made for this run
    std::unique_ptr<sim::CloudSimulator> simulator;
};

// Everything before the job: the trusted CA, the data folder, the main
// thread and the cloud service. Answers why it failed.
std::optional<std::string> setUp(const MainJobOptions& options, Run& run) {
    if (options.caFile && !platform::TlsTrustHook::trustCaFile(*options.caFile)) {
        return "cannot read a PEM certificate from the CA file " + *options.caFile;
    }

    // A fresh data folder unless the caller named one; it is removed at the end.
    if (const char* root = std::getenv("LUMORA_DATA_ROOT"); root == nullptr || *root == '\0') {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumora-main-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a temporary data folder";
        run.ownRoot = pattern;
        platform::FileManagerPaths::setDataRoot(run.ownRoot);
    }

    platform::Runtime::adoptMainThread();

    std::string cloud;
    if (options.cloud) {
        cloud = *options.cloud;
    } else {
        run.simulator = std::make_unique<sim::CloudSimulator>();
        if (!run.simulator->start()) return "cannot start the cloud-service simulator";
        sim::addSamplePartner(*run.simulator);
        cloud = run.simulator->baseUrl();
        say("cloud-service simulator at " + cloud);
    }
    platform::UserDefaults::standardUserDefaults().setString(LumoraServiceSettings::kCloudBaseAddressKey,
                                                             cloud);
    return std::nullopt;
}

void tearDown(Run& run) {
    std::cout.flush();
    if (run.simulator) run.simulator->stop();
    if (run.ownRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(*run.ownRoot, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    MainJobOptions options;
    if (!mainJobOptionTable(options).parseCommandLine(argc, argv, std::cerr)) return 2;
    Run run;
    if (const auto failure = setUp(options, run)) return fail(*failure);
    const int status = runMainJob(options, run.simulator.get());
    tearDown(run);
    // Queued tasks may still hold the facade: leave without running the
    // static destructors under them.
    std::_Exit(status);
}
