/*
 * Records listener callbacks so that a test can check them afterwards from another thread. Each
 * callback passes its argument to keep(), which appends it to the matching list in Kept under the
 * mutex; the accessors go through copy() or size(), which take the same mutex. The status helpers
 * work on such copies and so hold no lock while they walk them. Order is kept within one list, but
 * nothing records how entries of different lists were interleaved.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "Services/Listener/DirectoryFetchDelegateArguments.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Listener/JobSettingsDelegateArguments.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Listener/ServiceFetchDelegateArguments.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"

namespace lumora::test {

// The tests' listener: keeps everything every notification brings, in the
// order it arrived, and hands out copies. Notifications come from the
// posting threads, so everything is kept under one lock.
class RecordingListener : public KVLumoraServiceProtocol {
public:
    // Copying such a list copies the pointers, not the payloads, so a test sees the same objects
    // the notification carried and any later change to them.
    template <class Payload>
    using Payloads = std::vector<std::shared_ptr<Payload>>;

    void serviceFetchStatusChange(const std::shared_ptr<ServiceFetchDelegateArguments>& a) override {
        keep(&Kept::serviceFetches, a);
    }
    void serviceSearchStatusChange(const std::shared_ptr<ServiceSearchDelegateArguments>& a) override {
        keep(&Kept::searches, a);
    }
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& a) override {
        keep(&Kept::printJobs, a);
    }
    void connectionError(const platform::Error& error) override { keep(&Kept::errors, error); }
    void connectionTimeout(const platform::Error& error) override { keep(&Kept::timeouts, error); }
    void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& a) override {
        keep(&Kept::syncs, a);
    }
    void directoryFetchStatusChange(const std::shared_ptr<DirectoryFetchDelegateArguments>& a) override {
        keep(&Kept::directoryFetches, a);
    }
    void showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) override {
        keep(&Kept::notices, header);
    }
    void directoryAuthenticationStatusChange(
        const std::shared_ptr<AuthorizationDelegateArguments>& a) override {
        keep(&Kept::authorizations, a);
    }
    void directoryDisableStatusChange(const std::shared_ptr<DirectoryDisableArguments>& a) override {
        keep(&Kept::disables, a);
    }
    // The stored pointer keeps the monitor alive until clear() or the end of the recorder, though
    // tests are only offered the number of changes.
    void connectionStatusChange(const std::shared_ptr<platform::Reachability>& monitor) override {
        keep(&Kept::connectionChanges, monitor);
    }
    void finishedLoadingImages(const LoadedImageInfo& image) override { keep(&Kept::images, image); }
    void didRecommendService(const std::string& serviceId) override { keep(&Kept::recommended, serviceId); }
    void onCheckSSLComplete(const std::shared_ptr<HostSecurity>& row) override {
        keep(&Kept::probesCompleted, row);
    }
    // This callback brings no data, so a placeholder value is stored and only the length of the
    // list matters.
    void onCheckSSLError() override { keep(&Kept::probeErrors, true); }
    void jobSettingsRequestStatusChange(const std::shared_ptr<JobSettingsDelegateArguments>& a) override {
        keep(&Kept::jobSettings, a);
    }

    // What arrived, in order.
    Payloads<ServiceFetchDelegateArguments> serviceFetches() const { return copy(&Kept::serviceFetches); }
    Payloads<ServiceSearchDelegateArguments> searches() const { return copy(&Kept::searches); }
    Payloads<PrintJobDelegateArguments> printJobs() const { return copy(&Kept::printJobs); }
    std::vector<platform::Error> errors() const { return copy(&Kept::errors); }
    std::vector<platform::Error> timeouts() const { return copy(&Kept::timeouts); }
    Payloads<DirectorySyncDelegateArguments> syncs() const { return copy(&Kept::syncs); }
    Payloads<DirectoryFetchDelegateArguments> directoryFetches() const {
        return copy(&Kept::directoryFetches);
    }
    std::vector<std::shared_ptr<PPLResponseHeader>> notices() const { return copy(&Kept::notices); }
    Payloads<AuthorizationDelegateArguments> authorizations() const { return copy(&Kept::authorizations); }
    Payloads<DirectoryDisableArguments> disables() const { return copy(&Kept::disables); }
    // Answers a count, not the monitors themselves.
    int connectionStatusChanges() const { return size(&Kept::connectionChanges); }
    std::vector<LoadedImageInfo> images() const { return copy(&Kept::images); }
    std::vector<std::string> recommended() const { return copy(&Kept::recommended); }
    std::vector<std::shared_ptr<HostSecurity>> probesCompleted() const {
        return copy(&Kept::probesCompleted);
    }
    int probeErrors() const { return size(&Kept::probeErrors); }
    Payloads<JobSettingsDelegateArguments> jobSettings() const { return copy(&Kept::jobSettings); }

    // The statuses of what arrived, in order.
    template <class Payload>
    static auto statusesOf(const Payloads<Payload>& payloads) {
        // The element type follows from what status() returns, so one helper serves payloads with
        // different status enums. The expression inside decltype is never evaluated, which makes
        // an empty list fine; it simply gives an empty result.
        std::vector<decltype(payloads.front()->status())> out;
        // Every payload must be non-null here, because it is dereferenced without a check. The
        // callbacks store whatever pointer they are given.
        for (const auto& payload : payloads) out.push_back(payload->status());
        return out;
    }
    // The accessor locks, copies and unlocks before the statuses are picked out. Two such calls in
    // a row are two separate snapshots, and a notification may arrive between them.
    std::vector<PPLAuthorizationStatus> authorizationStatuses() const { return statusesOf(authorizations()); }
    std::vector<DirectorySyncStatus> syncStatuses() const { return statusesOf(syncs()); }
    std::vector<ServiceSearchStatus> searchStatuses() const { return statusesOf(searches()); }
    // These four by their wire numbers, as the tests' tables list them.
    template <class Payload>
    static std::vector<std::int32_t> numbersOf(const Payloads<Payload>& payloads) {
        std::vector<std::int32_t> out;
        // The cast keeps the enum's numeric value, so a test can compare against a plain list of
        // integers.
        for (const auto& payload : payloads) out.push_back(static_cast<std::int32_t>(payload->status()));
        return out;
    }
    std::vector<std::int32_t> directoryFetchStatuses() const { return numbersOf(directoryFetches()); }
    std::vector<std::int32_t> disableStatuses() const { return numbersOf(disables()); }
    std::vector<std::int32_t> serviceFetchStatuses() const { return numbersOf(serviceFetches()); }
    std::vector<std::int32_t> jobSettingsStatuses() const { return numbersOf(jobSettings()); }

    // The print steps other than the progress figures, and the progress
    // figures alone.
    std::vector<PrintJobNotificationStatus> printSteps() const {
        std::vector<PrintJobNotificationStatus> out;
        for (const auto& a : printJobs()) {
            // Progress reports can come in any number, so leaving them out gives a sequence a test
            // can compare exactly. Steps A, UploadProgress, UploadProgress, B come out as A, B.
            if (a->status() != PrintJobNotificationStatus::UploadProgress) out.push_back(a->status());
        }
        return out;
    }
    Payloads<PrintJobDelegateArguments> printProgress() const {
        Payloads<PrintJobDelegateArguments> out;
        for (const auto& a : printJobs()) {
            // The complement of printSteps(): together they cover every print notification in a
            // given snapshot. Whole payloads are returned, since the status alone would be the
            // same for each entry.
            if (a->status() == PrintJobNotificationStatus::UploadProgress) out.push_back(a);
        }
        return out;
    }

    // Forgets everything heard so far.
    void clear() {
        // A notification that gets the lock after this one is kept, so a test that wants a clean
        // start must first let earlier work finish posting. Lists already handed out are copies
        // and stay as they were.
        std::lock_guard lock(mutex_);
        kept_ = Kept{};
    }

private:
    // Everything kept, in one value so that clear() cannot miss a list.
    struct Kept {
        // A new kind of notification needs a list here, a callback that calls keep() on it and an
        // accessor; clear() then covers it without a change.
        Payloads<ServiceFetchDelegateArguments> serviceFetches;
        Payloads<ServiceSearchDelegateArguments> searches;
        Payloads<PrintJobDelegateArguments> printJobs;
        std::vector<platform::Error> errors;
        std::vector<platform::Error> timeouts;
        Payloads<DirectorySyncDelegateArguments> syncs;
        Payloads<DirectoryFetchDelegateArguments> directoryFetches;
        std::vector<std::shared_ptr<PPLResponseHeader>> notices;
        Payloads<AuthorizationDelegateArguments> authorizations;
        Payloads<DirectoryDisableArguments> disables;
        std::vector<std::shared_ptr<platform::Reachability>> connectionChanges;
        std::vector<LoadedImageInfo> images;
        std::vector<std::string> recommended;
        std::vector<std::shared_ptr<HostSecurity>> probesCompleted;
        // One entry per call, used purely as a counter.
        std::vector<bool> probeErrors;
        Payloads<JobSettingsDelegateArguments> jobSettings;
    };
    // Takes a pointer to a member of Kept, so one function serves all the lists. T is deduced from
    // both the list and the value, so passing a value of another type fails to compile instead of
    // being converted. The value is taken by copy and then moved in, which makes that copy before
    // the lock is held.
    template <class T>
    void keep(std::vector<T> Kept::*list, T value) {
        std::lock_guard lock(mutex_);
        (kept_.*list).push_back(std::move(value));
    }
    // Returns by value on purpose: the copy is made while the lock is held, and a reference would
    // let the caller read the vector while a posting thread grows it.
    template <class T>
    std::vector<T> copy(std::vector<T> Kept::*list) const {
        std::lock_guard lock(mutex_);
        return kept_.*list;
    }
    // Counts without copying the elements.
    template <class T>
    int size(std::vector<T> Kept::*list) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>((kept_.*list).size());
    }

    // Mutable so that the const accessors can lock it. It is not recursive, so code that holds it
    // must not call keep(), copy(), size() or clear().
    mutable std::mutex mutex_;
    // Read and written only with mutex_ held.
    Kept kept_;
};

}  // namespace lumora::test
