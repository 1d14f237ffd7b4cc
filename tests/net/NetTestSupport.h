#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/CookieStore.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/ConnectivityEnvironment.h"
#include "Services/Connectivity/HttpConnectionProtocol.h"
#include "tests/support/cloudsim/CloudSimulator.h"

namespace lumora::test {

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

}  // namespace lumora::test
