/*
 * Parses one mail message with GMime and reads its parts by number. The setters keep their input
 * for later; decode() counts multipart words, puts any separate header text in front of the body
 * as one stream, parses it and fills State's part list. The part readers look up that list through
 * State::part(), and those that need content run it through writeDecodedContent() into a counting,
 * memory or file stream. Contents stay in the input stream, so a message file is read again along
 * with its parts. decoderForPart() gives a nested multipart its own decoder over the same parsed
 * objects.
 */
#include "Platform/Mail/MimeDecoder.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

#include "Platform/Mail/MailSession.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeEncodedWords.h"
#include "Platform/Mail/MimeParameters.h"

namespace platform {

namespace {

// Each constructor comes through here; call_once makes decoders built at the same time on other
// threads wait until g_mime_init() has finished.
void initialiseGMimeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject reference owned by C++ code.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
// takeRef() adopts a reference the caller already owns, such as the result of a
// g_mime_stream_null_new() call; addRef() is for objects GMime only lends, such as a multipart's
// children. Mixing them up leaks the object or releases it while GMime still holds it.
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GRef<T> takeRef(T* object) {
    return GRef<T>(object);
}
template <typename T>
GRef<T> addRef(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GRef<T>(object);
}

std::string takeGString(char* text) {
    std::string out = text != nullptr ? std::string(text) : std::string();
    g_free(text);
    return out;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// Writes the decoded content of one object to a stream: a leaf part's
// content without its transfer encoding, an attached message whole, a
// multipart's body.
ssize_t writeDecodedContent(GMimeObject* object, GMimeStream* out) {
    if (GMIME_IS_PART(object)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
        return content != nullptr ? g_mime_data_wrapper_write_to_stream(content, out) : 0;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return message != nullptr ? g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out) : 0;
    }
    return g_mime_object_write_content_to_stream(object, nullptr, out);
}

// How often "multipart" (any case) occurs in the text, counted across
// chunk borders through `carry` (the last few bytes of the chunk before).
std::size_t countMultipartWords(std::string& carry, std::string_view chunk) {
    static constexpr std::string_view kWord = "multipart";
    // With the carry in front, a word cut by a chunk border is whole again: "multi" followed by
    // "part/mixed" is searched as "multipart/mixed" and counts once.
    std::string text = carry;
    text.append(chunk);
    std::size_t count = 0;
    for (std::size_t i = 0; i + kWord.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; match && k < kWord.size(); ++k) {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            match = c == kWord[k];
        }
        if (match && i + kWord.size() > carry.size()) {
            ++count;
        }
    }
    // Eight bytes are kept, one fewer than the word has, so the carry can hold the start of a word
    // but not a whole one that would be counted again.
    carry = text.size() > kWord.size() - 1 ? text.substr(text.size() - (kWord.size() - 1)) : text;
    return count;
}

// GMime checks every boundary line against every open multipart, so a
// message of very many nested containers would take very long to parse;
// such a message is refused before parsing (no real message comes close).
void refuseTooManyMultiparts(const std::optional<std::filesystem::path>& file,
                             const std::optional<std::string>& text, const std::string& headers) {
    std::string carry;
    std::size_t count = countMultipartWords(carry, headers);
    // The headers are a text of their own; without this, their last bytes and the first of the
    // body could join into a word that neither holds.
    carry.clear();
    if (text) {
        count += countMultipartWords(carry, *text);
    } else if (file) {
        std::ifstream in(*file, std::ios::binary);
        std::string chunk(64 * 1024, '\0');
        // Reading stops once the limit is passed. A file that cannot be opened adds nothing here;
        // decode() reports it when it opens the file itself.
        while (in && count <= MimeDecoder::kMaxMultipartContainers) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            count += countMultipartWords(
                carry, std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
        }
    }
    if (count > MimeDecoder::kMaxMultipartContainers) {
        throw MimeError("The message has too many multipart parts.");
    }
}

// The parameter `name` of a header value as the mail layer reads it when it
// is encoded: in RFC 2231's extended or continued form ("name*",
// "name*0", ...), decoded, or holding encoded words, as written (for the
// caller's decoder). Nothing for a plain name, or when there is no header.
std::optional<std::string> encodedParameter(const std::optional<std::string>& headerValue,
                                            std::string_view name) {
    if (!headerValue) return std::nullopt;
    const auto parameters = mail::parseMimeParameters(*headerValue);
    // A plain key counts only when its value holds "=?"; otherwise "*" must follow the name, so
    // "filename*0" matches and "filename2" does not. The keys are lowered first, so the name has
    // to be passed in lower case.
    const bool encoded = std::any_of(parameters.begin(), parameters.end(), [&](const auto& parameter) {
        const std::string key = lowercased(parameter.first);
        if (key == name) return parameter.second.find("=?") != std::string::npos;
        return key.size() > name.size() && key.compare(0, name.size(), name) == 0 && key[name.size()] == '*';
    });
    if (!encoded) return std::nullopt;
    return mail::mimeParameter(parameters, name);
}

}  // namespace

// The stored input, of which the setters leave at most one of text and file set, and the outcome
// of the last decode().
struct MimeDecoder::State {
    std::optional<std::string> messageText;
    std::optional<std::filesystem::path> messageFile;
    std::string headers;
    int depth = 0;
    // What decode() made: the message (kept for the parts' sake) and the
    // parts, each holding a reference.
    GRef<GMimeMessage> message;
    std::vector<GRef<GMimeObject>> parts;

    // The bounds check for all part readers. After a failed decode() the list is empty and every
    // number raises.
    GMimeObject* part(std::size_t index) const {
        if (index >= parts.size()) {
            throw MimeError("There is no MIME part " + std::to_string(index) + ".");
        }
        return parts[index].get();
    }

    void takePartsOf(GMimeObject* container) {
        parts.clear();
        if (container == nullptr) {
            return;
        }
        if (GMIME_IS_MULTIPART(container)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(container);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i) {
                parts.push_back(addRef(g_mime_multipart_get_part(multipart, i)));
            }
        } else {
            parts.push_back(addRef(container));
        }
    }
};

MimeDecoder::MimeDecoder() : state_(std::make_unique<State>()) {
    initialiseGMimeOnce();
}

MimeDecoder::~MimeDecoder() = default;

void MimeDecoder::reset() {
    // A nested decoder must keep its level, or decoderForPart() would count from 0 again and allow
    // more nesting than the cap.
    const int depth = state_->depth;
    state_ = std::make_unique<State>();
    state_->depth = depth;
}

// Text and file exclude each other, so the later call wins. Parts decoded before stay readable
// until decode() or reset().
void MimeDecoder::setMessage(std::string text) {
    state_->messageText = std::move(text);
    state_->messageFile.reset();
}

void MimeDecoder::setMessageFile(std::filesystem::path file) {
    state_->messageFile = std::move(file);
    state_->messageText.reset();
}

void MimeDecoder::setMessageHeaders(std::string headers) {
    state_->headers = std::move(headers);
}

void MimeDecoder::decode() {
    // Earlier results go first, so a decode() that raises leaves no parts of the old message
    // behind.
    state_->parts.clear();
    state_->message.reset();
    if (!state_->messageFile && !state_->messageText) {
        throw MimeError("No message to decode.");
    }
    refuseTooManyMultiparts(state_->messageFile, state_->messageText, state_->headers);
    GRef<GMimeStream> body;
    if (state_->messageFile) {
        const int fd = ::open(state_->messageFile->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            throw MimeError("The message file cannot be read.");
        }
        // The stream owns the descriptor from here and closes it when its last reference goes, so
        // parts can still read from the file after decode() returns.
        body = takeRef(g_mime_stream_fs_new(fd));
    } else if (state_->messageText) {
        const auto& text = *state_->messageText;
        body = takeRef(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    } else {
        throw MimeError("No message to decode.");
    }
    GRef<GMimeStream> input;
    if (state_->headers.empty()) {
        input = std::move(body);
    } else {
        // Header text needs a line break to end its last line and a blank line before the body:
        // "Subject: a" becomes "Subject: a\r\n\r\n". A copy is changed, so that a second decode()
        // does not add to the stored headers again.
        std::string headers = state_->headers;
        if (headers.back() != '\n') {
            headers += "\r\n";
        }
        headers += "\r\n";
        auto headerStream = takeRef(g_mime_stream_mem_new_with_buffer(headers.data(), headers.size()));
        input = takeRef(g_mime_stream_cat_new());
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(input.get()), headerStream.get());
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(input.get()), body.get());
    }
    auto parser = takeRef(g_mime_parser_new_with_stream(input.get()));
    // Contents stay in the stream (a file is read as parts are read).
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    // Parameters are read as sent: encoded words in a file name are decoded
    // by our own reader, each in its own character set.
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_STRICT);
    GMimeMessage* message = g_mime_parser_construct_message(parser.get(), options);
    g_mime_parser_options_free(options);
    if (message == nullptr) {
        throw MimeError("The message cannot be decoded.");
    }
    state_->message = takeRef(message);
    state_->takePartsOf(g_mime_message_get_mime_part(message));
}

std::size_t MimeDecoder::partCount() const {
    return state_->parts.size();
}

std::string MimeDecoder::partHeaders(std::size_t part) const {
    return takeGString(g_mime_object_get_headers(state_->part(part), nullptr));
}

std::string MimeDecoder::partContentType(std::size_t part) const {
    GMimeContentType* type = g_mime_object_get_content_type(state_->part(part));
    if (type == nullptr) {
        return "text/plain";
    }
    return lowercased(takeGString(g_mime_content_type_get_mime_type(type)));
}

std::string MimeDecoder::partContentDisposition(std::size_t part) const {
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(state_->part(part));
    if (disposition == nullptr) {
        return "";
    }
    const char* value = g_mime_content_disposition_get_disposition(disposition);
    return value != nullptr ? lowercased(value) : std::string();
}

std::optional<std::string> MimeDecoder::partFilename(std::size_t part) const {
    // An encoded name (RFC 2231's form, or encoded words in quotes) is read
    // from the part's own header lines, as the IMAP road reads it: its bytes
    // come whole (GMime would end the name at an encoded NUL, or put "?" for
    // it), for the name's reader to clean. A plain name is GMime's, which
    // reads more of what senders get wrong.
    std::optional<std::string> dispositionValue;
    std::optional<std::string> typeValue;
    mail::forEachHeader(partHeaders(part), [&](const std::string& field, const std::string& value) {
        const std::string lower = lowercased(field);
        if (lower == "content-disposition" && !dispositionValue) dispositionValue = value;
        if (lower == "content-type" && !typeValue) typeValue = value;
    });
    GMimeObject* object = state_->part(part);
    // There are four sources, and the first that gives a name wins: the disposition's encoded
    // filename, GMime's reading of it, then the same two for the type's name. The type is thus
    // asked only when the disposition names no file.
    std::optional<std::string> name = encodedParameter(dispositionValue, "filename");
    if (!name) {
        if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object)) {
            if (const char* plain = g_mime_content_disposition_get_parameter(disposition, "filename"))
                name = plain;
        }
    }
    if (!name) name = encodedParameter(typeValue, "name");
    if (!name) {
        if (GMimeContentType* type = g_mime_object_get_content_type(object)) {
            if (const char* plain = g_mime_content_type_get_parameter(type, "name")) name = plain;
        }
    }
    if (!name) {
        return std::nullopt;
    }
    return MimeEncodedWords::decode(*name);
}

std::string MimeDecoder::partContentId(std::size_t part) const {
    const char* value = g_mime_object_get_header(state_->part(part), "Content-Id");
    if (value == nullptr) {
        return "";
    }
    std::string id;
    for (const char* c = value; *c != '\0'; ++c) {
        // The cast keeps bytes of 0x80 and above, which a signed char would make negative and so
        // smaller than 0x20. Dropping control characters also removes the line breaks and tabs of
        // a folded header.
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) {
            id += *c;
        }
    }
    const auto first = id.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    // For " <img1> " first is 1 and the last non-blank is at 6, so 6 characters are taken from
    // index 1.
    return id.substr(first, id.find_last_not_of(' ') - first + 1);
}

std::uint64_t MimeDecoder::partSize(std::size_t part) const {
    // The null stream stores nothing and counts what is written to it, so the size costs a full
    // decoding on each call but no memory for the content.
    auto counter = takeRef(g_mime_stream_null_new());
    if (writeDecodedContent(state_->part(part), counter.get()) < 0) {
        throw MimeError("The MIME part cannot be decoded.");
    }
    return GMIME_STREAM_NULL(counter.get())->written;
}

Data MimeDecoder::partDecodedData(std::size_t part) const {
    GMimeObject* object = state_->part(part);
    // The memory stream takes over the byte array and frees it with itself, so nothing is freed
    // here and the bytes are copied out while the stream still lives.
    GByteArray* bytes = g_byte_array_new();
    auto memory = takeRef(g_mime_stream_mem_new_with_byte_array(bytes));
    if (writeDecodedContent(object, memory.get()) < 0) {
        throw MimeError("The MIME part cannot be decoded.");
    }
    return Data(bytes->data, bytes->data + bytes->len);
}

std::string MimeDecoder::partDecodedString(std::size_t part) const {
    const Data bytes = partDecodedData(part);
    const char* charset = g_mime_object_get_content_type_parameter(state_->part(part), "charset");
    return MimeCharset::decodeLenient(viewOfData(bytes), charset != nullptr ? charset : "");
}

std::uint64_t MimeDecoder::writePartDecoded(std::size_t part, const std::filesystem::path& file) const {
    // Looked up before the file is opened, so a wrong part number does not create or empty a file.
    GMimeObject* object = state_->part(part);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw MimeError("The MIME part's file cannot be written.");
    }
    auto out = takeRef(g_mime_stream_fs_new(fd));
    const ssize_t written = writeDecodedContent(object, out.get());
    // A write error can show up as late as the flush, so both results have to be good before the
    // count is returned.
    if (written < 0 || g_mime_stream_flush(out.get()) != 0) {
        throw MimeError("The MIME part's file cannot be written.");
    }
    return static_cast<std::uint64_t>(written);
}

bool MimeDecoder::partIsMultipart(std::size_t part) const {
    return GMIME_IS_MULTIPART(state_->part(part));
}

std::unique_ptr<MimeDecoder> MimeDecoder::decoderForPart(std::size_t part) const {
    GMimeObject* object = state_->part(part);
    if (!GMIME_IS_MULTIPART(object)) {
        throw MimeError("The MIME part is not a multipart.");
    }
    // A decoder at depth 15 may still open one at 16; from depth 16 the next would be 17 and is
    // refused.
    if (state_->depth + 1 > kMaxNestingDepth) {
        throw MimeError("The message's parts are nested too deeply.");
    }
    auto nested = std::make_unique<MimeDecoder>();
    nested->state_->depth = state_->depth + 1;
    // The nested decoder has no message source of its own, only references to the parsed objects.
    // It therefore works on after its parent is gone, while calling decode() on it raises unless a
    // message is set first.
    nested->state_->message = addRef(state_->message.get());
    nested->state_->takePartsOf(object);
    return nested;
}

int MimeDecoder::depth() const {
    return state_->depth;
}

}  // namespace platform
