// The main-job program end to end: against its own in-process simulator it
// must walk sign-up, activation, synchronisation, search and print to a ready
// job, and say so on its last line; against no service it must fail.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    bool has(const std::string& line) const {
        for (const auto& l : lines) {
            if (l == line) return true;
        }
        return false;
    }
};

// The program with its own fresh data folder (not the test binary's).
ProgramRun runProgram(const std::string& arguments) {
    const std::string command =
        "env -u LUMORA_DATA_ROOT timeout 600 " + std::string(LUMORA_MAIN_PROGRAM) + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) output += buffer.data();
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

TEST(MainJobTest, TheWholeRoadAgainstTheSimulatorEndsWithAReadyJob) {
    const ProgramRun run = runProgram("");
    std::string all;
    for (const auto& l : run.lines) all += l + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_TRUE(std::regex_match(run.lines.back(), std::regex("job [^ :]+: Ready")));
    // Each stage was heard from the listeners, in the order the road takes.
    for (const char* step : {"account lumoraPPL: UserTagNotActivated", "account lumoraPPL: UserTagActivationRequested",
                             "account lumoraPPL: UserTagActivated", "sync lumoraPPL: done"}) {
        EXPECT_TRUE(run.has(step)) << step;
    }
    const std::string jobId = run.lines.back().substr(4, run.lines.back().find(':') - 4);
    EXPECT_TRUE(run.has("print job " + jobId + ": JobReady"));
    EXPECT_TRUE(run.has("print job " + jobId + ": FilesUploaded"));
}

TEST(MainJobTest, WithoutAReachableServiceItFailsAndSaysWhy) {
    const ProgramRun run = runProgram("--cloud http://127.0.0.1:1 --activation-code x");
    EXPECT_NE(run.exitCode, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().rfind("lumora-main: ", 0), 0u) << run.lines.back();
}

TEST(MainJobTest, AnUnknownOptionIsAUsageError) {
    EXPECT_EQ(runProgram("--bogus").exitCode, 2);
}

}  // namespace
