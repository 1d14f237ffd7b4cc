#pragma once

#include <string>
#include <string_view>

#include "Services/Parsers/XmlAttributes.h"

namespace lumora {

class XmlParserHelper;

// What a section parser offers the dispatcher. Both events are optional: the
// defaults do nothing, so a parser that only cares about element starts
// overrides only startElementAttributes.
class XmlParserHelperProtocol {
public:
    virtual ~XmlParserHelperProtocol() = default;

    // Called with the full element path ("/response/body/jobs/job") and the
    // element's attributes when the element starts. The path is the
    // dispatcher's own, valid for the call: a parser that keeps it copies it.
    virtual void startElementAttributes(std::string_view path, const XmlAttributes& attributes) {}

    // Called with the full element path and the text collected between the
    // start tag and the element's first child (not trimmed).
    virtual void endElementText(std::string_view path, const std::string& text) {}

    // A text that the current path must contain for this parser to receive
    // an event; empty means "every event". The answer must stay the same for
    // the parser's life and point at storage that outlives it.
    virtual std::string_view parseSection() const { return {}; }

    // Told by the dispatcher on registration and cleared (nullptr) when the
    // parser is unregistered or the dispatcher goes away.
    virtual void setParserHelper(XmlParserHelper* helper) {}
};

}  // namespace lumora
