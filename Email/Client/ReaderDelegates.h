#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Email/Client/EmailClientDelegates.h"

namespace lumora {

// The two delegates and the cancellation flag both readers keep. A screen
// may drop its delegates from the main thread while an operation reports on
// its own thread, so the references are swapped under a lock and each
// report works on its own copy.
class ReaderDelegates {
public:
    void setDelegate(std::shared_ptr<EmailClientInboxDelegate> d) {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(d);
    }
    std::shared_ptr<EmailClientInboxDelegate> delegate() const {
        std::lock_guard lock(mutex_);
        return delegate_;
    }
    void setDelegateProgress(std::shared_ptr<EmailClientMessageDelegate> d) {
        std::lock_guard lock(mutex_);
        delegateProgress_ = std::move(d);
    }
    std::shared_ptr<EmailClientMessageDelegate> delegateProgress() const {
        std::lock_guard lock(mutex_);
        return delegateProgress_;
    }

    std::atomic<bool> isCancelled{false};

    // The thinning of percentage reports: a change of less than 2 points
    // from `last` is not reported; `last` is shared by every reader of one
    // protocol, as one download runs at a time.
    void reportPercent(int percent, std::atomic<int>& last) {
        const int previous = last.load();
        if (percent - previous >= -1 && percent - previous <= 1) return;
        if (auto d = delegateProgress(); d && !isCancelled.load()) d->percentUpdate(percent);
        last.store(percent);
    }

    void reportConnected(const std::string& event, const std::string& description) {
        if (event != "Remote host connection complete." || description.empty()) return;
        if (auto d = delegate(); d && !isCancelled.load()) d->connectionSuccessfull();
    }

    void reportConnectionError(const std::string& text) {
        if (auto d = delegate(); d && !isCancelled.load()) d->connectionError(text);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<EmailClientInboxDelegate> delegate_;
    std::shared_ptr<EmailClientMessageDelegate> delegateProgress_;
};

}  // namespace lumora
