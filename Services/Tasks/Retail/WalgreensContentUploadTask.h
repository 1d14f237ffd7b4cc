#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Retail/RetailOrderComponent.h"
#include "Services/Tasks/Jobs/ContentUploadTask.h"

namespace platform {
class RunLoop;
}

namespace lumora {

// Hands one image of a retail photo order to the retailer's order component
// and waits, turning its thread's run loop, until the component says the
// image arrived or failed, or until it stays silent for 61 one-second turns.
// The executor runs no request for it.
//
// The component calls back on a thread of its own. Those callbacks never
// touch the file record or the data context: they post the news to this
// task's run loop, and the task applies it on its own thread while it
// waits. News arriving after the task has finished is dropped.
class WalgreensContentUploadTask : public ContentUploadTask, public platform::RetailOrderDelegate {
public:
    // Seconds of silence the upload may take (progress restarts them).
    static constexpr int kInactivityLimit = 60;

    HookResult onMain() override;

    // The print task's component, handed over as its task value "sdk".
    const std::shared_ptr<platform::RetailOrderComponent>& sdk() const { return sdk_; }
    void setSdk(std::shared_ptr<platform::RetailOrderComponent> sdk) { sdk_ = std::move(sdk); }

    // The upload has ended (success, failure or silence).
    bool isFinished() const { return isFinished_.load(); }
    // Seconds of silence left.
    int timeOut() const { return timeOut_.load(); }

    // Callbacks of the component (any thread).
    void retailOrderUploadProgress(double fraction) override;
    void retailOrderImageUploadSucceeded() override;
    void retailOrderImageUploadFailed(const platform::Error& error) override;

private:
    // On the task's thread.
    void progressReported(double fraction);
    void uploadSucceeded();
    void uploadFailed();
    // Runs `news` on the task's thread at its loop's next turn, unless the
    // task has finished or gone by then.
    void deliver(std::function<void(WalgreensContentUploadTask&)> news);

    std::shared_ptr<platform::RetailOrderComponent> sdk_;
    std::atomic<bool> isFinished_{false};
    std::atomic<int> timeOut_{kInactivityLimit};
    // The loop of the thread running onMain, and this task as the loop's
    // calls reach it; set before the component can call back.
    std::mutex deliveryMutex_;
    std::shared_ptr<platform::RunLoop> loop_;
    std::weak_ptr<WalgreensContentUploadTask> self_;
};

}  // namespace lumora
