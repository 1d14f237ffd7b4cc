#include "Services/Parsers/KVACParser.h"

#include "Services/Parsers/ReplyText.h"
#include "Services/Parsers/XmlParserHelper.h"

namespace lumora {
namespace {

// The element's own name: the last component of its path.
std::string_view elementName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<KVACFile>> KVACParser::parseFiles(const platform::Data& reply) {
    return parseFiles(platform::viewOfData(reply));
}

std::optional<std::vector<KVACFile>> KVACParser::parseFiles(std::string_view reply) {
    currentParseBatch_.reset();
    currentFileObject_.reset();
    // The dispatcher holds its parsers shared; this parser is owned by its
    // caller, so it is lent for the parse without being given away.
    std::shared_ptr<XmlParserHelperProtocol> lent(this, [](XmlParserHelperProtocol*) {});
    XmlParserHelper dispatcher{std::string(reply)};
    dispatcher.addDelegate(lent);
    complete_ = dispatcher.parse();
    dispatcher.deleteDelegate(this);
    currentFileObject_.reset();
    return currentParseBatch_;
}

void KVACParser::startElementAttributes(std::string_view path, const XmlAttributes& /*attributes*/) {
    const std::string_view name = elementName(path);
    if (name == "Files") {
        currentParseBatch_.emplace();
    } else if (name == "File") {
        currentFileObject_.emplace();
    }
}

void KVACParser::endElementText(std::string_view path, const std::string& text) {
    const std::string_view name = elementName(path);
    if (name == "File") {
        if (currentFileObject_ && currentParseBatch_)
            currentParseBatch_->push_back(std::move(*currentFileObject_));
        currentFileObject_.reset();
        return;
    }
    // A field outside a "File" element has no file to go to.
    if (!currentFileObject_) return;
    KVACFile& file = *currentFileObject_;
    if (name == "Guid") {
        file.setGuid(text);
    } else if (name == "JobName") {
        file.setJobName(text);
    } else if (name == "ApplicationName") {
        file.setApplicationName(text);
    } else if (name == "SubmittedDate") {
        file.setSubmittedDate(text);
    } else if (name == "TotalPages") {
        file.setTotalPages(ReplyText::smallInteger(text));
    } else if (name == "Size") {
        file.setSize(ReplyText::smallInteger(text));
    }
}

}  // namespace lumora
