/*
 * Builds the HTML pages in which message bodies are shown, from two resource templates and the
 * message's own values. Plain text is first made into a page by plainTextPage, and that page, or
 * an HTML body as it stands, is then framed with sender, recipients, subject and date. Both steps
 * get their charset name from pageCharsetName, so they declare the same one when given the same
 * input. No state is kept between calls.
 */
#include "Email/Decoding/EmailPageFormatter.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Mail/MimeCharset.h"

namespace lumora {

namespace {

// A page template from the resources; "" when it is missing.
std::string mailTemplate(std::string_view name) {
    auto path = platform::MainBundle::pathForResource(name, "html");
    if (!path) {
        return "";
    }
    // A file that cannot be read gives "" just as a missing one does, so callers have a single
    // case to test.
    return platform::AtomicFile::read(*path).value_or("");
}

std::string trimmedWhiteSpace(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string withoutCharacter(std::string_view text, char drop) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != drop) out += c;
    }
    return out;
}

std::string shortenedAddressEntry(std::string_view entry) {
    const auto open = entry.find('<');
    if (open == std::string_view::npos) {
        return std::string(entry);
    }
    if (open > 0) {
        return trimmedWhiteSpace(withoutCharacter(entry.substr(0, open), '"'));
    }
    const std::string_view rest = entry.substr(open + 1);
    return withoutCharacter(rest.substr(0, rest.find('<')), '>');
}

std::string replacedIgnoringCase(std::string_view text, std::string_view placeholder,
                                 std::string_view value) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The length test comes first, so the comparison never reads past the end of the text.
        bool match = i + placeholder.size() <= text.size();
        for (std::size_t k = 0; match && k < placeholder.size(); ++k) {
            match = lower(text[i + k]) == lower(placeholder[k]);
        }
        // An empty placeholder matches everywhere and would advance i by 0, looping forever. The
        // inserted value goes straight to the output and is not searched again, so it may itself
        // contain the placeholder.
        if (match && !placeholder.empty()) {
            out += value;
            i += placeholder.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

// Addresses are shortened before they are escaped, because the shortening looks for a literal "<".
// The body is the one message value put in without escaping, as it is already markup.
std::string EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(
    const std::optional<std::string>& from, const std::optional<std::string>& to,
    const std::optional<std::string>& subject, std::optional<std::chrono::system_clock::time_point> date,
    const std::optional<std::string>& body, const std::optional<std::string>& charset) {
    std::string dateText;
    if (date) {
        dateText = platform::DateFormatter::stringFromDate(*date, platform::DateFormatter::Style::Full,
                                                           platform::DateFormatter::Style::Full,
                                                           platform::Locale::currentLocale());
        // Recent locale data put narrow and thin spaces into times; a page in
        // a legacy charset (ISO-8859-1, ASCII) has no room for them.
        for (const std::string_view space : {"\u202F", "\u2009"}) {
            // The search resumes at the replaced position, which now holds a plain space and
            // cannot match again. Each replacement turns three UTF-8 bytes into one.
            for (auto at = dateText.find(space); at != std::string::npos; at = dateText.find(space, at)) {
                dateText.replace(at, space.size(), " ");
            }
        }
    }
    const std::string page = mailTemplate("MailHeader");
    // Without the template the body is returned alone, so the message can still be read, only
    // without its header block.
    if (page.empty()) {
        return stripHTMLTag(body.value_or(""));
    }
    // The sender's and recipients' names are the sender's to choose: like
    // the subject they are text on the page, never markup.
    return platform::formatString(
        page, pageCharsetName(charset), platform::localizedString("From"),
        escapeHTMLEntities(simplifiedEmailAddress(from)), platform::localizedString("To"),
        escapeHTMLEntities(simplifiedEmailAddress(to)), escapeHTMLEntities(subject.value_or("")),
        escapeHTMLEntities(dateText), stripHTMLTag(body.value_or("")));
}

std::string EmailPageFormatter::simplifiedEmailAddress(const std::optional<std::string>& list) {
    if (!list) {
        return "";
    }
    std::string result;
    std::string_view rest = *list;
    while (true) {
        const auto semicolon = rest.find(';');
        const std::string entry = shortenedAddressEntry(rest.substr(0, semicolon));
        if (result.empty()) {
            result = entry;
        } else {
            result += "; ";
            result += entry;
        }
        if (semicolon == std::string_view::npos) {
            break;
        }
        rest = rest.substr(semicolon + 1);
    }
    return result;
}

// An "&" passes through unchanged here, unlike in plainTextPage.
std::string EmailPageFormatter::escapeHTMLEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string EmailPageFormatter::stripHTMLTag(std::string_view text) {
    // Framed pages and the page returned without a template both take their body through here, so
    // any change to the text would show in both.
    return std::string(text);
}

std::string EmailPageFormatter::plainTextPage(const std::optional<std::string>& charset,
                                              std::string_view text, std::string_view closing) {
    // The charset is filled in before the text is added, so a "#CHARSET#" written in the message
    // itself stays as it is.
    std::string page =
        replacedIgnoringCase(mailTemplate("HTMLHeader"), "#CHARSET#", pageCharsetName(charset));
    // An eighth of the text's length is set aside for the longer entities, 1000 bytes for a text
    // of 8000; beyond that the string simply grows.
    page.reserve(page.size() + text.size() + text.size() / 8 + closing.size());
    for (char c : text) {
        // Each character is escaped once in a single pass, so the "&" of an entity just written is
        // not escaped again: a<b&c becomes a&lt;b&amp;c.
        if (c == '&') {
            page += "&amp;";
        } else if (c == '<') {
            page += "&lt;";
        } else if (c == '>') {
            page += "&gt;";
        } else {
            page += c;
        }
    }
    // The closing is markup and goes in unescaped; it has to close the elements the template left
    // open.
    page += closing;
    return page;
}

// This only names a charset; the caller must write the bytes in the same one. The decoding walk
// therefore frames its page again as UTF-8 when the text cannot be encoded in the charset first
// named.
std::string EmailPageFormatter::pageCharsetName(const std::optional<std::string>& charset) {
    if (charset && platform::MimeCharset::isCharsetName(*charset)) {
        return *charset;
    }
    return "UTF-8";
}

}  // namespace lumora
