// The main-job program end to end, run as a person runs it: against its own
// simulator, against an already running cloud service over HTTPS (with the
// mailed code and the CA file to trust), and against services it must not
// or cannot use. The last line names the job's state or says why it failed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Simulator/CloudSimulator.h"
#include "Simulator/SamplePartner.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> lines;

    // Where the line stands in the output, or -1.
    int indexOf(const std::string& line) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line) return static_cast<int>(i);
        }
        return -1;
    }
    std::string all() const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
    std::string lastLine() const { return lines.empty() ? std::string{} : lines.back(); }
};

// The program with a fresh data folder of its own (not the test binary's),
// standard input closed.
ProgramRun runProgram(const std::string& arguments) {
    const std::string command = "env -u LUMORA_DATA_ROOT -u LUMORA_RESOURCES_DIR timeout 600 " +
                                std::string(LUMORA_MAIN_PROGRAM) + " " + arguments + " </dev/null 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        output += buffer.data();
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

// The road's stages, heard from the listeners in the order the road takes,
// and a last line naming the job that reached Ready.
void expectTheWholeRoad(const ProgramRun& run) {
    SCOPED_TRACE(run.all());
    EXPECT_EQ(run.exitCode, 0);
    std::smatch last;
    const std::string lastLine = run.lastLine();
    ASSERT_TRUE(std::regex_match(lastLine, last, std::regex("job ([^ :]+): Ready")));
    const std::string jobId = last[1];
    int previous = -1;
    for (const std::string& step : std::vector<std::string>{
             "account lumoraPPL: UserTagNotActivated", "account lumoraPPL: UserTagActivationRequested",
             "account lumoraPPL: UserTagActivated", "sync lumoraPPL: done",
             "search SearchNearby: done, 1 services [main-job-1 Front desk printer]",
             "print job (new): JobCreated", "print job " + jobId + ": FilesUploaded",
             "print job " + jobId + ": JobClosed", "print job " + jobId + ": JobReady"}) {
        const int at = run.indexOf(step);
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
}

TEST(MainJobTest, TheWholeRoadAgainstItsOwnSimulatorEndsWithAReadyJob) {
    expectTheWholeRoad(runProgram(""));
}

class MainJobAgainstARunningServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloudSimulator::Options options;
        options.https = true;
        sim = std::make_unique<CloudSimulator>(options);
        ASSERT_TRUE(sim->start());
        addSamplePartner(*sim);
        {
            std::lock_guard lock(sim->state().mutex);
            sim->state().mailedActivationCode = "4711";
        }
        caFile = folder.path() / "cloud.pem";
        std::ofstream(caFile) << sim->certificatePem();
    }
    void TearDown() override { sim->stop(); }

    TempDir folder{"mainjob"};
    std::unique_ptr<CloudSimulator> sim;
    std::filesystem::path caFile;
};

TEST_F(MainJobAgainstARunningServiceTest, TheMailedCodeAndTheTrustedCertificateCarryTheWholeRoad) {
    const auto run = runProgram("--cloud " + sim->baseUrl() + " --activation-code 4711 --ca-file " +
                                caFile.string() + " --email ann@example.org");
    expectTheWholeRoad(run);

    // The service itself saw the mail go to the address given, and both
    // bundled files arrive whole in the one job.
    std::lock_guard lock(sim->state().mutex);
    ASSERT_EQ(sim->state().accountsByTag.size(), 1u);
    EXPECT_EQ(sim->state().accountsByTag.begin()->second.email, "ann@example.org");
    EXPECT_TRUE(sim->state().accountsByTag.begin()->second.activated);
    ASSERT_EQ(sim->state().print.jobs.size(), 1u);
    const auto& job = sim->state().print.jobs.begin()->second;
    EXPECT_EQ(job.directoryId, kSamplePartnerId);
    EXPECT_EQ(job.serviceId, kSampleServiceId);
    std::vector<std::string> names;
    for (const auto& file : job.files) {
        EXPECT_TRUE(file.received) << file.name;
        EXPECT_EQ(file.receivedBytes, file.size) << file.name;
        names.push_back(file.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sample.pdf", "photo.png"}));
}

// The printer names a host without a scheme: every job request goes there
// with the directory's https in front, and none to the directory. Every
// request names the client in full: identifier, model;system;screen,
// device id and version.
TEST_F(MainJobAgainstARunningServiceTest, JobRequestsReachTheServicesOwnHostAndEveryRequestNamesTheClient) {
    const auto run =
        runProgram("--cloud " + sim->baseUrl() + " --activation-code 4711 --ca-file " + caFile.string());
    expectTheWholeRoad(run);
    std::vector<std::string> jobRequests;
    const std::regex userAgent(
        R"(([^/;]+)/([^/;]+);([0-9]+(\.[0-9]+)*);([1-9][0-9]*)x([1-9][0-9]*)/)"
        R"(([0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12})/([0-9][^/]*))");
    const auto requests = sim->requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        SCOPED_TRACE(request.method + " " + request.target);
        EXPECT_TRUE(std::regex_match(request.header("User-Agent").value_or(""), userAgent))
            << request.header("User-Agent").value_or("(none)");
        if (request.path.find("/job/") == std::string::npos) continue;
        EXPECT_EQ(request.path.rfind(std::string(kSampleServicePath) + "/job/", 0), 0u);
        EXPECT_EQ(request.header("Host"), sim->hostAndPort());
        const bool close = request.path.find("/job/process/") != std::string::npos;
        jobRequests.push_back(close ? "close" : request.method);
    }
    // Create, two uploads, close, then the state updates until ready.
    ASSERT_GE(jobRequests.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(jobRequests.begin(), jobRequests.begin() + 5),
              (std::vector<std::string>{"PUT", "POST", "POST", "close", "GET"}));
    for (std::size_t i = 5; i < jobRequests.size(); ++i) EXPECT_EQ(jobRequests[i], "GET");
}

TEST_F(MainJobAgainstARunningServiceTest, FailsAndSaysWhy) {
    struct Case {
        const char* what;
        std::string arguments;
        std::string lastLineStart;
    };
    const std::vector<Case> cases = {
        // A self-signed certificate nobody said to trust: nothing is sent.
        {"untrusted certificate", "--cloud " + sim->baseUrl() + " --activation-code 4711",
         "lumora-main: sign-up ended with "},
        {"wrong mailed code",
         "--cloud " + sim->baseUrl() + " --activation-code 0000 --ca-file " + caFile.string(),
         "lumora-main: activation ended with "},
        // No code given and none typed in (standard input is closed).
        {"no code", "--cloud " + sim->baseUrl() + " --ca-file " + caFile.string(),
         "lumora-main: no activation code"},
        {"no certificate in the CA file", "--cloud " + sim->baseUrl() + " --ca-file /dev/null",
         "lumora-main: cannot read a PEM certificate"},
        {"nothing listening", "--cloud http://127.0.0.1:1 --activation-code 4711", "lumora-main: "},
    };
    for (const auto& c : cases) {
        const auto run = runProgram(c.arguments);
        SCOPED_TRACE(std::string(c.what) + "\n" + run.all());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lastLine().rfind(c.lastLineStart, 0), 0u);
    }
    std::lock_guard lock(sim->state().mutex);
    EXPECT_TRUE(sim->state().print.jobs.empty());
}

// Why, then the usage; nothing runs.
TEST(MainJobTest, AWrongCommandLineIsAUsageError) {
    struct Case {
        const char* arguments;
        const char* why;
    };
    for (const Case& c : {Case{"--bogus", "lumora-main: unknown option --bogus"},
                          Case{"--cloud", "lumora-main: --cloud needs an argument: URL"},
                          Case{"--email ''", "lumora-main: --email does not take \"\""}}) {
        const auto run = runProgram(c.arguments);
        SCOPED_TRACE(std::string(c.arguments) + "\n" + run.all());
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_GE(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0], c.why);
        EXPECT_EQ(run.lines[1].rfind("usage: lumora-main [--cloud URL]", 0), 0u);
        EXPECT_EQ(run.indexOf("cloud-service simulator at "), -1);
    }
}

}  // namespace
}  // namespace lumora::test
