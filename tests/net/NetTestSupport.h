#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/ConnectivityEnvironment.h"
#include "Services/Connectivity/HttpConnectionProtocol.h"
#include "Simulator/CloudSimulator.h"

namespace lumora::test {

using namespace lumora::sim;

// Records what a connection tells the facade, and answers fixed identity values.
class RecordingEnvironment : public ConnectivityEnvironment {
public:
    void activateNetworkActivityIndicator() override { ++active; }
    void deactivateNetworkActivityIndicator() override { --active; }
    void postConnectionTimeout(const platform::Error& e) override {
        std::lock_guard lock(mutex);
        timeouts.push_back(e);
    }
    void postConnectionError(const platform::Error& e) override {
        std::lock_guard lock(mutex);
        errors.push_back(e);
    }
    void setConnectionSecurityForHost(const std::string& host, int level) override {
        std::lock_guard lock(mutex);
        security.emplace_back(host, level);
    }
    std::string pplAppId() const override { return "TESTAPP"; }
    std::string appVersion() const override { return "9.9"; }
    std::optional<platform::Location> currentLocation() const override { return location; }
    bool locationServicesEnabled() const override { return locationEnabled; }
    DeviceDescription device() const override { return deviceDescription; }

    std::atomic<int> active{0};
    mutable std::mutex mutex;
    std::vector<platform::Error> timeouts;
    std::vector<platform::Error> errors;
    std::vector<std::pair<std::string, int>> security;
    std::optional<platform::Location> location;
    bool locationEnabled = true;
    DeviceDescription deviceDescription{"iPod touch", "6.1", 640, 1136};
};

class RecordingUploadDelegate : public HttpConnectionProtocol {
public:
    void percentUploaded(int percent) override { percents.push_back(percent); }
    std::vector<int> percents;
};

// Runs `exchange` on a Runtime thread while the simulator holds its request
// in a stall, moving the manual clock on a second at a time until the
// exchange ends; then releases the stall. Answers the clock time from the
// moment the request stalled to the end of the exchange.
inline platform::Duration driveStalledExchange(CloudSimulator& sim, platform::ManualClock& clock,
                                               const std::function<void()>& exchange) {
    std::atomic<bool> done{false};
    auto worker = platform::Runtime::startThread("stalled-exchange", [&] {
        exchange();
        done = true;
    });
    while (sim.stalledCount() == 0) std::this_thread::yield();
    const auto start = clock.elapsed();
    while (!done) {
        clock.advance(platform::seconds(1));
        std::this_thread::yield();
    }
    worker.join();
    sim.releaseStalls();
    return clock.elapsed() - start;
}

// A simulator started for the test, a clean cookie store and the system clock.
class SimulatorTest : public ::testing::Test {
protected:
    virtual CloudSimulator::Options simulatorOptions() const { return {}; }

    void SetUp() override {
        platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
        platform::CookieStore::shared().deleteAllCookies();
        sim = std::make_unique<CloudSimulator>(simulatorOptions());
        ASSERT_TRUE(sim->start());
        env = std::make_shared<RecordingEnvironment>();
    }
    void TearDown() override { sim->stop(); }

    std::string url(const std::string& path) const { return sim->baseUrl() + path; }

    std::unique_ptr<CloudSimulator> sim;
    std::shared_ptr<RecordingEnvironment> env;
};

// The same over HTTPS with the simulator's self-signed certificate; no extra
// trust anchor is set before or after the test.
class HttpsSimulatorTest : public SimulatorTest {
protected:
    CloudSimulator::Options simulatorOptions() const override {
        CloudSimulator::Options options;
        options.https = true;
        return options;
    }
    void SetUp() override {
        platform::TlsTrustHook::removeAllTrustedCertificates();
        SimulatorTest::SetUp();
    }
    void TearDown() override {
        SimulatorTest::TearDown();
        platform::TlsTrustHook::removeAllTrustedCertificates();
    }
};

}  // namespace lumora::test
