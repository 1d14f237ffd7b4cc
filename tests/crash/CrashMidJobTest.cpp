// A print job cut short by the end of its process: killed while the second
// file uploads, or inside one of the store's saves. The restarted program
// finds the store whole and the job where the last save left it, and a
// retry takes an incomplete job on to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Simulator/CloudSimulator.h"
#include "Simulator/Peers/PeerProcess.h"
#include "tests/crash/StoreDump.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

// Real time a child may take to reach its point or to end: it runs on a
// manual clock, so this only bounds a hang (sanitizer builds start slowly).
constexpr std::chrono::milliseconds kChildLimit{180000};

// A stored job as the restarted program lists it.
struct RestartedJob {
    std::string id;
    int state = 0;
    int files = 0;
};

// The lines "<label> <id> <state> <files>" of a child's output.
std::vector<RestartedJob> restartedJobs(const std::string& output, const std::string& label) {
    std::vector<RestartedJob> jobs;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        RestartedJob job;
        if (words >> word && word == label && words >> job.id >> job.state >> job.files) jobs.push_back(job);
    }
    return jobs;
}

// The rows of one table in a store dump.
std::vector<std::string> tableRows(const std::string& dump, const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream lines(dump);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("table ", 0) == 0) {
            inside = line == "table " + table;
        } else if (inside) {
            rows.push_back(line);
        }
    }
    return rows;
}

// Holds the Nth upload request of a run in the simulator until released:
// the client has sent the file and waits for the answer.
class UploadGate {
public:
    explicit UploadGate(int heldUpload) : heldUpload_(heldUpload) {}

    void onRequest(const sim::SimRequest& request) {
        if (request.method != "POST" || request.path.rfind("/ppl/job/", 0) != 0) return;
        std::unique_lock lock(mutex_);
        if (++uploads_ != heldUpload_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Waits (real time: the child reaching its point) until the upload is held.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kChildLimit, [&] { return held_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    const int heldUpload_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int uploads_ = 0;
    bool held_ = false;
    bool open_ = false;
};

class CrashMidJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.startError(); }
    void TearDown() override {
        gate.open();
        sim.stop();
    }

    // The child program on a data root of its own (made on first use).
    std::unique_ptr<peers::PeerProcess> child(const std::string& root, std::vector<std::string> args) {
        args.insert(args.begin(), LUMORA_CRASH_CHILD);
        return std::make_unique<peers::PeerProcess>(
            args, std::map<std::string, std::string>{{"LUMORA_DATA_ROOT", (work.path() / root).string()}});
    }
    std::unique_ptr<peers::PeerProcess> printing(const std::string& root,
                                                 std::vector<std::string> more = {}) {
        std::vector<std::string> args{"print", sim.baseUrl(), (work.path() / root / "files").string()};
        args.insert(args.end(), more.begin(), more.end());
        return child(root, args);
    }
    // Restarts the program on the root and lets it retry what it finds
    // incomplete; answers its output.
    std::string resumed(const std::string& root) {
        auto restarted = child(root, {"resume"});
        EXPECT_TRUE(restarted->waitForOutput("\ndone\n", kChildLimit)) << restarted->output();
        return restarted->output();
    }
    std::filesystem::path storeFile(const std::string& root) const {
        return work.path() / root / "Library" / DataModelService::kStoreFileName;
    }

    sim::CloudSimulator sim;
    test::TempDir work{"lumora-crash"};
    UploadGate gate{2};
};

TEST_F(CrashMidJobTest, AJobKilledDuringItsSecondUploadIsIncompleteAfterARestartAndARetryEndsItReady) {
    sim.setRequestHook([this](const sim::SimRequest& request) { gate.onRequest(request); });
    auto first = printing("root");
    ASSERT_TRUE(gate.waitUntilHeld()) << first->output();
    first->kill();
    gate.open();
    EXPECT_EQ(first->output().find("done"), std::string::npos) << first->output();
    EXPECT_EQ(test::integrityOf(storeFile("root")), "ok");

    const auto output = resumed("root");
    const auto stored = restartedJobs(output, "stored");
    ASSERT_EQ(stored.size(), 1u) << output;
    EXPECT_TRUE(stored[0].state == 1 || stored[0].state == 2) << output;
    EXPECT_EQ(stored[0].files, 2);
    EXPECT_NE(output.find("retry " + stored[0].id), std::string::npos) << output;
    EXPECT_NE(output.find("step " + stored[0].id + " JobReady"), std::string::npos) << output;
    const auto after = restartedJobs(output, "after");
    ASSERT_EQ(after.size(), 1u) << output;
    EXPECT_EQ(after[0].id, stored[0].id);
    EXPECT_EQ(after[0].state, 4);
    EXPECT_EQ(after[0].files, 2);

    // The service had the first file from the killed run and the second
    // from the retry; one job, closed.
    std::lock_guard lock(sim.state().mutex);
    const auto& jobs = sim.state().print.jobs;
    ASSERT_EQ(jobs.size(), 1u);
    const auto& job = jobs.begin()->second;
    EXPECT_EQ(job.jobId, stored[0].id);
    EXPECT_TRUE(job.closed);
    for (const auto& file : job.files) EXPECT_TRUE(file.received) << file.name;
    EXPECT_EQ(test::integrityOf(storeFile("root")), "ok");
}

TEST_F(CrashMidJobTest, AKillInsideAnySaveLeavesTheStoreAsBeforeOrAfterThatSave) {
    // Each save of the run in turn, until a run has fewer saves than the
    // number to die in and ends on its own.
    constexpr int kMostSaves = 60;
    int killed = 0;
    for (int save = 1; save <= kMostSaves; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        const std::string root = "root" + std::to_string(save);
        const auto dumps = work.path() / ("dumps" + std::to_string(save));
        std::filesystem::create_directories(dumps);
        auto run = printing(root, {std::to_string(save), dumps.string()});
        const bool done = run->waitForOutput("\ndone\n", kChildLimit);
        run->kill();
        if (done) break;
        ASSERT_NE(run->output().find("killed in save " + std::to_string(save)), std::string::npos)
            << run->output();
        ++killed;

        // Opening the file recovers it: the save is there whole or not at all.
        EXPECT_EQ(test::integrityOf(storeFile(root)), "ok");
        const auto recovered = test::dumpStoreFile(storeFile(root));
        const auto before = test::readFile(dumps / "before.txt");
        const auto after = test::readFile(dumps / "after.txt");
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(recovered == before || recovered == after) << recovered;

        // The restarted program sees every job the store kept, once, and
        // each retry ends one way or the other (a file the service
        // already had may be gone locally).
        const auto output = resumed(root);
        const auto stored = restartedJobs(output, "stored");
        EXPECT_EQ(stored.size(), tableRows(recovered, "JobHistory").size()) << output;
        std::set<std::string> ids;
        for (const auto& job : stored) {
            EXPECT_TRUE(ids.insert(job.id).second) << "doubled " << job.id;
            EXPECT_EQ(job.files, 2) << job.id;
        }
        const auto afterRetry = restartedJobs(output, "after");
        ASSERT_EQ(afterRetry.size(), stored.size()) << output;
        for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(afterRetry[i].id, stored[i].id);
        EXPECT_EQ(test::integrityOf(storeFile(root)), "ok");
    }
    // A print run saves more than a handful of times; every one was cut.
    EXPECT_GE(killed, 4);
    EXPECT_LT(killed, kMostSaves);
}

}  // namespace
}  // namespace lumora
