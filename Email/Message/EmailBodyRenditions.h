#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Email/Model/EmailMessage.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

// The two forms in which a message's body goes to printing: the fetched
// body page itself ("Email Message.html", rendered on the server) and, for an
// activated enterprise account, its single-file MHT document ("Email
// Message.mht", in a job folder of its own, not rendered on the server).
// Both carry the e-mail body type. The preview and the parts screen build
// them alike. Any thread: only files are touched.
class EmailBodyRenditions {
public:
    static constexpr const char* kContentSource = "EMAILAPP";
    static constexpr const char* kHtmlName = "Email Message.html";
    static constexpr const char* kMhtName = "Email Message.mht";

    enum class Outcome {
        Built,           // the HTML form, and the MHT form when asked for
        NoMht,           // the MHT form was asked for but cannot be made or written
        UnknownCharset,  // the message names a character set nobody knows
    };
    struct Result {
        Outcome outcome = Outcome::Built;
        std::shared_ptr<PrintableContent> html;
        std::shared_ptr<PrintableContent> mht;  // only with Built and an MHT asked for
    };

    // `bodyFile` is the fetched page; `charset` goes onto both items; the
    // MHT text is written in the message's own character set (UTF-8 when it
    // names none). Whether the enterprise account is activated is read by
    // the caller on the main thread (the data store's main context lives
    // there).
    static Result build(const std::filesystem::path& bodyFile, const std::optional<std::string>& charset,
                        const EmailMessage& message, bool withMht);

    // Whether the enterprise directory's account is activated. Main thread.
    static bool enterpriseAccountActivated();

    // Whether a fetched file is a body page (its address holds ".html").
    static bool isBodyPage(const std::filesystem::path& file);
};

}  // namespace lumora
