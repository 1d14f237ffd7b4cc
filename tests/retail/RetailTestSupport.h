#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Retail/RetailOrderComponent.h"
#include "Services/Tasks/Retail/RetailOrderSettings.h"
#include "Simulator/CloudSimulator.h"

namespace lumora::test {

using namespace lumora::sim;

// How long a retail test waits for the component's answer on its thread.
inline constexpr auto kRetailWait = std::chrono::milliseconds(20000);

// What the retailer's component told its delegate, and on which threads.
class RecordingRetailDelegate : public platform::RetailOrderDelegate {
public:
    void retailOrderDidInitialize() override { note("init"); }
    void retailOrderDidFailInitWithErrorResponse(const platform::Error& e) override {
        note("initRefused", e);
    }
    void retailOrderDidFailInitWithError(const platform::Error& e) override { note("initFailed", e); }
    void retailOrderUploadProgress(double fraction) override {
        std::lock_guard lock(mutex_);
        fractions_.push_back(fraction);
        threads_.push_back(std::this_thread::get_id());
    }
    void retailOrderImageUploadSucceeded() override { note("uploaded"); }
    void retailOrderImageUploadFailed(const platform::Error& e) override { note("uploadFailed", e); }
    void retailOrderCartPostFailedWithErrorResponse(const platform::Error& e) override {
        note("cartRefused", e);
    }
    void retailOrderCartPostFailedWithError(const platform::Error& e) override { note("cartFailed", e); }
    void retailOrderServiceFailed(const platform::Error& e) override { note("serviceFailed", e); }
    void retailOrderBatchFinished() override { batches_.fetch_add(1); }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<platform::Error> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::vector<double> fractions() const {
        std::lock_guard lock(mutex_);
        return fractions_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    int batches() const { return batches_.load(); }

private:
    void note(const char* event, const std::optional<platform::Error>& error = std::nullopt) {
        std::lock_guard lock(mutex_);
        events_.emplace_back(event);
        if (error) errors_.push_back(*error);
        threads_.push_back(std::this_thread::get_id());
    }

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<platform::Error> errors_;
    std::vector<double> fractions_;
    std::vector<std::thread::id> threads_;
    std::atomic<int> batches_{0};
};

// The simulated retailer runs on a loopback address of its own, so that
// its cookies are apart from the cloud service's (127.0.0.1), as a real
// retailer's host is; an address, not a name, so no resolver runs while a
// manual clock waits.
inline CloudSimulator::Options retailerOptions() {
    CloudSimulator::Options options;
    options.host = "127.0.0.2";
    return options;
}

// The start values the simulated retailer accepts.
inline platform::RetailOrderComponent::StartParameters simulatedRetailer(CloudSimulator& sim) {
    platform::RetailOrderComponent::StartParameters parameters;
    parameters.serviceAddress = sim.baseUrl();
    std::lock_guard lock(sim.state().mutex);
    parameters.affiliateId = sim.state().retail.affiliateId;
    parameters.apiKey = sim.state().retail.apiKey;
    parameters.publisherId = sim.state().retail.publisherId;
    parameters.appVersion = "7.1.2";
    return parameters;
}

// Points the retail settings at the simulated retailer, as a retail print
// started by the facade reads them.
inline void useSimulatedRetailer(CloudSimulator& sim) {
    const auto values = simulatedRetailer(sim);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(RetailOrderSettings::kServiceAddressKey, values.serviceAddress);
    defaults.setString(RetailOrderSettings::kAffiliateIdKey, values.affiliateId);
    defaults.setString(RetailOrderSettings::kApiKeyKey, values.apiKey);
    defaults.setString(RetailOrderSettings::kPublisherIdKey, values.publisherId);
}

}  // namespace lumora::test
