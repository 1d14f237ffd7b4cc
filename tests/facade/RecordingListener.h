/*
 * Records what a dispatch delivers, so that a test can compare it afterwards. Plain occurrences go
 * into atomic counters, while errors and service ids are appended to vectors under one mutex.
 * Tests read those vectors back as copies taken under the same mutex, so a copy stays valid while
 * other threads go on appending.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/Listener/KVLumoraServiceProtocol.h"

namespace lumora::test {

// A listener that counts what reaches it; safe to call from any thread.
class RecordingListener : public KVLumoraServiceProtocol {
public:
    void connectionError(const platform::Error& error) override {
        std::lock_guard lock(mutex_);
        errors.push_back(error);
    }
    void onCheckSSLError() override { ++sslErrors; }
    void didRecommendService(const std::string& serviceId) override {
        std::lock_guard lock(mutex_);
        recommended.push_back(serviceId);
    }
    void connectionStatusChange(const std::shared_ptr<platform::Reachability>& reachability) override {
        ++statusChanges;
    }
    void directoryDisableStatusChange(const std::shared_ptr<DirectoryDisableArguments>&) override { ++signOuts; }

    std::vector<platform::Error> errorsSeen() const {
        std::lock_guard lock(mutex_);
        return errors;
    }
    std::vector<std::string> recommendedSeen() const {
        std::lock_guard lock(mutex_);
        return recommended;
    }

    // No lock ties the counters together, so a reader may see one advance before another while
    // dispatches are running.
    std::atomic<int> sslErrors{0};
    std::atomic<int> statusChanges{0};
    std::atomic<int> signOuts{0};

private:
    // Mutable, so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::vector<platform::Error> errors;
    std::vector<std::string> recommended;
};

}  // namespace lumora::test
