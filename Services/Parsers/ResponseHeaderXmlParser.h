#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Services/Parsers/InfoTag.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Parsers/Parser.h"
#include "Services/Parsers/ResponseHeaderXmlParserProtocol.h"

namespace lumora {

// Reads the header of every cloud reply into a PPLResponseHeader, records
// the services it declares secure in the task's data context, and when the
// header ends lets its delegate decide whether the body is read at all.
class ResponseHeaderXmlParser : public Parser {
public:
    static constexpr std::string_view kSection = "/response/header";

    std::string_view parseSection() const override { return kSection; }
    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;
    void endElementText(std::string_view path, const std::string& text) override;

    // Nothing until the header element starts.
    const std::shared_ptr<PPLResponseHeader>& header() const { return header_; }
    void setHeader(std::shared_ptr<PPLResponseHeader> header) { header_ = std::move(header); }

    // Not owned: the delegate (the task executor) runs the parse and so
    // outlives it.
    ResponseHeaderXmlParserProtocol* delegate() const { return delegate_; }
    void setDelegate(ResponseHeaderXmlParserProtocol* delegate) { delegate_ = delegate; }

private:
    void startSecureItem(const XmlAttributes& attributes);

    std::shared_ptr<PPLResponseHeader> header_;
    ResponseHeaderXmlParserProtocol* delegate_ = nullptr;
    std::shared_ptr<InfoTag> currentInfoTag_;
};

}  // namespace lumora
