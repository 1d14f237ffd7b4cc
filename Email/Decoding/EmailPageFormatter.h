#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// The mail header page: every message body the e-mail source shows or
// prints is a complete HTML page, the body framed by a block with sender,
// recipients, subject and date. These are the mail client's page operations
// (EmailClient forwards to them); they read the templates "MailHeader" and
// "HTMLHeader" (Resources, type "html") and touch nothing else.
class EmailPageFormatter {
public:
    EmailPageFormatter() = delete;

    // The closing texts of a plain-text page: after the single-part IMAP
    // body, and after a plain-text part of a multipart message (IMAP and
    // POP3 decoding).
    static constexpr std::string_view kPlainTextClosingSinglePart = "</pre></p>\n</body>\n</html>";
    static constexpr std::string_view kPlainTextClosing = "</pre>\n</body>\n</html>";

    // "MailHeader" filled with the page's charset name (pageCharsetName),
    // the localised "From", the shortened sender, the localised "To", the
    // shortened recipients (both escaped), the escaped subject, the date's full
    // description in the current locale (escaped), and the body unchanged.
    // A missing value fills its place with "".
    static std::string formatHTMLMessageWithFromToSubjectDateBodyCharset(
        const std::optional<std::string>& from, const std::optional<std::string>& to,
        const std::optional<std::string>& subject, std::optional<std::chrono::system_clock::time_point> date,
        const std::optional<std::string>& body, const std::optional<std::string>& charset);

    // An address list ("a" <x@y>; <z@w>) shortened to display names or bare
    // addresses joined by "; ".
    static std::string simplifiedEmailAddress(const std::optional<std::string>& list);

    // Every "<" as "&lt;" and every ">" as "&gt;"; nothing else changes.
    static std::string escapeHTMLEntities(std::string_view text);

    // The text unchanged (the body of a page is not stripped).
    static std::string stripHTMLTag(std::string_view text);

    // Plain text as a page: "HTMLHeader" with every "#CHARSET#" (any case)
    // replaced by the page's charset name, then the text with "&", "<" and
    // ">" escaped, then `closing`.
    static std::string plainTextPage(const std::optional<std::string>& charset, std::string_view text,
                                     std::string_view closing);

    // The charset name a page may declare: the name when it is made only of
    // a charset name's characters, else "UTF-8" (a header's text never
    // reaches the page's markup).
    static std::string pageCharsetName(const std::optional<std::string>& charset);
};

}  // namespace lumora
