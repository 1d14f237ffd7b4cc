#pragma once

#include <memory>
#include <string>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class ImageProviderProtocol;

// Fetches one directory image by number. The reply body is the image itself,
// so nothing is parsed or saved: the task hands the bytes (or the failure) to
// its delegate and cancels itself without error.
class PPLDirectoryImagesFetchTask : public Task {
public:
    int imageType() const { return imageType_; }
    void setImageType(int imageType) { imageType_ = imageType; }
    // Set before the task is queued and not changed afterwards, so other
    // threads may read it while the task is queued or running.
    const std::string& cacheKey() const { return cacheKey_; }
    void setCacheKey(std::string key) { cacheKey_ = std::move(key); }
    // Held until the task finishes.
    const std::shared_ptr<ImageProviderProtocol>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ImageProviderProtocol> delegate) { delegate_ = std::move(delegate); }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    HookResult onAfterHttpRequestData(int statusCode, const platform::Data& data) override;
    HookResult onFinishingTask() override;

private:
    int imageType_ = 0;
    std::string cacheKey_;
    std::shared_ptr<ImageProviderProtocol> delegate_;
};

}  // namespace lumora
