#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace lumora {

// The two renditions the message model offers over its parts, written once
// here so that the model (EmailMessage.getMHT, getParsedArray) and the
// decoding's tests share them: the MHT document of a rendered body and the
// printable-parts list.

// What the MHT rendition reads of one part.
struct MhtPart {
    std::string_view multipartMode;
    std::string_view cid;
    std::string_view contentType;
    const platform::Data* data = nullptr;  // nothing: the part has no data
    std::string_view base64data;
};

// What the printable-parts list reads of one part.
struct PrintablePartEntry {
    std::optional<std::string> partID;
    std::string multipartMode;
    std::optional<std::string> fileName;
    std::optional<std::string> originalFileName;
};

// One row of the printable-parts list: its title, the part it stands for
// (an index into the entries; nothing for a body row without a part) and
// whether it is selected (yes at creation).
struct DecodedPartRow {
    std::string title;
    std::optional<std::size_t> part;
    bool selected = true;
};

class MessageRenditions {
public:
    MessageRenditions() = delete;

    // The MHT document (LF line ends): a multipart/related of the body page
    // and every part of mode "related" with data whose "cid:" address the
    // text assembled so far refers to. Nothing when there is no body text.
    // The charset is written only when it is a charset name, else "UTF-8"
    // (also when there is none); a part's type goes in only when it is a
    // plain media type, else "application/octet-stream"; a part whose cid is
    // empty or holds a control character is left out, so no header line
    // can be broken from outside. `boundary` is the caller's fresh UUID.
    static std::optional<std::string> mht(const std::optional<std::string>& originalText,
                                          const std::optional<std::string>& charset,
                                          std::span<const MhtPart> parts, std::string_view boundary);

    // The printable-parts list: the body row first (titled `bodyTitle`),
    // then a row per "mixed" or "related" part with a non-empty file name;
    // an "alternative" part becomes the body row's part (a later one wins), a
    // "mixed" part whose file name is absent becomes it only while it has
    // none; parts without a partID are skipped.
    static std::vector<DecodedPartRow> printablePartRows(std::span<const PrintablePartEntry> parts,
                                                         std::string bodyTitle);

    // A media type safe to put into a header or a "data:" address: lower
    // case "type/subtype" of token characters, else
    // "application/octet-stream".
    static std::string safeMediaType(std::string_view contentType);

    // The "data:" address of an inline part: its safe media type and its
    // Base64 text.
    static std::string dataAddress(std::string_view contentType, std::string_view base64);

    // Replaces every exact occurrence of `from` in `text`; the count.
    static std::size_t replaceEvery(std::string& text, std::string_view from, std::string_view to);
};

}  // namespace lumora
