/*
 * Converts text between UTF-8 and named charsets through ICU, with UTF-16 as the middle form.
 * encodingForName() turns a name into a number from a process-wide list, and encode() and
 * decodeStrict() turn the number back into a name and open a fresh converter per call, so no
 * converter is shared between threads. The strict calls answer nullopt on any failure, while
 * decodeLenient() falls back step by step until the bytes can be read. Numbers depend on the order
 * of first requests, so they mean nothing outside the running process.
 */
#include "Platform/Mail/MimeCharset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Canonical converter names in the order they were first asked for; an
// encoding number is the position plus one.
std::mutex& charsetRegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
// The mutex above must be held while the reference is in use. Names are only ever appended, so a
// number once given keeps its meaning.
std::vector<std::string>& charsetRegistry() {
    static std::vector<std::string> names;
    return names;
}

// Answers null for 0, for a number never given out, or when ICU cannot open the converter.
Converter openStrictConverter(MimeCharset::Encoding encoding) {
    auto name = MimeCharset::nameOfEncoding(encoding);
    if (!name) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name->c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // By default ICU puts a substitute in place of what it cannot convert. The stop callbacks turn
    // that into an error, in both directions because encoding and decoding share this function.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
    // ICU takes lengths as int32_t, so larger input is refused before the casts below could
    // overflow.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call has no buffer and only measures, so an overflow status is the expected
    // answer. For a two-byte "é" the length is 1. Malformed UTF-8 fails here.
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    // ICU functions return at once when handed a failed status, so the expected overflow must be
    // cleared before the real conversion.
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

// Measures and then fills, as in utf16FromUtf8(). An unpaired surrogate has no UTF-8 form and
// gives nullopt.
std::optional<std::string> utf8FromUtf16(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

// Explicit ASCII ranges keep the answer independent of the locale. The comma is left out, so a
// name cannot carry the converter options ICU reads after one.
bool isCharsetNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':' || c == '+';
}

}  // namespace

bool MimeCharset::isCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        if (!isCharsetNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

// Answers 0, the "no encoding" value, for a malformed name or one ICU does not know.
MimeCharset::Encoding MimeCharset::encodingForName(std::string_view name) {
    if (!isCharsetName(name)) {
        return 0;
    }
    // ICU needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(key.c_str(), &status));
    if (U_FAILURE(status) || !converter) {
        return 0;
    }
    status = U_ZERO_ERROR;
    // Aliases meet in the canonical name, so "latin1" and "ISO-8859-1" get the same number. The
    // pointer belongs to the converter, which must stay open until the name has been compared and
    // copied into the list.
    const char* canonical = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || canonical == nullptr) {
        return 0;
    }
    std::lock_guard lock(charsetRegistryMutex());
    auto& names = charsetRegistry();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == canonical) {
            return static_cast<Encoding>(i + 1);
        }
    }
    names.emplace_back(canonical);
    return static_cast<Encoding>(names.size());
}

// Answers a copy, because another thread may grow the list and move its strings once the lock is
// released.
std::optional<std::string> MimeCharset::nameOfEncoding(Encoding encoding) {
    std::lock_guard lock(charsetRegistryMutex());
    const auto& names = charsetRegistry();
    if (encoding == 0 || encoding > names.size()) {
        return std::nullopt;
    }
    return names[encoding - 1];
}

// One character missing from the target charset fails the whole text: "€" has no place in
// ISO-8859-1, so the answer is nullopt and not a text with a gap.
std::optional<std::string> MimeCharset::encode(std::string_view utf8, Encoding encoding) {
    Converter converter = openStrictConverter(encoding);
    if (!converter) {
        return std::nullopt;
    }
    auto text = utf16FromUtf8(utf8);
    if (!text) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), nullptr, 0, text->data(),
                                           static_cast<int32_t>(text->size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    // Starts the second pass from the initial state, so that charsets with shift sequences produce
    // the length just measured.
    ucnv_reset(converter.get());
    ucnv_fromUChars(converter.get(), out.data(), length, text->data(), static_cast<int32_t>(text->size()),
                    &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> MimeCharset::decodeStrict(std::string_view bytes, Encoding encoding) {
    // Tighter than the int32_t limit because text can grow on the way: the single Windows-1252
    // byte 0x80 becomes "€", three bytes in UTF-8.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return std::nullopt;
    }
    Converter converter = openStrictConverter(encoding);
    if (!converter) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    ucnv_toUChars(converter.get(), text.data(), length, bytes.data(), static_cast<int32_t>(bytes.size()),
                  &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return utf8FromUtf16(text);
}

// Never fails. An unknown charset name, or bytes that do not fit the named one, just lead to the
// next reading.
std::string MimeCharset::decodeLenient(std::string_view bytes, std::string_view charsetName) {
    if (const Encoding named = encodingForName(charsetName); named != 0) {
        if (auto text = decodeStrict(bytes, named)) {
            return *text;
        }
    }
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());  // NOLINT: bytes read as octets
    // Tried before the table because the table accepts any bytes and would turn real UTF-8 into
    // wrong characters. Plain ASCII also ends here, unchanged.
    if (isValidUtf8(raw, bytes.size())) {
        return std::string(bytes);
    }
    // Windows-1252 as the last reading; the five bytes it leaves undefined
    // become their C1 control characters, so every byte reads.
    static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = raw[i];
        // Only 0x80 to 0x9F differ from Latin-1. Byte 0x93 takes entry 19, U+201C, while 0xE9 is
        // its own code point, U+00E9.
        const std::uint32_t cp = (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : byte;
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform
