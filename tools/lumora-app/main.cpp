// The application on the headless screen layer, for a person: the shell
// starts as on a device (real clock), against the cloud-service simulator
// started in-process unless --cloud names a running service.
//
//   lumora-app [--cloud URL] [--ca-file PATH] [--device phone480|phone568|tablet]
//              [--landscape] [--data-root DIR] [--script FILE] [--shots DIR]
//              [--serve PORT] [--enterprise] [--checkout] [--access-control]
//
// Terminal face: commands on standard input (or from --script, echoed);
// after each one the screen's description with numbered targets, and one
// line for each change that happens by itself. --shots writes a PNG of the
// screen after each command and change. --serve PORT serves a page on
// 127.0.0.1 that shows the screen and takes clicks, text and buttons.
// With --script the walk stops at the first step that failed, keeps the
// data folder made for the run, and ends with status 1. --enterprise starts
// a second simulator over HTTPS with a certificate of its own that no
// system trusts, standing for an organisation's enterprise print server;
// script lines may name its address (host and port) as $ENTERPRISE. Its
// enterprise directory offers an office printer and a secure queue. Pages
// for the web source are served on loopback; script lines name their host
// and port as $WEB. --access-control starts an access-control print server
// over HTTPS with a certificate no system trusts; scripts name it $ACCESS.
// --checkout adds to the built-in simulator a partner whose jobs are paid
// for on a checkout page, served over HTTPS by another simulator whose key
// the web views trust (and no other certificate they would refuse).
//
// The built-in simulator keeps its port and what it remembers in
// <data root>/cloud-sim/state.json, so that a second run on the same data
// root finds the account the application holds; the enterprise and
// access-control servers keep theirs, and their certificates, in
// enterprise-sim and access-control-sim beside it. Log lines go to the data
// root's log file, never between a command and its description.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/WebTestSite.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/BrowserFace.h"
#include "tools/lumora-app/RunnerOptions.h"
#include "tools/lumora-app/RunnerServices.h"
#include "tools/lumora-app/ScriptWalk.h"

namespace {

using lumora::app::RunnerOptions;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// What a run holds between setUp and tearDown.
struct Run {
    lumora::app::RunnerServices services;
    std::unique_ptr<lumora::app::AppSession> session;
    std::unique_ptr<lumora::app::BrowserFace> browser;
};

// Everything up to the first command: the trusted CA, the data folder, the
// resources, the services, the launched application and the browser face.
// Answers the exit status of a failure.
std::optional<int> setUp(const RunnerOptions& options, Run& run) {
    if (options.caFile && !platform::TlsTrustHook::trustCaFile(*options.caFile)) {
        std::cerr << "lumora-app: cannot read a PEM certificate from " << *options.caFile << "\n";
        return 1;
    }
    if (!lumora::app::setUpRunnerDataRoot(options, run.services)) return 1;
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
    if (!lumora::app::setUpRunnerServices(options, run.services, say)) return 1;
    if (!lumora::app::setUpTestMailServer(options, run.services, say)) {
        lumora::app::stopRunnerServices(run.services);
        return 1;
    }
    bool noNamespaces = false;
    if (!lumora::app::setUpWifiPrinter(options, run.services, say, noNamespaces)) {
        lumora::app::stopRunnerServices(run.services);
        return noNamespaces ? lumora::app::kNoPrinterNetworkStatus : 1;
    }

    run.session = std::make_unique<lumora::app::AppSession>(say);
    run.session->setShotsFolder(options.shots);
    if (run.services.simulator) run.session->setSimulatorState(&run.services.simulator->state());
    if (run.services.accessControl) run.session->setAccessControlState(&run.services.accessControl->state());
    run.session->setDropboxSimulator(run.services.dropbox.get());
    run.session->setBoxSimulator(run.services.box.get());
    run.session->setMailServer(run.services.mail.get());
    run.session->setWifiPrinterSpool(run.services.wifiPrinterSpool);
    lumora::app::watchRunnerMails(run.services, *run.session);
    run.session->launch(options.device, options.landscape);
    run.session->show();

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

// The script's lines, echoed, up to the first that fails; a browser face
// stays up after the walk. A failed walk keeps the data folder made for it,
// and its last lines say where the log is and which line failed.
int runScript(Run& run, const std::filesystem::path& script, std::map<std::string, std::string> values) {
    std::ifstream file(script);
    if (!file) {
        std::cerr << "lumora-app: cannot read " << script.string() << "\n";
        std::_Exit(1);
    }
    if (run.services.enterprise) values["ENTERPRISE"] = run.services.enterpriseAddress;
    if (run.services.accessControl) values["ACCESS"] = run.services.accessControlAddress;
    if (run.services.webSite) values["WEB"] = run.services.webSite->hostAndPort();
    if (run.services.mail) {
        values["MAILUSER"] = run.services.mailUser;
        values["MAILPASSWORD"] = run.services.mailPassword;
    }
    const bool typed = ::isatty(STDIN_FILENO) != 0;
    const auto end = lumora::app::walkScript(*run.session, file, values, [typed](const std::string& name) {
        return lumora::app::askForValue(name, std::cin, std::cout, typed);
    });
    if (!end.held) {
        // The log tells what the application met up to the failure; it
        // ends with the failure itself.
        const std::string stopped = lumora::app::stoppedLine(end);
        platform::Log::write(platform::LogLevel::Error, platform::LogCategory::App, stopped.substr(2));
        const std::string log = platform::Log::filePath().string();
        if (run.services.ownRoot) {
            say("the run's data folder stays: " + run.services.ownRoot->string() + " (its log: " + log + ")");
            run.services.ownRoot.reset();
        } else {
            say("its log: " + log);
        }
        say(stopped);
    }
    // The page's own commands after the script do not change its outcome.
    if (!end.quit && run.browser) platform::RunLoop::main().run();
    return end.held ? 0 : 1;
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
    lumora::app::stopRunnerServices(run.services);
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
