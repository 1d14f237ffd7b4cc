/*
 * Produces the bytes of a one-file multipart upload: the constructor builds the head and tail
 * texts, and openStream joins them with an open descriptor in a stream that gives everything out
 * in order. The stream moves from Head to File to Tail to Closed, with Stopped as the dead end
 * after a failed file read. Its length rests on the size the caller announces, not on what the
 * disk holds.
 */
#include "Services/Tasks/Jobs/MultipartUploadBody.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumora {
namespace {

// Head, file, tail, in that order; any failure stops for good.
class UploadBodyStream : public platform::InputStream {
public:
    UploadBodyStream(int fd, std::string head, std::string tail, std::uint64_t fileSize)
        : fd_(fd), head_(std::move(head)), tail_(std::move(tail)), fileSize_(fileSize) {}
    // The stream owns the descriptor, so one dropped halfway through still closes it.
    ~UploadBodyStream() override { closeFile(); }

    std::optional<std::uint64_t> length() const override { return head_.size() + fileSize_ + tail_.size(); }

    // Fills the buffer across part borders, so one call may carry the end of the head and the
    // start of the file. With room in the buffer, a count of zero means the end and no value means
    // failure.
    std::optional<std::size_t> read(std::uint8_t* buffer, std::size_t capacity) override {
        if (state_ == State::Stopped) return std::nullopt;
        std::size_t written = 0;
        while (written < capacity && state_ != State::Closed) {
            switch (state_) {
                case State::Head:
                    written += copyText(head_, buffer + written, capacity - written, State::File);
                    break;
                case State::File: {
                    const auto got = readFile(buffer + written, capacity - written);
                    if (!got) {
                        stop();
                        // Bytes copied earlier in this call are given up too, as the caller gets
                        // no count for them.
                        return std::nullopt;
                    }
                    written += *got;
                    break;
                }
                case State::Tail:
                    written += copyText(tail_, buffer + written, capacity - written, State::Closed);
                    break;
                case State::Closed:
                case State::Stopped:
                    break;
            }
        }
        return written;
    }

private:
    enum class State { Head, File, Tail, Closed, Stopped };

    std::size_t copyText(const std::string& text, std::uint8_t* out, std::size_t room, State next) {
        // Head and tail share offset_, so it goes back to zero when a text is used up. For a head
        // of 150 bytes and room for 100, the first call copies 100 and the next 50, and only then
        // does the state change.
        const std::size_t count = std::min(room, text.size() - offset_);
        std::memcpy(out, text.data() + offset_, count);
        offset_ += count;
        if (offset_ == text.size()) {
            offset_ = 0;
            state_ = next;
        }
        return count;
    }

    std::optional<std::size_t> readFile(std::uint8_t* out, std::size_t room) {
        const std::uint64_t left = fileSize_ - fileSent_;
        // An empty file comes here at once. Bytes beyond the announced size, in a file that has
        // grown, are not read.
        if (left == 0) {
            closeFile();
            state_ = State::Tail;
            return std::size_t{0};
        }
        // The smallest limit wins: with 40000 bytes left and ample room, a full first read takes
        // 32768 and the next asks for 7232.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>({left, room, MultipartUploadBody::kChunkSize}));
        ssize_t got = 0;
        do {
            // A signal can interrupt the call before a byte arrives; that is tried again and not
            // taken for a read error.
            got = ::read(fd_, out, want);
        } while (got < 0 && errno == EINTR);
        // A read error, or a file shorter than announced: the body would no
        // longer match its Content-Length.
        if (got <= 0) return std::nullopt;
        fileSent_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }

    void stop() {
        closeFile();
        state_ = State::Stopped;
    }

    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        // The -1 turns the destructor's later call into a no-op, so a descriptor number reused
        // elsewhere is not closed by mistake.
        fd_ = -1;
    }

    int fd_;
    std::string head_;
    std::string tail_;
    std::uint64_t fileSize_;
    std::uint64_t fileSent_ = 0;
    std::size_t offset_ = 0;
    State state_ = State::Head;
};

}  // namespace

MultipartUploadBody::MultipartUploadBody(std::string boundary, const std::string& fileName) {
    const std::string name = escapedParameterValue(fileName);
    // The empty line at the end closes the part's headers; the file's bytes follow directly.
    head_ = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
            name + "\"\r\n" + "Content-Type: application/octet-stream\r\n" +
            "Content-Transfer-Encoding: binary\r\n" + "\r\n";
    // The leading line break belongs to the delimiter and not to the file, and the two hyphens
    // after the boundary mark the end of the last part.
    tail_ = "\r\n--" + boundary + "--\r\n";
}

std::string MultipartUploadBody::escapedParameterValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // The name a"b%.pdf, for instance, comes out as a%22b%25.pdf.
    for (const char c : value) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            // The escape character itself, so that the value decodes back to
            // the name; and a backslash, which a reader taking the value as
            // an HTTP quoted string would read as escaping the closing quote.
            case '%':
                out += "%25";
                break;
            case '\\':
                out += "%5C";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::shared_ptr<platform::InputStream> MultipartUploadBody::openStream(const std::filesystem::path& file,
                                                                       std::uint64_t fileSize) const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The stream takes its own copies of both texts, so it may outlive this object.
    return std::make_shared<UploadBodyStream>(fd, head_, tail_, fileSize);
}

}  // namespace lumora
