#include "tools/lumora-app/RunnerServices.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <vector>

#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Mail/MailSocket.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Print/IppPrintBackend.h"
#include "Platform/Print/PrintInteractionController.h"
#include "Platform/Security/TrustStore.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Simulator/BoxSimulator.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/DropboxSimulator.h"
#include "Simulator/Peers/AvahiPeerNetwork.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/PeopleMailbox.h"
#include "Simulator/Peers/TempDir.h"
#include "Simulator/Peers/TestCertificates.h"
#include "Simulator/SampleCheckout.h"
#include "Simulator/SampleEnterprise.h"
#include "Simulator/SamplePartner.h"
#include "Simulator/SampleSearchPartner.h"
#include "Simulator/WebTestSite.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {

using sim::CloudSimulator;

RunnerServices::RunnerServices() = default;
RunnerServices::~RunnerServices() = default;

bool setUpRunnerDataRoot(const RunnerOptions& options, RunnerServices& services) {
    if (options.dataRoot) {
        std::error_code ignored;
        std::filesystem::create_directories(*options.dataRoot, ignored);
        platform::FileManagerPaths::setDataRoot(*options.dataRoot);
        return true;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    services.ownRoot = pattern;
    platform::FileManagerPaths::setDataRoot(services.ownRoot);
    return true;
}

namespace {

// Starts a server that keeps its port in the data root; says why it did not.
bool startKeptServer(CloudSimulator& server, const std::string& name) {
    if (server.start()) return true;
    std::cerr << "lumora-app: cannot start the " << name << ": " << server.startError() << "\n";
    if (server.startError().find("is taken") != std::string::npos) {
        std::cerr
            << "lumora-app: the application on this data root knows the " << name
            << " at that port; end the program that holds it (another lumora-app on the same data root?) "
               "or use another --data-root\n";
    }
    return false;
}

// A print server of the run over HTTPS (--enterprise, --access-control),
// kept in its own folder of the data root as the built-in simulator is: its
// port and state, and its key and certificate. The application keeps the
// server's address and the certificate its user trusted, so a later run on
// the same data root must meet both again, not a new port and an unknown
// certificate.
CloudSimulator::Options keptHttpsServer(const std::string& folderName) {
    const auto folder = platform::FileManagerPaths::dataRoot() / folderName;
    CloudSimulator::Options options;
    options.https = true;
    options.keepRequestLog = false;
    options.stateFile = folder / "state.json";
    options.certificateFile = folder / "certificate.json";
    return options;
}

// The checkout partner of the built-in simulator and its pages.
bool setUpCheckout(RunnerServices& services, const std::function<void(const std::string&)>& say) {
    CloudSimulator::Options https;
    https.https = true;
    https.keepRequestLog = false;
    services.checkoutPages = std::make_unique<CloudSimulator>(https);
    if (!services.checkoutPages->start()) {
        std::cerr << "lumora-app: cannot start the checkout pages' simulator\n";
        return false;
    }
    sim::addSampleCheckout(*services.simulator, *services.checkoutPages);
    platform::WebBrowser::shared().trustServerKey(services.checkoutPages->certificateKeyHash());
    say("checkout pages at " + services.checkoutPages->baseUrl() +
        " (trusted by the web views by their key)");
    return true;
}

// A source's simulator in its own folder of the data root, where its files
// and its state (the tokens it issued) stay from run to run, as the
// application keeps its sign-in; the sample files come on the first run.
template <typename Simulator>
std::unique_ptr<Simulator> startKeptSimulator(typename Simulator::Options options, const std::string& name,
                                              const std::string& folderName) {
    const auto folder = platform::FileManagerPaths::dataRoot() / folderName;
    options.root = folder / "files";
    options.stateFile = folder / "state.json";
    auto simulator = std::make_unique<Simulator>(std::move(options));
    if (!simulator->start()) {
        std::cerr << "lumora-app: cannot start the " << name << " simulator: " << simulator->startError()
                  << "\n";
        return nullptr;
    }
    if (!simulator->restored()) simulator->seedSample();
    return simulator;
}

// The announcement of a source's simulator: with --cloud, that it stands
// in for the source and is no part of the service named.
std::string sourceSimulatorLine(const RunnerOptions& options, const std::string& name, const std::string& url,
                                const std::string& folderName) {
    std::string line = name + " simulator at " + url + ", standing in for " + name + " (the " + name +
                       " source's sign-in and files)";
    if (options.cloud) line += ", not for the cloud service at " + *options.cloud;
    return line + "; kept in " + (platform::FileManagerPaths::dataRoot() / folderName).string() +
           ", trusted by this run only";
}

// The Dropbox simulator; the application's Dropbox settings point at it and
// its key is trusted by this process only.
bool setUpDropbox(const RunnerOptions& runner, RunnerServices& services,
                  const std::function<void(const std::string&)>& say) {
    sim::DropboxSimulator::Options options;
    options.keepRequestLog = false;
    services.dropbox = startKeptSimulator<sim::DropboxSimulator>(options, "Dropbox", "dropbox-sim");
    if (!services.dropbox) return false;
    platform::TlsTrustHook::addTrustedCertificatesPem(services.dropbox->certificatePem());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(CloudStorageSettings::kDropboxAppKey, services.dropbox->options().appKey);
    defaults.setString(CloudStorageSettings::kDropboxAppSecret, "lumorasimsecret");
    defaults.setString(CloudStorageSettings::kDropboxBaseAddress, services.dropbox->baseUrl());
    say(sourceSimulatorLine(runner, "Dropbox", services.dropbox->baseUrl(), "dropbox-sim"));
    return true;
}

// The Box simulator; the application's Box settings point at it, and its
// key is trusted by this process and its web views (the sign-in page shows
// in the application's web view).
bool setUpBox(const RunnerOptions& runner, RunnerServices& services,
              const std::function<void(const std::string&)>& say) {
    services.box = startKeptSimulator<sim::BoxSimulator>({}, "Box", "box-sim");
    if (!services.box) return false;
    platform::TlsTrustHook::addTrustedCertificatesPem(services.box->certificatePem());
    platform::WebBrowser::shared().trustServerKey(services.box->certificateKeyHash());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(CloudStorageSettings::kBoxClientId, services.box->options().clientId);
    defaults.setString(CloudStorageSettings::kBoxClientSecret, services.box->options().clientSecret);
    defaults.setString(CloudStorageSettings::kBoxBaseAddress, services.box->baseUrl());
    say(sourceSimulatorLine(runner, "Box", services.box->baseUrl(), "box-sim"));
    return true;
}

}  // namespace

bool setUpRunnerServices(const RunnerOptions& options, RunnerServices& services,
                         const std::function<void(const std::string&)>& say) {
    std::string cloud;
    if (options.cloud) {
        cloud = *options.cloud;
        if (options.checkout) std::cerr << "lumora-app: --checkout needs the built-in simulator; left out\n";
    } else {
        // The application keeps the service's address with its account: the
        // service stays at its port, with its accounts, from run to run.
        CloudSimulator::Options kept;
        kept.keepRequestLog = false;
        kept.stateFile = platform::FileManagerPaths::dataRoot() / "cloud-sim" / "state.json";
        services.simulator = std::make_unique<CloudSimulator>(kept);
        if (!startKeptServer(*services.simulator, "cloud-service simulator")) return false;
        sim::addSamplePartner(*services.simulator);
        // Printers a search by words finds ("City"), each at its own place.
        sim::addSampleSearchPartners(*services.simulator);
        if (options.checkout && !setUpCheckout(services, say)) return false;
        cloud = services.simulator->baseUrl();
        say("cloud-service simulator at " + cloud + " (kept in " + kept.stateFile.string() + ")");
    }
    platform::UserDefaults::standardUserDefaults().setString(LumoraServiceSettings::kCloudBaseAddressKey,
                                                             cloud);

    // Pages for the web source, on loopback: scripts name them $WEB.
    services.webSite = std::make_unique<sim::WebTestSite>();
    if (!services.webSite->start()) {
        std::cerr << "lumora-app: cannot start the test web site\n";
        return false;
    }

    if (!setUpDropbox(options, services, say)) return false;
    if (!setUpBox(options, services, say)) return false;

    if (options.enterprise) {
        auto https = keptHttpsServer("enterprise-sim");
        if (options.expiredCertificate) https.certificateValidDays = -1;
        services.enterprise = std::make_unique<CloudSimulator>(https);
        if (!startKeptServer(*services.enterprise, "enterprise server simulator")) return false;
        // Its directory offers an office printer and a secure queue, with job options.
        sim::addSampleEnterprisePrinters(*services.enterprise);
        services.enterpriseAddress = services.enterprise->hostAndPort();
        say("enterprise print server at https://" + services.enterpriseAddress +
            " (a certificate no system trusts; kept in " + https.stateFile.parent_path().string() + ")");
    }
    if (options.accessControl) {
        // A host of its own, as the organisation's other server: the
        // application keeps the trust a person gave a certificate by host,
        // so two servers on one address with two certificates would each
        // withdraw the other's.
        auto https = keptHttpsServer("access-control-sim");
        https.host = "127.0.0.2";
        services.accessControl = std::make_unique<CloudSimulator>(https);
        if (!startKeptServer(*services.accessControl, "access-control server simulator")) return false;
        services.accessControlAddress = services.accessControl->hostAndPort();
        say("access-control print server at https://" + services.accessControlAddress + " (user " +
            services.accessControl->state().accessControl.username +
            ", a certificate no system trusts; kept in " + https.stateFile.parent_path().string() + ")");
    }
    return true;
}

bool setUpWifiPrinter(const RunnerOptions& options, RunnerServices& services,
                      const std::function<void(const std::string&)>& say, bool& noNamespaces) {
    noNamespaces = false;
    if (!options.wifiPrinter) return true;
    std::string why;
    if (!peers::AvahiPeerNetwork::namespacesAvailable(why)) {
        std::cerr << "lumora-app: --wifi-printer needs root: " << why << "\n";
        noNamespaces = true;
        return false;
    }
    try {
        services.printerNetwork = std::make_unique<peers::AvahiPeerNetwork>("lumora-printers");
        // libdbus reads the bus address once: set before anything browses.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", services.printerNetwork->busAddress().c_str(), 1);
        constexpr int kPrinterPort = 8631;
        services.wifiPrinter = services.printerNetwork->startIppPrinter(
            *options.wifiPrinter, kPrinterPort,
            {.formats = {"application/pdf", "image/jpeg", "image/png"},
             .keepSpool = true,
             .command = "/bin/true"});
        services.wifiPrinterSpool = services.printerNetwork->spoolFolder(kPrinterPort);
        // Announced once a resolving browse of the network sees a printer.
        auto browse = services.printerNetwork->runInside({"avahi-browse", "-p", "-r", "_ipp._tcp"});
        const bool announced = browse->waitForOutput("\n=;", std::chrono::seconds(20));
        browse->stop();
        if (!announced) {
            std::cerr << "lumora-app: the Wi-Fi printer was not announced: "
                      << services.printerNetwork->printerLog(kPrinterPort) << "\n";
            return false;
        }
    } catch (const std::exception& failure) {
        std::cerr << "lumora-app: cannot make the Wi-Fi printer's network: " << failure.what() << "\n";
        return false;
    }
    auto backend = std::make_shared<platform::IppPrintBackend>();
    backend->setNetworkNamespace(services.printerNetwork->networkNamespacePath());
    platform::PrintInteractionController::setBackend(std::move(backend));
    say("Wi-Fi printer \"" + *options.wifiPrinter + "\" on a private network, keeping its jobs in " +
        services.wifiPrinterSpool->string());
    return true;
}

void watchRunnerMails(RunnerServices& services, AppSession& session) {
    std::vector<sim::CloudState*> mailers;
    if (services.simulator) mailers.push_back(&services.simulator->state());
    if (services.enterprise) mailers.push_back(&services.enterprise->state());
    if (mailers.empty()) return;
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

std::string withScriptValues(const std::string& line, std::map<std::string, std::string>& values,
                             const std::function<std::string(const std::string&)>& ask) {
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
        if (!name.empty() && found == values.end() && name != "ENTERPRISE" && name != "WEB")
            found = values.emplace(name, ask(name)).first;
        out += found == values.end() ? line.substr(dollar, end - dollar) : found->second;
        at = end;
    }
    return out + line.substr(std::min(at, line.size()));
}

namespace {

// A password made for the run: nothing built in opens the mailbox.
std::string freshMailPassword() {
    static constexpr std::string_view kLetters = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string password;
    for (int i = 0; i < 12; ++i) password += kLetters[pick(random)];
    return password;
}

}  // namespace

bool setUpTestMailServer(const RunnerOptions& options, RunnerServices& services,
                         const std::function<void(const std::string&)>& say) {
    if (!options.mail) return true;
    try {
        services.mailFolder = std::make_unique<peers::TempDir>("lumora-mail");
        const auto folder = services.mailFolder->path();
        // Under root the server's mail processes run as nobody, who must
        // reach the mailbox inside this folder.
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
        peers::TestCertificateAuthority ca("Lumora Runner Mail CA");
        const auto issued = ca.issue(
            {.commonName = kTestMailHost, .dnsNames = {kTestMailHost}, .ipAddresses = {"127.0.0.1"}});
        peers::TestCertificateAuthority::writeFiles(issued, folder, "server");
        peers::TestCertificateAuthority::writeFiles(ca.certificate(), folder, "ca");

        std::vector<std::filesystem::path> messages;
        std::filesystem::create_directories(folder / "messages");
        std::filesystem::create_directories(folder / "server");
        for (const auto& message : peers::peopleMailbox()) {
            messages.push_back(folder / "messages" / message.name);
            std::ofstream(messages.back(), std::ios::binary) << message.content;
        }
        // The mail application signs in with the account's address, as most
        // providers ask.
        services.mailUser = "reader@mail.test";
        services.mailPassword = freshMailPassword();
        services.mail = std::make_unique<peers::DovecotPeer>(peers::DovecotPeer::Options{
            .folder = folder / "server",
            .certificateChainFile = folder / "server.crt",
            .keyFile = folder / "server.key",
            .user = services.mailUser,
            .password = services.mailPassword,
            .messages = messages,
        });

        // The run's CA beside what the process trusts already.
        platform::TrustStore::Options trust{.useSystemAnchors = true, .extraCaFiles = {folder / "ca.crt"}};
        if (const char* extra = std::getenv("LUMORA_EXTRA_CA_FILE"); extra && *extra)
            trust.extraCaFiles.emplace_back(extra);
        platform::TrustStore::setShared(std::make_shared<platform::TrustStore>(trust));
    } catch (const std::exception& failure) {
        std::cerr << "lumora-app: cannot start the test mail server: " << failure.what() << "\n";
        services.mail.reset();
        services.mailFolder.reset();
        return false;
    }
    const std::string host = kTestMailHost;
    platform::mail::MailSocket::setHostMap({
        {{host, 993}, {"127.0.0.1", services.mail->imapsPort()}},
        {{host, 143}, {"127.0.0.1", services.mail->imapPort()}},
        {{host, 995}, {"127.0.0.1", services.mail->pop3sPort()}},
        {{host, 110}, {"127.0.0.1", services.mail->pop3Port()}},
    });
    say("test mail server " + host + " (IMAP 993 and 143, POP3 995 and 110), user " + services.mailUser +
        ", password " + services.mailPassword + " ($MAILUSER and $MAILPASSWORD in scripts)");
    return true;
}

void stopRunnerServices(RunnerServices& services) {
    // The web views' browser ends with the application (its profile too),
    // first: a connection it keeps open to a simulator (the Box sign-in
    // page's) would hold that simulator's stop for its keep-alive.
    platform::WebBrowser::shared().shutDown();
    for (auto* kept : {services.simulator.get(), services.enterprise.get(), services.accessControl.get()}) {
        if (!kept) continue;
        if (const auto error = kept->saveState())
            std::cerr << "lumora-app: the simulator's state is not kept: " << *error << "\n";
        kept->stop();
    }
    if (services.checkoutPages) services.checkoutPages->stop();
    if (services.dropbox) services.dropbox->stop();
    if (services.box) services.box->stop();
    if (services.webSite) services.webSite->stop();
    // The print backend waits for its jobs before the printer goes.
    platform::PrintInteractionController::reset();
    services.wifiPrinter.reset();
    services.printerNetwork.reset();
    platform::mail::MailSocket::setHostMap({});
    services.mail.reset();
    services.mailFolder.reset();
    if (services.ownRoot) {
        std::error_code ignored;
        std::filesystem::remove_all(*services.ownRoot, ignored);
    }
}

}  // namespace lumora::app
