/*
 * Provides three sources for a request body behind one read contract: a callback, a block of bytes
 * and a file. The factories at the end pick the class and hand it ownership of its source; the
 * reader then pulls pieces until it gets 0. The data and file streams only move forward, so each
 * serves a single pass over the body.
 */
#include "Platform/Net/InputStream.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

class FunctionInputStream final : public InputStream {
public:
    FunctionInputStream(PullFunction pull, std::optional<std::uint64_t> length)
        : pull_(std::move(pull)), length_(length) {}
    std::optional<std::uint64_t> length() const override { return length_; }
    std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t capacity) override {
        return pull_(buffer, capacity);
    }

private:
    PullFunction pull_;
    // Passed on as the caller stated it; the callback has to deliver that many bytes by itself.
    std::optional<std::uint64_t> length_;
};

class DataInputStream final : public InputStream {
public:
    explicit DataInputStream(Data data) : data_(std::move(data)) {}
    std::optional<std::uint64_t> length() const override { return data_.size(); }
    // Ten bytes read with a capacity of 4 give 4, 4, 2 and then 0. offset_ never passes the size,
    // so the subtraction cannot wrap.
    std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t capacity) override {
        std::size_t n = std::min(capacity, data_.size() - offset_);
        // An empty block may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0) std::memcpy(buffer, data_.data() + offset_, n);
        offset_ += n;
        return n;
    }

private:
    Data data_;
    std::size_t offset_ = 0;
};

class FileInputStream final : public InputStream {
public:
    FileInputStream(std::ifstream file, std::uint64_t length) : file_(std::move(file)), length_(length) {}
    std::optional<std::uint64_t> length() const override { return length_; }
    std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t capacity) override {
        file_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(capacity));
        // Reaching the end sets the eof and fail bits but not bad, so a short last piece is still
        // answered through gcount() and the call after it yields 0.
        if (file_.bad()) return std::nullopt;
        return static_cast<std::size_t>(file_.gcount());
    }

private:
    std::ifstream file_;
    // Measured by fromFile() before the file is opened, so the file must keep its size while it is
    // being sent.
    std::uint64_t length_;
};

}  // namespace

std::shared_ptr<InputStream> InputStream::fromFunction(PullFunction pull,
                                                       std::optional<std::uint64_t> length) {
    return std::make_shared<FunctionInputStream>(std::move(pull), length);
}

std::shared_ptr<InputStream> InputStream::fromData(Data data) {
    return std::make_shared<DataInputStream>(std::move(data));
}

std::shared_ptr<InputStream> InputStream::fromFile(const std::filesystem::path& path) {
    // The error_code overload does not throw for a missing file; the failure becomes a null
    // pointer instead.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    return std::make_shared<FileInputStream>(std::move(file), size);
}

}  // namespace platform
