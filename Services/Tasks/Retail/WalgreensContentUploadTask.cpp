#include "Services/Tasks/Retail/WalgreensContentUploadTask.h"

#include <fstream>
#include <iterator>

#include "Platform/Runtime/RunLoop.h"
#include "Services/DataModel/FileInfo.h"

namespace lumora {
namespace {

// The whole local copy; nothing when it cannot be read.
std::optional<platform::Data> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

HookResult WalgreensContentUploadTask::onMain() {
    if (file_) file_->setProgress(std::nullopt);
    if (progressSink_) progressSink_(std::nullopt);
    const auto url = file_ ? file_->Url() : std::nullopt;
    if (url && !url->empty()) filePath_ = std::filesystem::path(*url);
    // Without a local copy (or a component) there is nothing to hand over:
    // the attempt fails before the component is reached.
    std::optional<platform::Data> bytes;
    if (filePath_ && sdk_) bytes = readWholeFile(*filePath_);
    if (!bytes) {
        executor()->cancelTaskWithError(false);
        isFinished_ = true;
        return HookResult::Done;
    }

    {
        std::lock_guard lock(deliveryMutex_);
        loop_ = platform::RunLoop::currentPtr();
        self_ = std::dynamic_pointer_cast<WalgreensContentUploadTask>(executor()->task());
    }
    // The answer is not needed; asking keeps the component's session warm.
    (void)sdk_->authenticationStatus();
    sdk_->setDelegate(std::weak_ptr<platform::RetailOrderDelegate>(self_.lock()));
    timeOut_ = kInactivityLimit;
    sdk_->uploadImageData(std::move(*bytes));

    auto& loop = platform::RunLoop::current();
    while (!isFinished_) {
        // A one-second turn, cut short only by the end of the upload.
        loop.runUntil([this] { return isFinished_.load(); }, platform::seconds(1.0));
        if (isFinished_) break;
        if (timeOut_.fetch_sub(1) <= 0) {
            // Silent for too long: the attempt fails.
            isFinished_ = true;
            cancel();
        }
    }
    return HookResult::Done;
}

void WalgreensContentUploadTask::deliver(std::function<void(WalgreensContentUploadTask&)> news) {
    std::shared_ptr<platform::RunLoop> loop;
    std::weak_ptr<WalgreensContentUploadTask> self;
    {
        std::lock_guard lock(deliveryMutex_);
        loop = loop_;
        self = self_;
    }
    if (!loop || isFinished_) return;
    loop->post([self, news = std::move(news)] {
        auto task = self.lock();
        if (!task || task->isFinished_) return;
        news(*task);
    });
}

void WalgreensContentUploadTask::retailOrderUploadProgress(double fraction) {
    deliver([fraction](WalgreensContentUploadTask& t) { t.progressReported(fraction); });
}

void WalgreensContentUploadTask::retailOrderImageUploadSucceeded() {
    deliver([](WalgreensContentUploadTask& t) { t.uploadSucceeded(); });
}

void WalgreensContentUploadTask::retailOrderImageUploadFailed(const platform::Error&) {
    deliver([](WalgreensContentUploadTask& t) { t.uploadFailed(); });
}

void WalgreensContentUploadTask::progressReported(double fraction) {
    // Values outside 0-1 are noise: they neither count as progress nor
    // keep the upload alive.
    if (!(fraction >= 0.0 && fraction <= 1.0)) return;
    timeOut_ = kInactivityLimit;
    updateUploadData(static_cast<int>(fraction * 100.0));
}

void WalgreensContentUploadTask::uploadSucceeded() {
    if (file_) file_->setProgress(100);
    if (progressSink_) progressSink_(100);
    // The upload has ended either way: a failed save is only logged.
    if (auto context = this->context()) context->saveOrLog("the progress of an uploaded retail image");
    isFinished_ = true;
}

void WalgreensContentUploadTask::uploadFailed() {
    isFinished_ = true;
    cancel();
}

}  // namespace lumora
