#pragma once

#include <string>
#include <string_view>

#include "Services/Parsers/ReplyText.h"
#include "Services/Parsers/XmlAttributes.h"

namespace lumora {

// The release elements that service and job elements share ("type", "term"
// and "payment" under "release"): an "id" read as a number and a URL-decoded
// "icon" at the start, the element's text at the end. `element` is the last
// path component; both answer false for any other element.
template <class Row>
bool readReleaseAttributes(Row& row, std::string_view element, const XmlAttributes& attributes) {
    const auto id = ReplyText::integerAttribute(attributes.get("id"));
    auto icon = ReplyText::urlDecodedAttribute(attributes.get("icon"));
    if (element == "/type") {
        row.setReleaseTypeId(id);
        row.setReleaseTypeIcon(std::move(icon));
    } else if (element == "/term") {
        row.setReleaseTerminalId(id);
        row.setReleaseTerminalIcon(std::move(icon));
    } else if (element == "/payment") {
        row.setReleasePaymentId(id);
        row.setReleasePaymentIcon(std::move(icon));
    } else {
        return false;
    }
    return true;
}

template <class Row>
bool readReleaseText(Row& row, std::string_view element, const std::string& text) {
    if (element == "/type") {
        row.setReleaseTypeText(text);
    } else if (element == "/term") {
        row.setReleaseTerminalText(text);
    } else if (element == "/payment") {
        row.setReleasePaymentText(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace lumora
