/*
 * Answers image requests from memory and fills that memory through fetch tasks. A request that
 * misses the cache may queue a task, which carries the cache key and this object as its delegate;
 * the task's result comes back through the two delegate methods, which update the cache or the
 * failure times and then notify the facade's listeners. Cache key and placeholder name are both
 * derived from the directory's type and the image number, and the key ties cache, queue check and
 * failure times together.
 */
#include "Services/Facade/ImageProvider.h"

#include <algorithm>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Directories/PPLDirectoryImagesFetchTask.h"

namespace lumora {
namespace {

// The image number whose key tells a directory's key prefix.
constexpr int kPrefixProbeImage = 48;

// Changes only the bytes A to Z, whatever the locale, so the bytes of non-ASCII UTF-8 characters
// stay as they are.
std::string asciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

}  // namespace

ImageProvider::ImageProvider(KVLumoraService& facade) : facade_(facade) {}

// Enterprise and public keys hold no directory id, so directories of the same type share their
// images. A partner's id is part of the key and keeps partners apart: type "Partner" with id "X7"
// and image name "a1" gives "partnerx7_a1".
std::string ImageProvider::getImageCacheKeyDirectory(int imageType,
                                                     const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) {
        return {};
    }
    const auto type = directory->Type();
    const std::string name = PPLConfigurationConstants::GetPPLImageName(imageType);
    if (equalsIgnoringCase(type, "ENTERPRISE") || equalsIgnoringCase(type, "PPL")) {
        return asciiLower(*type) + "_" + name;
    }
    if (equalsIgnoringCase(type, "PARTNER")) {
        return asciiLower(*type) + asciiLower(directory->DirectoryId().value_or("")) + "_" + name;
    }
    return {};
}

std::string ImageProvider::getImageNameDirectory(int imageType,
                                                 const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) {
        return {};
    }
    const auto type = directory->Type();
    const std::string name = PPLConfigurationConstants::GetPPLImageName(imageType);
    if (equalsIgnoringCase(type, "ENTERPRISE")) {
        return "enterprise_" + name;
    }
    // Partners have no placeholders of their own and borrow the public ones.
    if (equalsIgnoringCase(type, "PPL") || equalsIgnoringCase(type, "PARTNER")) {
        return "ppl_" + name;
    }
    return {};
}

std::shared_ptr<platform::Image> ImageProvider::getImageDirectory(
    int imageType, const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) {
        return nullptr;
    }
    // Answered before a key is built, because the Wi-Fi type has none.
    if (directory->isWIFI()) {
        return platform::Image::emptyImage();
    }
    const std::string key = getImageCacheKeyDirectory(imageType, directory);
    {
        // The lock covers the lookup alone. mutex_ is not recursive, and shouldDelayTaskExecution
        // and placeholderImage below take it again, so holding it longer would deadlock.
        std::lock_guard lock(mutex_);
        if (auto cached = cache_.find(key); cached != cache_.end()) {
            return cached->second;
        }
    }
    // The public directory's images ship with the application.
    if (!isFetchQueued(key) && !shouldDelayTaskExecution(key) &&
        !equalsIgnoringCase(directory->Type(), "PPL")) {
        startFetch(imageType, directory, key);
    }
    return placeholderImage(getImageNameDirectory(imageType, directory));
}

std::shared_ptr<platform::Image> ImageProvider::placeholderImage(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    // Screens ask on every redraw: a resource is read and decoded once.
    std::lock_guard lock(mutex_);
    // For a new name this inserts a null entry, which the next line fills. The reference stays
    // valid because the lock is held throughout, also while the resource loads.
    auto& image = placeholders_[name];
    if (!image) {
        image = platform::Image::imageNamed(name);
    }
    return image;
}

bool ImageProvider::isFetchQueued(const std::string& cacheKey) const {
    for (const auto& operation : facade_.imageSyncQueue().operations()) {
        // Operations that are not executors of an image fetch give a null task here and are passed
        // over.
        const auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
        const auto task = executor ? executor->taskAs<PPLDirectoryImagesFetchTask>() : nullptr;
        if (task && equalsIgnoringCase(task->cacheKey(), cacheKey)) {
            return true;
        }
    }
    return false;
}

void ImageProvider::startFetch(int imageType, const std::shared_ptr<LMDirectory>& directory,
                               const std::string& cacheKey) {
    auto executor = Task::taskExecutorForThisTask<PPLDirectoryImagesFetchTask>();
    auto task = executor->taskAs<PPLDirectoryImagesFetchTask>();
    // The task is filled in completely before it joins the queue, since a worker may start it at
    // once. The key is stored with it so that isFetchQueued can recognise the fetch.
    task->setDirectory(directory);
    task->setImageType(imageType);
    task->setCacheKey(cacheKey);
    // shared_from_this needs a provider owned by a shared_ptr, as the facade creates it; on any
    // other it throws.
    task->setDelegate(shared_from_this());
    facade_.imageSyncQueue().addOperation(executor);
}

bool ImageProvider::shouldDelayTaskExecution(const std::string& cacheKey) {
    std::lock_guard lock(mutex_);
    const auto failed = waitOnError_.find(cacheKey);
    if (failed == waitOnError_.end()) {
        return false;
    }
    // With the wait of 60 s, a failure at 100 s still blocks a request at 159 s. At 160 s the
    // difference is no longer below the limit, so the entry goes and the fetch may run.
    if (platform::Runtime::now() - failed->second < kErrorWait) {
        return true;
    }
    waitOnError_.erase(failed);
    return false;
}

void ImageProvider::finishedLoadingImageImageTypeDirectory(const platform::Data& image, int imageType,
                                                           const std::shared_ptr<LMDirectory>& directory) {
    if (image.empty()) {
        post(imageType, directory, false);
        return;
    }
    // The key is worked out again from the directory, so the directory's type and id must still be
    // those of the request for the image to be found under the key asked for.
    const std::string key = getImageCacheKeyDirectory(imageType, directory);
    auto decoded = platform::Image::imageWithData(image, platform::Image::mainScreenScale());
    if (!decoded || key.empty()) {
        recordFailure(key);
        post(imageType, directory, false);
        return;
    }
    {
        // The cache and its index change under one lock, so no reader sees a key in one and not in
        // the other.
        std::lock_guard lock(mutex_);
        cacheIndex_.push_back(key);
        cache_[key] = std::move(decoded);
    }
    // Sent after the lock is released, because a listener that reacts by asking for the image
    // needs the same lock.
    post(imageType, directory, true);
}

void ImageProvider::errorLoadingImageDirectory(int imageType, const std::shared_ptr<LMDirectory>& directory) {
    // The failure is noted before the listeners hear of it, so one that asks again at once meets
    // the wait and starts no new fetch.
    recordFailure(getImageCacheKeyDirectory(imageType, directory));
    post(imageType, directory, false);
}

void ImageProvider::cleanUpDirectoryImages(const std::shared_ptr<LMDirectory>& directory) {
    const std::string probe = getImageCacheKeyDirectory(kPrefixProbeImage, directory);
    if (probe.empty()) {
        return;
    }
    // Cuts the key at its first underscore: "enterprise_a1" gives "enterprise", which matches the
    // enterprise images of every number.
    const std::string prefix = probe.substr(0, probe.find('_'));
    std::lock_guard lock(mutex_);
    // The keys are collected as copies first, because erasing from cacheIndex_ inside the loop
    // over it would invalidate the iteration. A key loaded twice is listed twice; its second
    // removal finds nothing and does no harm.
    std::vector<std::string> doomed;
    for (const auto& key : cacheIndex_) {
        if (key.find(prefix) != std::string::npos) {
            doomed.push_back(key);
        }
    }
    for (const auto& key : doomed) {
        cache_.erase(key);
        cacheIndex_.erase(std::remove(cacheIndex_.begin(), cacheIndex_.end(), key), cacheIndex_.end());
    }
}

std::vector<std::string> ImageProvider::cacheIndex() const {
    std::lock_guard lock(mutex_);
    return cacheIndex_;
}

bool ImageProvider::hasCachedImage(const std::string& cacheKey) const {
    std::lock_guard lock(mutex_);
    return cache_.count(cacheKey) != 0;
}

void ImageProvider::recordFailure(const std::string& cacheKey) {
    std::lock_guard lock(mutex_);
    waitOnError_[cacheKey] = platform::Runtime::now();
}

void ImageProvider::post(int imageType, const std::shared_ptr<LMDirectory>& directory, bool success) const {
    LoadedImageInfo info;
    info.imageType = imageType;
    info.directory = directory;
    info.success = success;
    facade_.executeDelegate(&KVLumoraServiceProtocol::finishedLoadingImages, info);
}

}  // namespace lumora
