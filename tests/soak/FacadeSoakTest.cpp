// Fifty print jobs in a row through the facade, one in ten meeting a fault:
// every job ends, the store holds exactly what the service created, and
// the process's descriptors and threads stay where they settled.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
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

    test::CloudSimulator sim;
};

TEST_F(FacadeSoakTest, FiftyJobsEndAndLeaveTheStoreAndTheProcessAsTheyShouldBe) {
    soak::SoakOptions options;
    options.jobs = 50;
    options.sampleFrom = 10;
    const auto report = soak::runSoak(sim, options);
    EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(report.problems);
    EXPECT_EQ(report.jobs, 50);
    // Every job ended Ready or with a failure the listener heard of; the
    // faults' jobs may survive theirs (an upload's answer is sent again, a
    // close answered with 500 may still carry the closed job).
    EXPECT_EQ(report.ready + report.failedReported, 50);
    EXPECT_GE(report.ready, 45);
    ASSERT_EQ(report.samples.size(), 41u);
    EXPECT_TRUE(soak::resourceGrowth(report.samples, 2).empty())
        << ::testing::PrintToString(soak::resourceGrowth(report.samples, 2));
    for (const auto& sample : report.samples) {
        EXPECT_GT(sample.descriptors, 0);
        EXPECT_GT(sample.threads, 1);
    }
}

}  // namespace
}  // namespace lumora
