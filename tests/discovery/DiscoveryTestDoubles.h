/*
 * Lets a test play the network around FindServices by hand and read what comes out at the other
 * end. The fake browser passes services to its delegate when the test calls find() or remove().
 * Resolving such a service merely counts the start, and the outcome arrives when the test calls
 * answer() or fail(). The recording delegate keeps the reports in order, so that tests can check
 * number, sequence and the "more coming" flag. A browser needs its delegate before it announces or
 * refuses anything.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Discovery/NetService.h"
#include "Platform/Discovery/NetServiceBrowser.h"
#include "Services/Connectivity/FindServices.h"

namespace lumora::test {

// A service whose resolution the test answers by hand.
class FakeNetService : public platform::NetService {
public:
    using platform::NetService::NetService;

    // An empty address list is passed on as it is, which lets a test tell an answer without an
    // address from a failure.
    void answer(const std::string& host, std::vector<std::string> addresses, int port, TxtRecord txt = {}) {
        resolved(host, std::move(addresses), port, std::move(txt));
    }
    void fail(int code) { failed({code, "no answer"}); }

    bool refuseStart = false;
    int starts = 0;
    int cancels = 0;

protected:
    // A refused start is counted too, and the error is written only in that case.
    bool startResolving(platform::NetServiceError& error) override {
        ++starts;
        if (refuseStart) error = {42, "refused"};
        return !refuseStart;
    }
    void cancelResolving() override { ++cancels; }
};

// A browser whose findings the test announces by hand.
class FakeNetServiceBrowser : public platform::NetServiceBrowser {
public:
    void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) override {
        // The refusal reaches the delegate before this call returns, and searching stays false.
        if (refuseSearch) {
            delegate_->netServiceBrowserDidNotSearch(*this, {-1, "no daemon"});
            return;
        }
        searching = true;
        searchedType = type;
        searchedDomain = domain;
    }
    void stop() override {
        searching = false;
        // Counts each call, even when no search is running.
        ++stops;
    }
    bool isSearching() const override { return searching; }

    void find(const std::shared_ptr<platform::NetService>& service) {
        // The flag is fixed at true, yet FindServices reports its last pending printer with false:
        // it goes by its own open resolutions and not by this value.
        delegate_->netServiceBrowserDidFindServiceMoreComing(*this, service, true);
    }
    void remove(const std::shared_ptr<platform::NetService>& service) {
        delegate_->netServiceBrowserDidRemoveServiceMoreComing(*this, service, false);
    }

    bool refuseSearch = false;
    bool searching = false;
    int stops = 0;
    std::string searchedType;
    std::string searchedDomain;
};

// What a FindServices browser handed to its delegate, in order. A failed
// resolution is recorded with an empty name.
class RecordingFindServicesDelegate : public FindServicesDelegate {
public:
    struct Found {
        std::string name;
        bool moreComing;
        // Null for a failed resolution. Otherwise it keeps the service alive for as long as the
        // record exists.
        std::shared_ptr<platform::NetService> service;
    };

    void findServicesDidFindServiceMoreComing(FindServices&,
                                              const std::shared_ptr<platform::NetService>& service,
                                              bool moreComing) override {
        found.push_back({service ? service->name() : std::string(), moreComing, service});
    }
    void findServicesDidLoseService(FindServices&,
                                    const std::shared_ptr<platform::NetService>& service) override {
        lost.push_back(service->name());
    }

    int timesFound(const std::string& name) const {
        return static_cast<int>(
            std::count_if(found.begin(), found.end(), [&](const Found& f) { return f.name == name; }));
    }
    // Gives the first match, or null. The pointer leads into the vector and must not be used after
    // another report has been added.
    const Found* find(const std::string& name) const {
        for (const auto& f : found) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }
    // The Wi-Fi search reports when a callback says nothing is pending.
    bool sawFinalReport() const {
        // Looks at all records and not just the last, so the answer stays true once one report had
        // nothing more to come, a failed resolution included.
        return std::any_of(found.begin(), found.end(), [](const Found& f) { return !f.moreComing; });
    }

    std::vector<Found> found;
    std::vector<std::string> lost;
};

}  // namespace lumora::test
