#pragma once

#include <cstdint>
#include <optional>

namespace lumora {

// The directory image that stands for a job's release method, as the job
// list's row and the job page both ask the image provider for it. The
// server's ReleaseTypeId is any 64-bit number: only the methods the
// application knows have an image; any other id has none.
class ReleaseIcons {
public:
    ReleaseIcons() = delete;

    // The image type of the method, or nothing for an id it does not know.
    static std::optional<int> imageTypeFor(std::optional<std::int64_t> releaseTypeId);
};

}  // namespace lumora
