#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Net/InputStream.h"

namespace lumora {

// The body of one file upload: a multipart head, the file's bytes read from
// disk in chunks while the request is sent, and the closing tail. The file
// is never held in memory whole.
class MultipartUploadBody {
public:
    // Bytes read from the file per step.
    static constexpr std::size_t kChunkSize = 32768;

    MultipartUploadBody(std::string boundary, const std::string& fileName);

    // A form-data parameter value as RFC 7578 asks: double quote, CR and LF
    // percent-encoded, so that no name can end the value, add a header line
    // or start a part of its own; "%" and backslash too, so that the value
    // percent-decodes back to the name and no reader of quoted strings takes
    // a trailing backslash as escaping the closing quote.
    static std::string escapedParameterValue(std::string_view value);

    const std::string& head() const { return head_; }
    const std::string& tail() const { return tail_; }
    // Head, file and tail, in bytes.
    std::uint64_t contentLength(std::uint64_t fileSize) const {
        return head_.size() + fileSize + tail_.size();
    }

    // A stream of head, exactly `fileSize` bytes of the file, and tail.
    // Nothing when the file cannot be opened. A file that turns out shorter
    // than announced, or fails to read, fails the stream (the exchange then
    // fails instead of sending a body of the wrong length).
    std::shared_ptr<platform::InputStream> openStream(const std::filesystem::path& file,
                                                      std::uint64_t fileSize) const;

private:
    std::string head_;
    std::string tail_;
};

}  // namespace lumora
