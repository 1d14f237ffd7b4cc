#include "Platform/Foundation/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace platform {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return s;
}

// ICU makes its normaliser once, behind its own atomics; taking it through a
// function-local static makes every thread's first use wait for that one
// initialisation in a way the thread checkers of our builds can see too.
const icu::Normalizer2* compatibilityNormalizer() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        return U_FAILURE(status) ? nullptr : nfkc;
    }();
    return instance;
}

}  // namespace

std::string UnicodeText::compatibilityComposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = compatibilityNormalizer();
    if (nfkc == nullptr) return toUtf8(fromUtf8(text));
    icu::UnicodeString normalized = nfkc->normalize(fromUtf8(text), status);
    // The ICU data ships with the library, so a failure here means the text
    // itself could not be handled; it then stays as it was read.
    if (U_FAILURE(status)) return toUtf8(fromUtf8(text));
    return toUtf8(normalized);
}

bool UnicodeText::equalsIgnoringCase(std::string_view a, std::string_view b) {
    return folded(a) == folded(b);
}

bool UnicodeText::containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return folded(haystack).indexOf(folded(needle)) >= 0;
}

std::string UnicodeText::trimmingPunctuation(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    std::int32_t begin = 0;
    std::int32_t end = s.length();
    while (begin < end && u_ispunct(s.char32At(begin))) begin = s.moveIndex32(begin, 1);
    while (end > begin) {
        std::int32_t last = s.moveIndex32(end, -1);
        if (!u_ispunct(s.char32At(last))) break;
        end = last;
    }
    return toUtf8(s.tempSubStringBetween(begin, end));
}

}  // namespace platform
