// The application on the headless screen layer, for a person: the shell
// starts as on a device (real clock), against the cloud-service simulator
// started in-process unless --cloud names a running service.
//
//   lumora-app [--cloud URL] [--ca-file PATH] [--device phone480|phone568|tablet]
//              [--landscape] [--data-root DIR] [--script FILE] [--shots DIR]
//              [--serve PORT] [--enterprise] [--checkout]
//
// Terminal face: commands on standard input (or from --script, echoed);
// after each one the screen's description with numbered targets, and one
// line for each change that happens by itself. --shots writes a PNG of the
// screen after each command and change. --serve PORT serves a page on
// 127.0.0.1 that shows the screen and takes clicks, text and buttons.
// With --script the exit status is 1 when a step failed. --enterprise starts
// a second simulator over HTTPS with a certificate of its own that no
// system trusts, standing for an organisation's enterprise print server;
// script lines may name its address (host and port) as $ENTERPRISE. Its
// enterprise directory offers an office printer and a secure queue.
// --checkout adds to the built-in simulator a partner whose jobs are paid
// for on a checkout page, served over HTTPS by another simulator whose key
// the web views trust (and no other certificate they would refuse).
//
// The built-in simulator keeps its port and what it remembers in
// <data root>/cloud-sim/state.json, so that a second run on the same data
// root finds the account the application holds. Log lines go to the data
// root's log file, never between a command and its description.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SampleCheckout.h"
#include "Simulator/SampleEnterprise.h"
#include "Simulator/SamplePartner.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/BrowserFace.h"
#include "tools/lumora-app/RunnerOptions.h"

namespace {

using lumora::app::RunnerOptions;
using lumora::test::CloudSimulator;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// What a run holds between setUp and tearDown.
struct Run {
    std::optional<std::filesystem::path> ownRoot;  // the data folder made for this run
    std::unique_ptr<CloudSimulator> simulator;
    std::unique_ptr<CloudSimulator> enterprise;
    std::unique_ptr<CloudSimulator> checkoutPages;
    std::string enterpriseAddress;
    std::unique_ptr<lumora::app::AppSession> session;
    std::unique_ptr<lumora::app::BrowserFace> browser;
};

// The application's data: the named folder, or a fresh one removed at the end.
bool setUpDataRoot(const RunnerOptions& options, Run& run) {
    if (options.dataRoot) {
        std::error_code ignored;
        std::filesystem::create_directories(*options.dataRoot, ignored);
        platform::FileManagerPaths::setDataRoot(*options.dataRoot);
        return true;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    run.ownRoot = pattern;
    platform::FileManagerPaths::setDataRoot(run.ownRoot);
    return true;
}

// The checkout partner of the built-in simulator and its pages.
bool setUpCheckout(Run& run) {
    CloudSimulator::Options https;
    https.https = true;
    run.checkoutPages = std::make_unique<CloudSimulator>(https);
    if (!run.checkoutPages->start()) {
        std::cerr << "lumora-app: cannot start the checkout pages' simulator\n";
        return false;
    }
    lumora::test::addSampleCheckout(*run.simulator, *run.checkoutPages);
    platform::WebBrowser::shared().trustServerKey(run.checkoutPages->certificateKeyHash());
    say("checkout pages at " + run.checkoutPages->baseUrl() + " (trusted by the web views by their key)");
    return true;
}

// The cloud service the application talks to, and the enterprise server.
bool setUpServices(const RunnerOptions& options, Run& run) {
    std::string cloud;
    if (options.cloud) {
        cloud = *options.cloud;
        if (options.checkout) std::cerr << "lumora-app: --checkout needs the built-in simulator; left out\n";
    } else {
        // The application keeps the service's address with its account: the
        // service stays at its port, with its accounts, from run to run.
        CloudSimulator::Options kept;
        kept.stateFile = platform::FileManagerPaths::dataRoot() / "cloud-sim" / "state.json";
        run.simulator = std::make_unique<CloudSimulator>(kept);
        if (!run.simulator->start()) {
            std::cerr << "lumora-app: cannot start the cloud-service simulator: "
                      << run.simulator->startError() << "\n";
            if (run.simulator->startError().find("is taken") != std::string::npos) {
                std::cerr << "lumora-app: the application on this data root knows the service at that port; "
                             "end the program that holds it (another lumora-app on the same data root?) "
                             "or use another --data-root\n";
            }
            return false;
        }
        lumora::test::addSamplePartner(*run.simulator);
        if (options.checkout && !setUpCheckout(run)) return false;
        cloud = run.simulator->baseUrl();
        say("cloud-service simulator at " + cloud + " (kept in " + kept.stateFile.string() + ")");
    }
    platform::UserDefaults::standardUserDefaults().setString(
        lumora::LumoraServiceSettings::kCloudBaseAddressKey, cloud);

    if (options.enterprise) {
        CloudSimulator::Options https;
        https.https = true;
        if (options.expiredCertificate) https.certificateValidDays = -1;
        run.enterprise = std::make_unique<CloudSimulator>(https);
        if (!run.enterprise->start()) {
            std::cerr << "lumora-app: cannot start the enterprise server simulator\n";
            return false;
        }
        // Its directory offers an office printer and a secure queue, with job options.
        lumora::test::addSampleEnterprisePrinters(*run.enterprise);
        run.enterpriseAddress = run.enterprise->hostAndPort();
        say("enterprise print server at https://" + run.enterpriseAddress +
            " (a certificate no system trusts)");
    }
    return true;
}

// Each mail a built-in simulator sent, one line each.
void watchMails(Run& run) {
    std::vector<lumora::test::CloudState*> mailers;
    if (run.simulator) mailers.push_back(&run.simulator->state());
    if (run.enterprise) mailers.push_back(&run.enterprise->state());
    if (mailers.empty()) return;
    run.session->setMailWatcher([mailers] {
        std::vector<std::string> mails;
        for (auto* state : mailers) {
            std::lock_guard lock(state->mutex);
            for (const auto& mail : state->mails) {
                std::string line = "to " + mail.to + ": activation code " + mail.code;
                if (!mail.link.empty()) line += ", link " + mail.link;
                mails.push_back(std::move(line));
            }
        }
        return mails;
    });
}

// Everything up to the first command: the trusted CA, the data folder, the
// resources, the services, the launched application and the browser face.
// Answers the exit status of a failure.
std::optional<int> setUp(const RunnerOptions& options, Run& run) {
    if (options.caFile && !platform::TlsTrustHook::trustCaFile(*options.caFile)) {
        std::cerr << "lumora-app: cannot read a PEM certificate from " << *options.caFile << "\n";
        return 1;
    }
    if (!setUpDataRoot(options, run)) return 1;
    // The terminal shows commands, descriptions and changes; the log's
    // lines would land between them.
    platform::Log::setStandardErrorEnabled(false);
    say("log lines go to " + platform::Log::filePath().string());
    // Resources beside the program, else the project's own.
    if (std::getenv("LUMORA_RESOURCES_DIR") == nullptr &&
        !std::filesystem::exists(platform::MainBundle::resourcesFolder() / "Interfaces")) {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }

    platform::Runtime::adoptMainThread();
    if (!setUpServices(options, run)) return 1;

    run.session = std::make_unique<lumora::app::AppSession>(say);
    run.session->setShotsFolder(options.shots);
    if (run.simulator) run.session->setSimulatorState(&run.simulator->state());
    watchMails(run);
    run.session->launch(options.device, options.landscape);
    say(run.session->describe());

    if (options.port) {
        run.browser = std::make_unique<lumora::app::BrowserFace>(*run.session, *options.port);
        if (!run.browser->start()) {
            std::cerr << "lumora-app: cannot listen on 127.0.0.1:" << *options.port << "\n";
            std::_Exit(1);
        }
        say("open http://127.0.0.1:" + std::to_string(*options.port) + "/ in a browser");
    }
    return std::nullopt;
}

// The line with each $NAME (capitals, digits, _) replaced by its value. A
// name without a value is asked for on the terminal once (an activation
// code a real service mailed); the ENTERPRISE of a run without the
// enterprise server stays as it is written.
std::string withValues(const std::string& line, std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto dollar = line.find('$', at);
        if (dollar == std::string::npos) break;
        auto end = dollar + 1;
        while (end < line.size() && ((line[end] >= 'A' && line[end] <= 'Z') ||
                                     (line[end] >= '0' && line[end] <= '9') || line[end] == '_'))
            ++end;
        out += line.substr(at, dollar - at);
        const std::string name = line.substr(dollar + 1, end - dollar - 1);
        auto found = values.find(name);
        if (!name.empty() && found == values.end() && name != "ENTERPRISE") {
            std::cout << name << ": " << std::flush;
            std::string answer;
            std::getline(std::cin, answer);
            found = values.emplace(name, answer).first;
        }
        out += found == values.end() ? line.substr(dollar, end - dollar) : found->second;
        at = end;
    }
    return out + line.substr(std::min(at, line.size()));
}

// The script's lines, echoed; a browser face stays up after the last one.
int runScript(Run& run, const std::filesystem::path& script, std::map<std::string, std::string> values) {
    std::ifstream file(script);
    if (!file) {
        std::cerr << "lumora-app: cannot read " << script.string() << "\n";
        std::_Exit(1);
    }
    if (run.enterprise) values["ENTERPRISE"] = run.enterpriseAddress;
    std::string line;
    bool going = true;
    while (going && std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        line = withValues(line, values);
        say("> " + line);
        going = run.session->execute(line);
    }
    // The page's own commands after the script do not change its outcome.
    const int status = run.session->failed() ? 1 : 0;
    if (going && run.browser) platform::RunLoop::main().run();
    return status;
}

// Lines from a reader thread, run on the main thread between turns.
int runTerminal(Run& run) {
    auto& loop = platform::RunLoop::main();
    auto& session = *run.session;
    const bool serving = static_cast<bool>(run.browser);
    platform::Runtime::startThread("lumora-app.stdin", [&session, &loop, serving] {
        std::string line;
        bool going = true;
        while (going && std::getline(std::cin, line)) {
            platform::dispatchSyncMain([&] { going = session.execute(line); });
        }
        // The end of the input ends a terminal session; a browser
        // session goes on until "quit".
        if (!going || !serving) loop.stop();
    }).detach();
    loop.addTimer(platform::milliseconds(300), true, [&session] { session.checkChanges(); });
    loop.run();
    return 0;
}

void tearDown(Run& run) {
    std::cout.flush();
    if (run.browser) run.browser->stop();
    if (run.simulator) {
        if (const auto error = run.simulator->saveState())
            std::cerr << "lumora-app: the simulator's state is not kept: " << *error << "\n";
        run.simulator->stop();
    }
    if (run.enterprise) run.enterprise->stop();
    if (run.checkoutPages) run.checkoutPages->stop();
    // The web views' browser ends with the application (its profile too).
    platform::WebBrowser::shared().shutDown();
    if (run.ownRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(*run.ownRoot, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RunnerOptions options;
    if (!lumora::app::runnerOptionTable(options).parseCommandLine(argc, argv, std::cerr)) return 2;
    Run run;
    if (const auto failure = setUp(options, run)) return *failure;
    const int status = options.script ? runScript(run, *options.script, options.values) : runTerminal(run);
    tearDown(run);
    // Queued tasks and the reader may still run: leave without the static
    // destructors under them.
    std::_Exit(status);
}
