#pragma once

#include <memory>

#include "Platform/Foundation/Data.h"

namespace lumora {

class LMDirectory;

// The receiver of a directory-image fetch. Called on the fetch task's worker
// thread; the directory is the fetch task's own object.
class ImageProviderProtocol {
public:
    virtual ~ImageProviderProtocol() = default;

    // The reply body of a fetch answered with HTTP 200 (possibly empty).
    virtual void finishedLoadingImageImageTypeDirectory(const platform::Data& image, int imageType,
                                                        const std::shared_ptr<LMDirectory>& directory) = 0;
    // A fetch answered with any other HTTP status.
    virtual void errorLoadingImageDirectory(int imageType, const std::shared_ptr<LMDirectory>& directory) = 0;
};

}  // namespace lumora
