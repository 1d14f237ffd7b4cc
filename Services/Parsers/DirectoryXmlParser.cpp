/*
 * Fills LMDirectory rows and their children from the XML callbacks of a reply. The start handler
 * finds or inserts rows and reads attributes; the end handler adds the element text, so values
 * needed by both wait in members between the two calls. startDirectory must run before the
 * handlers of a directory's children: it clears what the previous directory left, decides
 * versionChanged_ and appends the row that lastDirectory then returns. Disclaimers are parsed only
 * while versionChanged_ is set.
 */
#include "Services/Parsers/DirectoryXmlParser.h"

#include <cstdint>
#include <unordered_map>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Parsers/ReplyText.h"

namespace lumora {

namespace {

// Matched against the part of the path below kSection:
// "/response/body/directories/directory/service" is compared as "/directory/service".
constexpr std::string_view kDirectory = "/directory";
constexpr std::string_view kService = "/directory/service";
constexpr std::string_view kServiceLink = "/directory/service/links/link";
constexpr std::string_view kCapabilities = "/directory/capabilities";
constexpr std::string_view kCapability = "/directory/capabilities/capability";
constexpr std::string_view kAccount = "/directory/accounts/account";
constexpr std::string_view kDisclaimers = "/directory/disclaimers";
constexpr std::string_view kDisclaimer = "/directory/disclaimers/disclaimer";
constexpr std::string_view kDisclaimerLink = "/directory/disclaimers/disclaimer/link";
constexpr std::string_view kMessage = "/directory/messages/message";

// The bits of "premium" and the flag each sets.
struct PremiumFlag {
    std::int64_t bit;
    void (LMDirectory::*set)(std::optional<bool>);
};
// Bits combine freely: a premium of 10 is 8 + 2, so setAccelerator and setSecondInSearch receive
// true and the other five setters false.
constexpr PremiumFlag kPremiumFlags[] = {
    {2, &LMDirectory::setAccelerator},        {4, &LMDirectory::setFirstInSearch},
    {8, &LMDirectory::setSecondInSearch},     {16, &LMDirectory::setThirdInSearch},
    {32, &LMDirectory::setUseOnSearchFilter}, {64, &LMDirectory::setDisplayIcon},
    {128, &LMDirectory::setDisplayBrand},
};

using CapabilityTarget = void (*)(Capability&, const std::string&);

// Capability types, in lower case, and the attribute each sets.
const std::unordered_map<std::string, CapabilityTarget>& capabilityTargets() {
    // Keys must stay in lower case, because setCapability lowers the type before the lookup; a key
    // with a capital would not be found.
    static const std::unordered_map<std::string, CapabilityTarget> table = {
        {"filetypessupported", [](Capability& c, const std::string& t) { c.setFileTypesSupported(t); }},
        {"selectableattachments",
         [](Capability& c, const std::string& t) {
             c.setSelectableAttachments(DirectoryXmlParser::boolValue(t));
         }},
        {"printemailbody",
         [](Capability& c, const std::string& t) { c.setPrintEmailBody(DirectoryXmlParser::boolValue(t)); }},
        {"jobsettings", [](Capability& c, const std::string& t) { c.setJobSettings(ReplyText::integer(t)); }},
        {"excludefiletypesbeforesubmission",
         [](Capability& c, const std::string& t) { c.setExcludeFileTypesBeforeSubmit(t); }},
        {"supportsrecommendation",
         [](Capability& c, const std::string& t) {
             c.setSupportsRecommendation(DirectoryXmlParser::boolValue(t));
         }},
        {"jobmaximumfiles",
         [](Capability& c, const std::string& t) { c.setJobMaximumFiles(ReplyText::integer(t)); }},
        {"contentdeliverymethods",
         [](Capability& c, const std::string& t) { c.setContentDeliveryMethods(t); }},
        {"jobmaximumfilesize",
         [](Capability& c, const std::string& t) { c.setJobMaximumFileSize(ReplyText::number(t)); }},
        {"jobquota", [](Capability& c, const std::string& t) { c.setJobQuota(ReplyText::integer(t)); }},
        {"servicedcountries", [](Capability& c, const std::string& t) { c.setServicedCountries(t); }},
        {"hidedirectoryaccelerator",
         [](Capability& c, const std::string& t) {
             c.setHideDirectoryAccelerator(DirectoryXmlParser::boolValue(t) ? 1 : 0);
         }},
    };
    return table;
}

std::string lowerCase(std::string text) {
    // Changes just the ASCII letters A to Z, whatever the locale; other bytes, such as those of
    // UTF-8 sequences, pass through.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Deletes the rows and detaches them from their owner.
template <class Row, class Owner>
void dropRows(Owner& owner, const std::vector<std::shared_ptr<Row>>& rows,
              void (Owner::*remove)(const std::vector<std::shared_ptr<Row>>&),
              const std::shared_ptr<LMManagedObjectContext>& context) {
    // After this check the rows are detached first and deleted second, so the owner does not keep
    // references to deleted rows.
    if (rows.empty()) {
        return;
    }
    (owner.*remove)(rows);
    DataAccessHelper::cleanUpCollectionInContext(rows, context);
}

}  // namespace

// Skips the leading parts in a fixed order, then judges one character: " +01" loses the space, the
// sign and the zero and is yes by its "1", while "no" stops at "n" and is no.
bool DirectoryXmlParser::boolValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

void DirectoryXmlParser::startElementAttributes(std::string_view path, const XmlAttributes& attributes) {
    auto relative = pathBelow(path, kSection);
    if (!relative || !context()) {
        return;
    }
    if (*relative == kDirectory) {
        startDirectory(attributes);
        return;
    }
    auto directory = lastDirectory();
    if (!directory) {
        return;
    }
    if (*relative == kService) {
        startNearbyService(*directory);
    } else if (*relative == kServiceLink) {
        startNearbyLink(attributes);
    } else if (*relative == kCapabilities) {
        if (!directory->Capabilities()) {
            directory->setCapabilities(context()->insertNew<Capability>());
        }
    } else if (*relative == kCapability) {
        // The type is an attribute but the value is the element's text, so the type is kept here
        // until the end handler calls setCapability.
        capabilityType_ = attributes.value("type");
    } else if (*relative == kAccount) {
        // Not yet attached: the end handler adds the account to the directory once the e-mail text
        // is known.
        account_ = context()->insertNew<DirectoryAccount>();
        account_->setPurpose(attributes.text("purpose"));
        account_->setName(attributes.text("name"));
    } else if (*relative == kDisclaimers) {
        directory->setDisclaimerDisplay(attributes.text("display"));
    } else if (*relative == kDisclaimer) {
        startDisclaimer();
    } else if (*relative == kDisclaimerLink) {
        if (versionChanged_ && disclaimer_) {
            disclaimer_->setLinkUrl(ReplyText::urlDecodedAttribute(attributes.get("to")));
        }
    }
}

void DirectoryXmlParser::endElementText(std::string_view path, const std::string& text) {
    auto relative = pathBelow(path, kSection);
    auto directory = lastDirectory();
    if (!relative || !directory || !context()) {
        return;
    }
    if (*relative == "/directory/name") {
        directory->setName(text);
    } else if (*relative == "/directory/icon") {
        directory->setIcon(ReplyText::urlDecoded(text));
    } else if (*relative == kCapability) {
        setCapability(*directory, text);
    } else if (*relative == kAccount) {
        if (account_) {
            account_->setEmail(text);
            directory->addAccountsObject(account_);
            account_.reset();
        }
    } else if (*relative == kMessage) {
        // Inserted here, since a message takes nothing but its text; startDirectory has already
        // dropped the former messages of a known directory, so they do not pile up.
        auto message = context()->insertNew<InfoMessage>();
        message->setText(text);
        directory->addMessagesObject(message);
    } else if (*relative == kDisclaimer) {
        endDisclaimer(*directory);
    } else if (versionChanged_ && disclaimer_ && *relative == "/directory/disclaimers/disclaimer/title") {
        disclaimer_->setTitle(text);
    } else if (versionChanged_ && disclaimer_ && *relative == "/directory/disclaimers/disclaimer/text") {
        disclaimer_->setText(text);
    } else if (versionChanged_ && disclaimer_ && *relative == kDisclaimerLink) {
        disclaimer_->setLinkText(text);
    } else if (*relative == kServiceLink) {
        // startNearbyLink already attached the link, so only its text is added; link_ is null if
        // no service was open.
        if (link_) {
            link_->setText(text);
        }
        link_.reset();
    } else if (serviceNearby_) {
        if (*relative == "/directory/service/name") {
            serviceNearby_->setName(text);
        } else if (*relative == "/directory/service/display") {
            serviceNearby_->setDisplay(text);
        } else if (*relative == "/directory/service/geolocation/latitude") {
            serviceNearby_->setGeoLatitude(ReplyText::number(text));
        } else if (*relative == "/directory/service/geolocation/longitude") {
            serviceNearby_->setGeoLongitude(ReplyText::number(text));
        } else if (*relative == "/directory/service/geolocation/distancerank") {
            serviceNearby_->setGeoDistanceRank(ReplyText::integer(text));
        } else if (*relative == "/directory/service/geolocation/distance") {
            // Kept as sent, unit words included.
            serviceNearby_->setGeoDistance(text);
        }
    }
}

std::shared_ptr<LMDirectory> DirectoryXmlParser::pplDirectory() {
    // The optional records that the lookup took place, and the pointer inside whether it found a
    // row. A null result is therefore remembered too, and several partner directories cost one
    // query.
    if (!pplDirectory_) {
        pplDirectory_ = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", context());
    }
    return *pplDirectory_;
}

void DirectoryXmlParser::startDirectory(const XmlAttributes& attributes) {
    // versionChanged_ must fall back to false here: otherwise an unchanged directory following a
    // new one would get its disclaimers a second time beside the kept ones. The child pointers are
    // cleared so that none refers to the previous directory's rows.
    versionChanged_ = false;
    serviceNearby_.reset();
    account_.reset();
    disclaimer_.reset();
    link_.reset();
    const std::string directoryId = attributes.value("id");
    const std::string type = attributes.value("type");
    const auto version = attributes.text("version");

    auto directory = DataAccessHelper::getDirectoryWithIdAndTypeOnContext(directoryId, type, context());
    if (directory) {
        dropRows(*directory, directory->Accounts(), &LMDirectory::removeAccounts, context());
        dropRows(*directory, directory->Messages(), &LMDirectory::removeMessages, context());
        const auto stored = directory->Version();
        // Two versions compare without regard to case, so "2A" equals "2a". If either is missing,
        // the optionals themselves are compared: both missing counts as the same, one missing as a
        // change.
        const bool sameVersion =
            stored && version ? equalsIgnoringCase(*stored, *version) : stored == version;
        // Must be decided before setVersion below overwrites the stored value, or no change would
        // be seen.
        if (!sameVersion) {
            dropRows(*directory, directory->Disclaimers(), &LMDirectory::removeDisclaimers, context());
            versionChanged_ = true;
        }
        // Done even if the reply has no service element for this directory, so old links do not
        // outlive the list.
        if (auto summary = directory->serviceNearby()) {
            dropRows(*summary, summary->Links(), &ServiceInfo::removeLinks, context());
        }
    } else {
        directory = context()->insertNew<LMDirectory>();
        if (equalsIgnoringCase(type, "PARTNER")) {
            // A partner directory reaches the cloud through the public one.
            if (auto ppl = pplDirectory()) {
                directory->addDirectoryObject(ppl);
            }
        }
        // A new row has no terms yet, so they must be read whatever the version says.
        versionChanged_ = true;
    }
    directories_.push_back(directory);

    directory->setVersion(version);
    directory->setDirectoryId(attributes.text("id"));
    const auto premium = static_cast<std::int64_t>(ReplyText::numberAttribute(attributes.get("premium")));
    directory->setPremium(premium);
    // Each flag is written, not just those whose bit is set, so a bit missing from the new list
    // clears its flag.
    for (const auto& flag : kPremiumFlags) {
        ((*directory).*flag.set)((premium & flag.bit) != 0);
    }
    directory->setType(attributes.text("type"));
}

void DirectoryXmlParser::startNearbyService(LMDirectory& directory) {
    serviceNearby_ = directory.serviceNearby();
    // For a stored summary, startDirectory has already removed the links; dropping again matters
    // when a directory carries a second service element, whose links then replace the first's.
    if (serviceNearby_) {
        dropRows(*serviceNearby_, serviceNearby_->Links(), &ServiceInfo::removeLinks, context());
    } else {
        serviceNearby_ = context()->insertNew<ServiceInfo>();
        directory.setServiceNearby(serviceNearby_);
    }
}

void DirectoryXmlParser::startNearbyLink(const XmlAttributes& attributes) {
    if (!serviceNearby_) {
        return;
    }
    link_ = context()->insertNew<Link>();
    // Attached at once, unlike accounts and disclaimers, which wait for their end element.
    serviceNearby_->addLinksObject(link_);
    link_->setType(attributes.text("type"));
    link_->setData(ReplyText::urlDecodedAttribute(attributes.get("data")));
}

void DirectoryXmlParser::setCapability(LMDirectory& directory, const std::string& text) {
    auto capabilities = directory.Capabilities();
    // Null when no capabilities element was started and the row had none from before; the value is
    // then dropped.
    if (!capabilities) {
        return;
    }
    const auto& table = capabilityTargets();
    // Types the table does not know are skipped. "JobQuota" becomes "jobquota" and its text goes
    // through ReplyText::integer to setJobQuota.
    if (auto it = table.find(lowerCase(capabilityType_)); it != table.end()) {
        it->second(*capabilities, text);
    }
}

void DirectoryXmlParser::startDisclaimer() {
    // Leaves disclaimer_ null for an unchanged version, which makes the title, text and link
    // branches of the handlers skip.
    if (versionChanged_) {
        disclaimer_ = context()->insertNew<Disclaimer>();
    }
}

void DirectoryXmlParser::endDisclaimer(LMDirectory& directory) {
    if (versionChanged_ && disclaimer_) {
        directory.addDisclaimersObject(disclaimer_);
    }
    // Runs whether or not a row was attached, so later texts find no finished disclaimer to
    // change.
    disclaimer_.reset();
}

}  // namespace lumora
