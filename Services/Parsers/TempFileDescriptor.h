#pragma once

#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"

namespace lumora {

// A file element's attributes, held from the element's start until its end,
// when the file's name (the element's text) is known.
class TempFileDescriptor {
public:
    const std::optional<std::string>& Name() const { return name_; }
    void setName(std::optional<std::string> value) { name_ = std::move(value); }
    const std::optional<std::string>& Release() const { return release_; }
    void setRelease(std::optional<std::string> value) { release_ = std::move(value); }
    // Nothing when the element had no "status".
    const std::optional<std::string>& Status() const { return status_; }
    void setStatus(std::optional<std::string> value) { status_ = std::move(value); }
    // Nothing when the element had no "size".
    const std::optional<std::string>& FileSize() const { return fileSize_; }
    void setFileSize(std::optional<std::string> value) { fileSize_ = std::move(value); }
    const std::optional<std::string>& Ranges() const { return ranges_; }
    void setRanges(std::optional<std::string> value) { ranges_ = std::move(value); }
    const std::optional<platform::WallTime>& ReceivedAt() const { return receivedAt_; }
    void setReceivedAt(std::optional<platform::WallTime> value) { receivedAt_ = value; }

private:
    std::optional<std::string> name_;
    std::optional<std::string> release_;
    std::optional<std::string> status_;
    std::optional<std::string> fileSize_;
    std::optional<std::string> ranges_;
    std::optional<platform::WallTime> receivedAt_;
};

}  // namespace lumora
