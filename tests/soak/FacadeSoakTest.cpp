// A hundred print jobs in a row through the facade, one in ten meeting a fault:
// every job ends, the store holds exactly what the service created, and
// the process's descriptors and threads stay where they settled.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "Platform/Net/Reachability.h"
#include "Simulator/CloudSimulator.h"
#include "tests/support/ManualClockFixture.h"
#include "tools/soak/SoakRun.h"

namespace lumora {
namespace {

// The sampler reads this process: a descriptor and a thread more show.
// First in the file and without the soak's fixture: no simulator, queue
// or worker starts a thread of its own while it counts.
TEST(SoakSamplerTest, SeesADescriptorAndAThreadMore) {
    const auto before = soak::sampleProcess(0);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::atomic<bool> release{false};
    std::thread extra([&] {
        while (!release.load()) std::this_thread::yield();
    });
    const auto during = soak::sampleProcess(0);
    release = true;
    extra.join();
    std::fclose(file);
    EXPECT_EQ(during.descriptors, before.descriptors + 1);
    EXPECT_EQ(during.threads, before.threads + 1);
    EXPECT_GT(during.residentKb, 0);
    EXPECT_FALSE(soak::resourceGrowth({before, during}, 0).empty());
    EXPECT_TRUE(soak::resourceGrowth({before, during}, 1).empty());
}

// One job in ten meets a fault, the kinds in turn; over a hundred jobs each
// kind meets both destinations (even jobs go to the partner directory, odd
// ones to the enterprise directory), once each.
TEST(SoakFaultScheduleTest, EachKindMeetsBothDestinationsOnceInAHundredJobs) {
    std::map<std::pair<soak::SoakFault, int>, int> met;
    for (int ten = 0; ten < 10; ++ten) {
        int faulted = 0;
        for (int job = ten * 10; job < ten * 10 + 10; ++job) {
            const auto fault = soak::faultOfJob(job, true);
            EXPECT_EQ(soak::faultOfJob(job, false), soak::SoakFault::None);
            if (fault == soak::SoakFault::None) continue;
            ++faulted;
            ++met[{fault, job % 2}];
        }
        EXPECT_EQ(faulted, 1) << "jobs " << ten * 10 << " to " << ten * 10 + 9;
    }
    EXPECT_EQ(met.size(), 2 * std::size(soak::kSoakFaults));
    for (const auto& [kind, count] : met) EXPECT_EQ(count, 1) << soak::faultName(kind.first);
}

class FacadeSoakTest : public test::ManualClockFixture {
protected:
    void SetUp() override {
        ManualClockFixture::SetUp();
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start()) << sim.startError();
    }
    void TearDown() override {
        sim.stop();
        platform::Reachability::resetSimulation();
        ManualClockFixture::TearDown();
    }

    sim::CloudSimulator sim;
};

// A hundred jobs meet each kind of fault twice, once per destination, and
// each faulted job ends as the print task's rules say for its fault: a single failed upload
// attempt is sent again, two end the upload with UploadFailed and the
// cancel after it, a close that fails (a server error, or no answer before
// the time-out) ends CloseFailed, and a malformed state reply is asked
// again. The clean jobs all end Ready.
TEST_F(FacadeSoakTest, AHundredJobsEndAsTheirFaultsSayAndLeaveTheStoreAndTheProcessAsTheyShouldBe) {
    soak::SoakOptions options;
    options.jobs = 100;
    options.sampleFrom = 10;
    const auto report = soak::runSoak(sim, options);
    EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(report.problems);
    EXPECT_EQ(report.jobs, 100);
    EXPECT_EQ(report.ready, 94);
    EXPECT_EQ(report.failedReported, 6);

    struct KindCase {
        soak::SoakFault fault;
        std::map<std::string, int> endings;
        int timeouts;
        int errors;
    };
    const KindCase kinds[] = {
        {soak::SoakFault::None, {{"JobReady", 90}}, 0, 0},
        // One failed attempt per job; the listeners hear of the exchange
        // that failed it (an enterprise directory's silent first try aside).
        {soak::SoakFault::DropOnce, {{"JobReady", 2}}, 0, 2},
        {soak::SoakFault::DropBoth, {{"UploadFailed then JobCancelled", 2}}, 0, 4},
        // A reply, if an error one: nothing for the listeners' connection
        // notifications.
        {soak::SoakFault::CloseFails, {{"CloseFailed", 2}}, 0, 0},
        {soak::SoakFault::CloseStalls, {{"CloseFailed", 2}}, 2, 0},
        {soak::SoakFault::MalformedState, {{"JobReady", 2}}, 0, 0},
    };
    ASSERT_EQ(report.faults.size(), std::size(kinds));
    for (const auto& kind : kinds) {
        SCOPED_TRACE(soak::faultName(kind.fault));
        const auto found = report.faults.find(kind.fault);
        ASSERT_NE(found, report.faults.end());
        EXPECT_EQ(found->second.endings, kind.endings);
        EXPECT_EQ(found->second.timeoutsHeard, kind.timeouts);
        EXPECT_EQ(found->second.errorsHeard, kind.errors);
        if (kind.fault != soak::SoakFault::None) {
            EXPECT_EQ(found->second.jobs, 2);
        }
    }

    ASSERT_EQ(report.samples.size(), 91u);
    EXPECT_TRUE(soak::resourceGrowth(report.samples, 0).empty())
        << ::testing::PrintToString(soak::resourceGrowth(report.samples, 0));
    for (const auto& sample : report.samples) {
        EXPECT_GT(sample.descriptors, 0);
        EXPECT_GT(sample.threads, 1);
    }
}

}  // namespace
}  // namespace lumora
