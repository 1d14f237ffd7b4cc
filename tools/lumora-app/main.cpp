// The application on the headless screen layer, for a person: the shell
// starts as on a device (real clock), against the cloud-service simulator
// started in-process unless --cloud names a running service.
//
//   lumora-app [--cloud URL] [--ca-file PATH] [--device phone480|phone568|tablet]
//              [--landscape] [--data-root DIR] [--script FILE] [--shots DIR]
//              [--serve PORT] [--enterprise]
//
// Terminal face: commands on standard input (or from --script, echoed);
// after each one the screen's description with numbered targets, and one
// line for each change that happens by itself. --shots writes a PNG of the
// screen after each command and change. --serve PORT serves a page on
// 127.0.0.1 that shows the screen and takes clicks, text and buttons.
// With --script the exit status is 1 when a step failed. --enterprise starts
// a second simulator over HTTPS with a certificate of its own that no
// system trusts, standing for an organisation's enterprise print server;
// script lines may name its address (host and port) as $ENTERPRISE.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/SamplePartner.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/BrowserFace.h"

namespace {

struct Options {
    std::optional<std::string> cloud;
    std::optional<std::string> caFile;
    std::string device = "phone480";
    bool landscape = false;
    std::optional<std::filesystem::path> dataRoot;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> shots;
    std::optional<int> port;
    bool enterprise = false;
};

int usage() {
    std::cerr << "usage: lumora-app [--cloud URL] [--ca-file PATH] [--device phone480|phone568|tablet] "
                 "[--landscape]\n"
                 "                  [--data-root DIR] [--script FILE] [--shots DIR] [--serve PORT] "
                 "[--enterprise]\n";
    return 2;
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--landscape") {
            options.landscape = true;
        } else if (arg == "--enterprise") {
            options.enterprise = true;
        } else if (!hasValue) {
            return usage();
        } else if (arg == "--cloud") {
            options.cloud = argv[++i];
        } else if (arg == "--ca-file") {
            options.caFile = argv[++i];
        } else if (arg == "--device") {
            options.device = argv[++i];
            if (options.device != "phone480" && options.device != "phone568" && options.device != "tablet") {
                return usage();
            }
        } else if (arg == "--data-root") {
            options.dataRoot = argv[++i];
        } else if (arg == "--script") {
            options.script = argv[++i];
        } else if (arg == "--shots") {
            options.shots = argv[++i];
        } else if (arg == "--serve") {
            const int port = std::atoi(argv[++i]);
            if (port <= 0 || port > 65535) return usage();
            options.port = port;
        } else {
            return usage();
        }
    }
    if (options.caFile && !platform::TlsTrustHook::trustCaFile(*options.caFile)) {
        std::cerr << "lumora-app: cannot read a PEM certificate from " << *options.caFile << "\n";
        return 1;
    }

    // The application's data: the named folder, or a fresh one removed at the end.
    std::optional<std::filesystem::path> ownRoot;
    if (options.dataRoot) {
        std::error_code ignored;
        std::filesystem::create_directories(*options.dataRoot, ignored);
        platform::FileManagerPaths::setDataRoot(*options.dataRoot);
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumora-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return 1;
        ownRoot = pattern;
        platform::FileManagerPaths::setDataRoot(ownRoot);
    }
    // Resources beside the program, else the project's own.
    if (std::getenv("LUMORA_RESOURCES_DIR") == nullptr &&
        !std::filesystem::exists(platform::MainBundle::resourcesFolder() / "Interfaces")) {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }

    platform::Runtime::adoptMainThread();
    std::unique_ptr<lumora::test::CloudSimulator> simulator;
    std::string cloud;
    if (options.cloud) {
        cloud = *options.cloud;
    } else {
        simulator = std::make_unique<lumora::test::CloudSimulator>();
        if (!simulator->start()) {
            std::cerr << "lumora-app: cannot start the cloud-service simulator\n";
            return 1;
        }
        lumora::test::addSamplePartner(*simulator);
        cloud = simulator->baseUrl();
        say("cloud-service simulator at " + cloud);
    }
    platform::UserDefaults::standardUserDefaults().setString(
        lumora::LumoraServiceSettings::kCloudBaseAddressKey, cloud);

    std::unique_ptr<lumora::test::CloudSimulator> enterprise;
    std::string enterpriseAddress;
    if (options.enterprise) {
        lumora::test::CloudSimulator::Options https;
        https.https = true;
        enterprise = std::make_unique<lumora::test::CloudSimulator>(https);
        if (!enterprise->start()) {
            std::cerr << "lumora-app: cannot start the enterprise server simulator\n";
            return 1;
        }
        enterpriseAddress = enterprise->hostAndPort();
        say("enterprise print server at https://" + enterpriseAddress + " (a certificate no system trusts)");
    }

    lumora::app::AppSession session(say);
    session.setShotsFolder(options.shots);
    std::vector<lumora::test::CloudState*> mailers;
    if (simulator) mailers.push_back(&simulator->state());
    if (enterprise) mailers.push_back(&enterprise->state());
    if (!mailers.empty()) {
        session.setMailWatcher([mailers] {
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
    session.launch(options.device, options.landscape);
    say(session.describe());

    std::unique_ptr<lumora::app::BrowserFace> browser;
    if (options.port) {
        browser = std::make_unique<lumora::app::BrowserFace>(session, *options.port);
        if (!browser->start()) {
            std::cerr << "lumora-app: cannot listen on 127.0.0.1:" << *options.port << "\n";
            std::_Exit(1);
        }
        say("open http://127.0.0.1:" + std::to_string(*options.port) + "/ in a browser");
    }

    int status = 0;
    if (options.script) {
        std::ifstream file(*options.script);
        if (!file) {
            std::cerr << "lumora-app: cannot read " << options.script->string() << "\n";
            std::_Exit(1);
        }
        std::string line;
        bool going = true;
        while (going && std::getline(file, line)) {
            if (line.empty() || line[0] == '#') continue;
            for (auto at = line.find("$ENTERPRISE"); at != std::string::npos && enterprise;
                 at = line.find("$ENTERPRISE", at + enterpriseAddress.size())) {
                line.replace(at, std::string("$ENTERPRISE").size(), enterpriseAddress);
            }
            say("> " + line);
            going = session.execute(line);
        }
        status = session.failed() ? 1 : 0;
        if (going && browser) platform::RunLoop::main().run();
    } else {
        // Lines from a reader thread, run on the main thread between turns.
        auto& loop = platform::RunLoop::main();
        const bool serving = static_cast<bool>(browser);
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
    }
    std::cout.flush();
    if (browser) browser->stop();
    if (simulator) simulator->stop();
    if (enterprise) enterprise->stop();
    // The web views' browser ends with the application (its profile too).
    platform::WebBrowser::shared().shutDown();
    if (ownRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(*ownRoot, ignored);
    }
    // Queued tasks and the reader may still run: leave without the static
    // destructors under them.
    std::_Exit(status);
}
