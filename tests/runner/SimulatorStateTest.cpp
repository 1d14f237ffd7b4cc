// The runner's simulator keeps its port and what it remembers beside the
// data root, so that a second run serves the account the application
// holds: the state comes back on the same port, a change is on disk before
// its reply leaves, a taken port is told rather than moved from, and the
// file keeps no secret that the accounts no longer need.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Simulator/CloudSimulator.h"
#include "Simulator/KeptPort.h"
#include "Simulator/SampleEnterprise.h"
#include "Simulator/SamplePartner.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

class SimulatorStateTest : public ::testing::Test {
protected:
    std::filesystem::path stateFile() const { return dir.path() / "cloud-sim" / "state.json"; }

    std::unique_ptr<CloudSimulator> simulator() const {
        CloudSimulator::Options options;
        options.stateFile = stateFile();
        return std::make_unique<CloudSimulator>(options);
    }
    static int modeOf(const std::filesystem::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
    // The account check of the cloud service, as the application asks it.
    static int checkStatus(CloudSimulator& sim, const std::string& userTag) {
        httplib::Client client("127.0.0.1", sim.port());
        const auto reply = client.Get("/ppl/auth/check/", {{"X-Lumora-UserTag", userTag}});
        return reply ? reply->status : -1;
    }

    TempDir dir{"sim-state"};
};

TEST_F(SimulatorStateTest, TheStateComesBackOnItsPortWithWhatActivationStillNeeds) {
    int port = 0;
    {
        auto first = simulator();
        ASSERT_TRUE(first->start()) << first->startError();
        port = first->port();
        auto& state = first->state();
        std::lock_guard lock(state.mutex);
        state.accountsByTag["tag-1"] = {"ann@example.org", "tag-1", "pin-4711", true, "code-tag-1", "link"};
        state.accountsByTag["tag-2"] = {"bob@example.org", "tag-2", "", false, "code-tag-2", "lumora://%c%"};
        state.issuedUserTags = 2;
        state.mails.push_back({"ann@example.org", "code-tag-1", "lumora://code-tag-1"});
        SimDirectory directory;
        directory.directoryId = "frontDesk";
        directory.type = "PARTNER";
        directory.name = "Front Desk";
        directory.services = {{"svc-1", "Front desk printer", "127.0.0.1:1/frontdesk"}};
        directory.capabilities = {{"color", "yes"}};
        state.directories[directory.directoryId] = directory;
        state.jobs["J1"] = {"J1", "svc-1", "tag-1", 3, {"a.pdf"}};
        state.nextJobNumber = 2;
    }  // the end of a run keeps it

    const std::string text = readFile(stateFile());
    EXPECT_EQ(modeOf(stateFile()), 0600);
    EXPECT_EQ(modeOf(stateFile().parent_path()), 0700);
    for (const char* secret : {"code-tag-1", "pin-4711", "lumora://code-tag-1"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is kept: " << text;
    EXPECT_NE(text.find("code-tag-2"), std::string::npos) << "activation still needs it";

    auto second = simulator();
    ASSERT_TRUE(second->start()) << second->startError();
    EXPECT_EQ(second->port(), port);
    {
        auto& state = second->state();
        std::lock_guard lock(state.mutex);
        ASSERT_EQ(state.accountsByTag.size(), 2u);
        EXPECT_EQ(state.accountsByTag["tag-1"].email, "ann@example.org");
        EXPECT_TRUE(state.accountsByTag["tag-1"].activated);
        EXPECT_EQ(state.accountsByTag["tag-2"].activationCode, "code-tag-2");
        EXPECT_EQ(state.accountsByTag["tag-2"].verificationTemplate, "lumora://%c%");
        EXPECT_TRUE(state.mails.empty());
        ASSERT_EQ(state.directories.count("frontDesk"), 1u);
        EXPECT_EQ(state.directories["frontDesk"].services.front().networkHost, "127.0.0.1:1/frontdesk");
        EXPECT_EQ(state.directories["frontDesk"].capabilities,
                  (decltype(SimDirectory::capabilities){{"color", "yes"}}));
        ASSERT_EQ(state.jobs.count("J1"), 1u);
        EXPECT_EQ(state.jobs["J1"].files, std::vector<std::string>{"a.pdf"});
        EXPECT_EQ(state.nextJobNumber, 2);
    }
    // The service answers the accounts as before.
    EXPECT_EQ(checkStatus(*second, "tag-1"), 200);
    EXPECT_EQ(checkStatus(*second, "tag-2"), 401);
    EXPECT_EQ(checkStatus(*second, "tag-9"), 403);
}

TEST_F(SimulatorStateTest, AChangeIsOnDiskBeforeItsReplyLeaves) {
    auto sim = simulator();
    ASSERT_TRUE(sim->start()) << sim->startError();
    httplib::Client client("127.0.0.1", sim->port());
    const auto reply = client.Put("/ppl/auth/create/ann%40example.org", "", "text/plain");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 201);
    // Read while the simulator runs, as after a run that was killed.
    const std::string text = readFile(stateFile());
    EXPECT_NE(text.find("ann@example.org"), std::string::npos) << text;
    EXPECT_NE(text.find("\"issuedUserTags\": 1"), std::string::npos) << text;
}

TEST_F(SimulatorStateTest, ATakenPortIsToldAndNotMovedFrom) {
    int port = 0;
    {
        auto first = simulator();
        ASSERT_TRUE(first->start()) << first->startError();
        port = first->port();
    }
    CloudSimulator::Options other;
    other.port = port;
    CloudSimulator holder(other);
    ASSERT_TRUE(holder.start()) << holder.startError();

    auto second = simulator();
    EXPECT_FALSE(second->start());
    const std::string error = second->startError();
    EXPECT_NE(error.find("port " + std::to_string(port) + " on 127.0.0.1 is taken"), std::string::npos)
        << error;
    EXPECT_NE(error.find(stateFile().string()), std::string::npos) << error;

    holder.stop();
    ASSERT_TRUE(second->start()) << second->startError();
    EXPECT_EQ(second->port(), port);
}

// A kept port lies below the ports the system hands out itself: on a busy
// machine another program's connection reuses a freed ephemeral port within
// seconds, and the application started anew would find it taken.
TEST_F(SimulatorStateTest, AKeptPortIsNoneTheSystemHandsOutForConnections) {
    const int ephemeral = ephemeralPortsFrom();
    for (int start = 0; start < 5; ++start) {
        std::filesystem::remove(stateFile());
        auto sim = simulator();
        ASSERT_TRUE(sim->start()) << sim->startError();
        EXPECT_LT(sim->port(), ephemeral);
        EXPECT_GT(sim->port(), 1024);
    }
}

TEST_F(SimulatorStateTest, AFileThatIsNoStateStopsTheStartAndStaysAsItWas) {
    for (const std::string text : {"{", "{\"version\": 7}", "[]",
                                   "{\"version\": 1, \"port\": 0, \"issuedUserTags\": 0, \"accounts\": [], "
                                   "\"directories\": [], \"jobs\": [], \"nextJobNumber\": 1, "
                                   "\"printJobs\": [], \"nextPrintJobNumber\": 1}"}) {
        SCOPED_TRACE(text);
        std::filesystem::create_directories(stateFile().parent_path());
        std::ofstream(stateFile()) << text;
        auto sim = simulator();
        EXPECT_FALSE(sim->start());
        EXPECT_NE(sim->startError().find(stateFile().string()), std::string::npos) << sim->startError();
        EXPECT_NE(sim->startError().find("remove it to start afresh"), std::string::npos)
            << sim->startError();
        EXPECT_EQ(readFile(stateFile()), text);
    }
}

TEST_F(SimulatorStateTest, TheSampleDirectoriesComeBackWhole) {
    {
        auto first = simulator();
        ASSERT_TRUE(first->start()) << first->startError();
        addSamplePartner(*first);
        addSampleEnterprisePrinters(*first);
        ASSERT_EQ(first->saveState(), std::nullopt);
    }
    auto second = simulator();
    ASSERT_TRUE(second->start()) << second->startError();
    auto& state = second->state();
    std::lock_guard lock(state.mutex);

    ASSERT_EQ(state.directories.count(kSamplePartnerId), 1u);
    const auto& partner = state.directories.at(kSamplePartnerId);
    ASSERT_EQ(partner.disclaimers.size(), 2u);
    EXPECT_EQ(partner.disclaimers[0].linkUrl, "");
    EXPECT_EQ(partner.disclaimers[1].linkUrl, kSampleTermsUrl);
    EXPECT_EQ(partner.disclaimers[1].linkText, "Read the full terms");
    EXPECT_EQ(partner.disclaimerDisplay, "once");
    EXPECT_FALSE(partner.nearbyDisplay.empty());
    EXPECT_EQ(partner.nearbyLatitude, "41.8781");
    EXPECT_EQ(partner.nearbyLongitude, "-87.6298");
    ASSERT_EQ(partner.nearbyLinks.size(), 1u);
    EXPECT_EQ(partner.nearbyLinks[0].data, kSamplePartnerPhone);
    ASSERT_EQ(partner.services.size(), 1u);
    const auto& desk = partner.services[0];
    EXPECT_EQ(desk.distance, kSampleServiceDistance);
    EXPECT_EQ(desk.display, "Front desk, ground floor");
    ASSERT_EQ(desk.sections.size(), 9u);
    EXPECT_EQ(desk.sections[0].type, "CONTACT");
    ASSERT_EQ(desk.sections[0].tags.size(), 2u);
    EXPECT_EQ(desk.sections[0].tags[0], (std::pair<std::string, std::string>{"Phone", kSamplePartnerPhone}));
    EXPECT_EQ(desk.sections[8].type, "ADDRESS");
    ASSERT_EQ(desk.links.size(), 3u);
    EXPECT_EQ(desk.links[0].type, "PHONE");
    EXPECT_EQ(desk.links[1].data, kSamplePartnerEmail);
    EXPECT_EQ(desk.links[2].data, kSamplePartnerMap);
    EXPECT_EQ(desk.companyName, "Front Desk Printing");
    EXPECT_EQ(desk.companyDepartment, "Counter services");
    EXPECT_EQ(desk.companyOrganization, "Front Desk Group");

    ASSERT_EQ(state.directories.count(kSampleEnterpriseDirectoryId), 1u);
    const auto& office = state.directories.at(kSampleEnterpriseDirectoryId).services;
    ASSERT_EQ(office.size(), 2u);
    EXPECT_EQ(office[0].deviceColor, "yes");
    EXPECT_EQ(office[0].deviceDuplex, "yes");
    EXPECT_EQ(office[0].deviceMediaSize, "Letter,A4");
    EXPECT_FALSE(office[0].secure);
    EXPECT_TRUE(office[1].secure);
}

// A file written before the directories had links, sections and linked
// terms: the terms were [title, text] pairs, the services three texts.
TEST_F(SimulatorStateTest, AFileOfTheEarlierFormStillStarts) {
    int port = 0;
    {
        CloudSimulator probe;  // a port that is free now
        ASSERT_TRUE(probe.start());
        port = probe.port();
    }
    std::filesystem::create_directories(stateFile().parent_path());
    std::ofstream(stateFile())
        << "{\"version\": 1, \"port\": " << port
        << ", \"issuedUserTags\": 0, \"accounts\": [], \"directories\": [{\"directoryId\": \"p\", \"type\": "
           "\"PARTNER\", \"name\": \"P\", \"services\": [{\"serviceId\": \"s\", \"name\": \"S\", "
           "\"networkHost\": \"h\"}], \"listed\": true, \"version\": \"1.0\", \"premium\": 0, \"icon\": "
           "\"\", "
           "\"capabilities\": [], \"contacts\": [], \"disclaimers\": [[\"Terms\", \"Be nice\"]], "
           "\"messages\": "
           "[], \"nearbyName\": \"\", \"nearbyDistance\": \"\"}], \"jobs\": [], \"nextJobNumber\": 1, "
           "\"printJobs\": [], \"nextPrintJobNumber\": 1}";
    auto sim = simulator();
    ASSERT_TRUE(sim->start()) << sim->startError();
    std::lock_guard lock(sim->state().mutex);
    const auto& directory = sim->state().directories.at("p");
    ASSERT_EQ(directory.disclaimers.size(), 1u);
    EXPECT_EQ(directory.disclaimers[0].title, "Terms");
    EXPECT_EQ(directory.disclaimers[0].text, "Be nice");
    EXPECT_EQ(directory.disclaimers[0].linkUrl, "");
    EXPECT_EQ(directory.disclaimerDisplay, "once");
    ASSERT_EQ(directory.services.size(), 1u);
    EXPECT_EQ(directory.services[0].networkHost, "h");
    EXPECT_FALSE(directory.services[0].secure);
    EXPECT_TRUE(directory.services[0].sections.empty());
}

// The runner's services run as long as a person works with them: they keep
// no request (an upload's bytes would stay for the rest of the run), while a
// test's simulator keeps each one it served. Either way the request hook
// sees every request and the answer is the same.
TEST_F(SimulatorStateTest, OnlyASimulatorThatKeepsItsLogHoldsTheRequestsItServed) {
    for (const bool keep : {true, false}) {
        CloudSimulator::Options options;
        options.keepRequestLog = keep;
        CloudSimulator sim(options);
        ASSERT_TRUE(sim.start()) << sim.startError();
        int hooked = 0;
        sim.setRequestHook([&hooked](const SimRequest&) { ++hooked; });
        EXPECT_EQ(checkStatus(sim, "tag-none"), checkStatus(sim, "tag-none")) << keep;
        sim.stop();
        EXPECT_EQ(hooked, 2) << keep;
        EXPECT_EQ(sim.requests().size(), keep ? 2u : 0u) << keep;
        EXPECT_EQ(sim.requestsTo("/ppl/auth/check/").size(), keep ? 2u : 0u) << keep;
    }
}

// An HTTPS server of the runner (the enterprise and access-control servers)
// keeps its key and certificate beside its state: the application trusted
// that certificate by its user's word and checks it on every connection, so
// the next start must show the same one. A certificate that is no longer
// what the server is asked for (expired, valid, for another address) is
// replaced; a server without the file makes a fresh one each start.
TEST_F(SimulatorStateTest, AnHttpsServerShowsTheCertificateItKeptAgain) {
    const auto certificateFile = dir.path() / "enterprise-sim" / "certificate.json";
    auto started = [&](bool kept, int validDays, const std::string& host) {
        CloudSimulator::Options options;
        options.https = true;
        options.host = host;
        options.certificateValidDays = validDays;
        if (kept) options.certificateFile = certificateFile;
        CloudSimulator sim(options);
        EXPECT_TRUE(sim.start()) << sim.startError();
        return sim.certificatePem();
    };
    const std::string first = started(true, 30, "127.0.0.1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(modeOf(certificateFile), 0600);
    EXPECT_EQ(started(true, 30, "127.0.0.1"), first) << "the next start shows the kept certificate";
    EXPECT_NE(started(false, 30, "127.0.0.1"), first) << "a server that keeps none makes its own";

    struct Case {
        const char* what;
        int validDays;
        const char* host;
    };
    std::string last = first;
    for (const Case& c :
         {Case{"an expired one asked for", -1, "127.0.0.1"},
          Case{"a valid one asked for again", 30, "127.0.0.1"}, Case{"another address", 30, "127.0.0.2"}}) {
        SCOPED_TRACE(c.what);
        const std::string replaced = started(true, c.validDays, c.host);
        EXPECT_NE(replaced, last);
        EXPECT_EQ(started(true, c.validDays, c.host), replaced) << "the replacement is kept in its turn";
        last = replaced;
    }

    std::ofstream(certificateFile, std::ios::trunc) << R"({"certificate": "none", "key": "none"})";
    CloudSimulator::Options options;
    options.https = true;
    options.certificateFile = certificateFile;
    CloudSimulator broken(options);
    EXPECT_FALSE(broken.start());
    EXPECT_NE(broken.startError().find(certificateFile.string()), std::string::npos) << broken.startError();
}

}  // namespace
}  // namespace lumora::test
