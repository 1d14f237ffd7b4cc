#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Data.h"

namespace platform {

// A request body that is read piece by piece while it is sent, so that a
// large upload never has to be held in memory. Read on the thread of the
// exchange only.
class InputStream {
public:
    virtual ~InputStream() = default;

    // The total number of bytes when known in advance (sent as
    // Content-Length); nothing for a stream of unknown length (sent chunked).
    virtual std::optional<std::uint64_t> length() const = 0;
    // Copies up to `capacity` bytes into `buffer`. Answers the number copied,
    // 0 at the end of the stream, or nothing when the stream failed (the
    // exchange then fails).
    virtual std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t capacity) = 0;

    // A stream pulling its bytes from a callback with the same contract as read().
    using PullFunction = std::function<std::optional<std::size_t>(std::uint8_t*, std::size_t)>;
    static std::shared_ptr<InputStream> fromFunction(PullFunction pull,
                                                     std::optional<std::uint64_t> length = std::nullopt);
    static std::shared_ptr<InputStream> fromData(Data data);
    // Nothing when the file cannot be opened.
    static std::shared_ptr<InputStream> fromFile(const std::filesystem::path& path);
};

}  // namespace platform
