#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Services/DataModel/DirectoryAccount.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Parsers/Parser.h"

namespace lumora {

// Turns the directory list of a reply ("/response/body/directories") into
// "Directories" rows and their children in the parser's context.
//
// A directory is known by its id and type together. The directory itself,
// its capabilities and its nearby-service summary are updated in place
// (fields whose elements are missing keep their values); its contact
// accounts, messages and summary links are replaced on every list; its terms
// of use only when its version changed, so a kept term keeps the user's
// agreement. Nothing here removes a directory the list no longer names.
class DirectoryXmlParser : public Parser {
public:
    static constexpr std::string_view kSection = "/response/body/directories";

    std::string_view parseSection() const override { return kSection; }
    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;
    void endElementText(std::string_view path, const std::string& text) override;

    // The directories met in the reply, in reply order, found or made.
    const std::vector<std::shared_ptr<LMDirectory>>& directories() const { return directories_; }
    std::shared_ptr<LMDirectory> lastDirectory() const {
        return directories_.empty() ? nullptr : directories_.back();
    }
    // Whether the directory being parsed is new or changed its version.
    bool versionChanged() const { return versionChanged_; }

    // The platform's reading of a text as a yes/no: after leading white
    // space, an optional sign and leading zeros, a text starting with "Y",
    // "y", "T", "t" or a digit 1-9 is yes.
    static bool boolValue(std::string_view text);

private:
    void startDirectory(const XmlAttributes& attributes);
    void startNearbyService(LMDirectory& directory);
    void startNearbyLink(const XmlAttributes& attributes);
    void setCapability(LMDirectory& directory, const std::string& text);
    void startDisclaimer();
    void endDisclaimer(LMDirectory& directory);
    std::shared_ptr<LMDirectory> pplDirectory();

    std::vector<std::shared_ptr<LMDirectory>> directories_;
    bool versionChanged_ = false;
    std::string capabilityType_;
    std::shared_ptr<DirectoryAccount> account_;
    std::shared_ptr<Disclaimer> disclaimer_;
    std::shared_ptr<ServiceInfo> serviceNearby_;
    std::shared_ptr<Link> link_;
    std::optional<std::shared_ptr<LMDirectory>> pplDirectory_;  // looked up once
};

}  // namespace lumora
