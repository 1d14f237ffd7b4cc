/*
 * Fills a response header from path events. The start of the header element creates the object,
 * and paths below it have no effect until then. Start events create info tags and secure services,
 * and the end events that follow fill in their texts. Secure items also find or insert Service
 * rows in the data context. When the header element ends, the delegate is asked whether the parse
 * should stop there.
 */
#include "Services/Parsers/ResponseHeaderXmlParser.h"

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/Parsers/ReplyText.h"
#include "Services/Parsers/XmlParserHelper.h"

namespace lumora {

namespace {

constexpr std::string_view kHeader = "/response/header";
constexpr std::string_view kInfo = "/response/header/general/info";
constexpr std::string_view kSecureItem = "/response/header/general/secure/item";

}  // namespace

void ResponseHeaderXmlParser::startElementAttributes(std::string_view path, const XmlAttributes& attributes) {
    if (path == kHeader) {
        header_ = std::make_shared<PPLResponseHeader>();
        // Dropped with the old header, so that info texts of the new header cannot land in a tag
        // of the previous one.
        currentInfoTag_.reset();
        header_->setQueryTime(attributes.value("querytime"));
        header_->setVersion(attributes.value("version"));
    } else if (!header_) {
        // Paths below the header only count inside a header element.
    } else if (path == kInfo) {
        currentInfoTag_ = std::make_shared<InfoTag>();
        // The tag is handed over while still empty; its type, data and display are set through
        // currentInfoTag_ as their elements end.
        header_->addInfoTag(currentInfoTag_);
    } else if (path == kSecureItem) {
        startSecureItem(attributes);
    }
}

void ResponseHeaderXmlParser::endElementText(std::string_view path, const std::string& text) {
    if (path == kHeader) {
        // The delegate is asked even when there is no parser helper; only the abort itself needs
        // one.
        if (delegate_ != nullptr && delegate_->finishedHeaderParsing(*this) && parserHelper() != nullptr) {
            parserHelper()->abortParsing();
        }
        return;
    }
    if (!header_) {
        return;
    }
    if (path == "/response/header/status/code") {
        // Text that does not start with a number gives code 0.
        header_->setStatusCode(static_cast<PPLResponseStatus>(ReplyText::smallInteger(text)));
    } else if (path == "/response/header/status/severity") {
        header_->setStatusSeverity(static_cast<PPLResponseSeverity>(ReplyText::smallInteger(text)));
    } else if (path == "/response/header/status/message") {
        header_->setStatusMessage(text);
    } else if (path == "/response/header/status/optionalmessage") {
        header_->setStatusOptionalMessage(text);
    } else if (path == kSecureItem) {
        // The item's text arrives after its attributes, so the name goes to the service that
        // startSecureItem added last. The list can be empty here, because an item read without a
        // context adds nothing.
        if (!header_->secure().empty()) {
            header_->secure().back()->setName(text);
        }
    } else if (currentInfoTag_) {
        if (path == "/response/header/general/info/type") {
            currentInfoTag_->setInfoType(static_cast<InfoTagType>(ReplyText::smallInteger(text)));
        } else if (path == "/response/header/general/info/data") {
            currentInfoTag_->setInfoData(text);
        } else if (path == "/response/header/general/info/display") {
            currentInfoTag_->setInfoDisplay(text);
        }
    }
}

void ResponseHeaderXmlParser::startSecureItem(const XmlAttributes& attributes) {
    if (!context()) {
        return;
    }
    auto directory = getDirectoryOnContext();
    const std::string serviceId = attributes.value("id");
    std::shared_ptr<Service> service;
    if (directory) {
        // The id is looked up only within the current directory. Without a directory there is no
        // lookup, and a new row is inserted below.
        service = DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext(
            serviceId, directory->DirectoryId().value_or(""), directory->Type().value_or(""), context());
    }
    if (!service) {
        service = context()->insertNew<Service>();
    }
    // A stored service that already has its Secure row keeps it; only a service without one gets a
    // new row.
    if (!service->Secure()) {
        service->setSecure(context()->insertNew<Secure>());
    }
    // Written to found and new rows alike, so the reply's host, account and hash replace what a
    // stored row held.
    service->setServiceId(attributes.text("id"));
    service->setNetworkHost(attributes.text("host"));
    service->setNetworkContentAccount(attributes.text("account"));
    service->setServiceHash(attributes.text("hash"));
    service->setDirectory(directory);
    header_->addSecure(service);
}

}  // namespace lumora
