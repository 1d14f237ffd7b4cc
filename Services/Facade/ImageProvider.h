#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/Clock.h"
#include "Services/Tasks/Directories/ImageProviderProtocol.h"

namespace lumora {

class KVLumoraService;
class LMDirectory;

// The facade's loader and memory cache of directory images (tiles, service
// icons, logos), which the cloud service serves by number. A screen asks on
// the main thread and gets an answer at once: the cached image, or the
// placeholder of the application's resources while a fetch runs on the
// facade's image-sync queue; finishedLoadingImages tells the listeners when
// to ask again. The public directory's images always come from the
// resources. A key whose fetch failed is not fetched again for 60 s.
//
// Threads: getImageDirectory runs on the main thread, the delegate calls on
// the fetch tasks' workers. The cache, its index and the failure times are
// shared between them and read and written under one lock.
class ImageProvider : public ImageProviderProtocol, public std::enable_shared_from_this<ImageProvider> {
public:
    // How long a key waits after a failed load before it is fetched again.
    static constexpr platform::Duration kErrorWait = std::chrono::seconds(60);

    // The facade whose image-sync queue runs the fetches and whose listeners
    // hear of them; it outlives the provider.
    explicit ImageProvider(KVLumoraService& facade);

    // The image of that number for the directory, at once (see the class).
    // Nothing when neither the cache nor the resources have one.
    std::shared_ptr<platform::Image> getImageDirectory(int imageType,
                                                       const std::shared_ptr<LMDirectory>& directory);
    // Drops every cached image of the directory's kind (sign-out).
    void cleanUpDirectoryImages(const std::shared_ptr<LMDirectory>& directory);

    // "enterprise_a1", "ppl_a1", "partner<id>_a1" (by the directory's type,
    // without regard to case); "" for any other type.
    static std::string getImageCacheKeyDirectory(int imageType,
                                                 const std::shared_ptr<LMDirectory>& directory);
    // The placeholder's resource name: "enterprise_" or "ppl_" and the image
    // name; "" for any other type.
    static std::string getImageNameDirectory(int imageType, const std::shared_ptr<LMDirectory>& directory);

    // True while the key's last failure is less than kErrorWait ago; an
    // older failure is forgotten here.
    bool shouldDelayTaskExecution(const std::string& cacheKey);

    void finishedLoadingImageImageTypeDirectory(const platform::Data& image, int imageType,
                                                const std::shared_ptr<LMDirectory>& directory) override;
    void errorLoadingImageDirectory(int imageType, const std::shared_ptr<LMDirectory>& directory) override;

    // For tests and diagnostics.
    std::vector<std::string> cacheIndex() const;
    bool hasCachedImage(const std::string& cacheKey) const;

private:
    bool isFetchQueued(const std::string& cacheKey) const;
    std::shared_ptr<platform::Image> placeholderImage(const std::string& name);
    void startFetch(int imageType, const std::shared_ptr<LMDirectory>& directory,
                    const std::string& cacheKey);
    void recordFailure(const std::string& cacheKey);
    void post(int imageType, const std::shared_ptr<LMDirectory>& directory, bool success) const;

    KVLumoraService& facade_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<platform::Image>> cache_;
    std::vector<std::string> cacheIndex_;
    std::map<std::string, platform::MonoTime> waitOnError_;
    // Resource images by name (a missing one is looked for again).
    std::map<std::string, std::shared_ptr<platform::Image>> placeholders_;
};

}  // namespace lumora
