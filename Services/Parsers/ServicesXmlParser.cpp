/*
 * Merges the services of a reply into stored rows by marking and sweeping. When a stored service
 * starts, its links, sections and tags are marked as not on the server; each one the reply names
 * again loses the mark, and whatever is still marked when its section or service ends is removed.
 * Child elements act on the service started last. The pending section, link and tag and the cached
 * lists describe one element at a time, so events must arrive in document order.
 */
#include "Services/Parsers/ServicesXmlParser.h"

#include <unordered_map>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Parsers/ReleaseFields.h"
#include "Services/Parsers/ReplyText.h"

namespace lumora {

namespace {

// Both sides present and equal: a missing value never matches.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // Two missing labels therefore count as different: such a tag is inserted anew, and a stored
    // one keeps its mark and is removed at the section's end.
    return a && b && *a == *b;
}

using ServiceTextTarget = void (*)(Service&, const std::string&);

// Element texts copied into the service at the element's end, by the path
// below "/response/body/services".
const std::unordered_map<std::string_view, ServiceTextTarget>& serviceTextTargets() {
    // Built on the first call and kept afterwards. The keys are views of string literals, which
    // live as long as the program.
    static const std::unordered_map<std::string_view, ServiceTextTarget> table = {
        {"/service/name", [](Service& s, const std::string& t) { s.setName(t); }},
        {"/service/display", [](Service& s, const std::string& t) { s.setDisplay(t); }},
        {"/service/icon", [](Service& s, const std::string& t) { s.setIcon(ReplyText::urlDecoded(t)); }},
        {"/service/brand", [](Service& s, const std::string& t) { s.setBrand(ReplyText::urlDecoded(t)); }},
        {"/service/segment", [](Service& s, const std::string& t) { s.setSegmentText(t); }},
        {"/service/geolocation/latitude",
         [](Service& s, const std::string& t) { s.setGeoLatitude(ReplyText::number(t)); }},
        {"/service/geolocation/longitude",
         [](Service& s, const std::string& t) { s.setGeoLongitude(ReplyText::number(t)); }},
        {"/service/geolocation/distancerank",
         [](Service& s, const std::string& t) { s.setGeoDistanceRank(ReplyText::integer(t)); }},
        {"/service/geolocation/distance",
         [](Service& s, const std::string& t) { s.setGeoDistance(ReplyText::number(t)); }},
        {"/service/connection/type",
         [](Service& s, const std::string& t) { s.setConnectionType(ReplyText::integer(t)); }},
        {"/service/connection/data", [](Service& s, const std::string& t) { s.setConnectionData(t); }},
        {"/service/company/name", [](Service& s, const std::string& t) { s.setCompanyName(t); }},
        {"/service/company/department", [](Service& s, const std::string& t) { s.setCompanyDepartment(t); }},
        {"/service/company/organization",
         [](Service& s, const std::string& t) { s.setCompanyOrganization(t); }},
        {"/service/company/logo", [](Service& s, const std::string& t) { s.setCompanyLogo(t); }},
        {"/service/device/color",
         [](Service& s, const std::string& t) { s.setDeviceColor(ReplyText::isYes(t)); }},
        {"/service/device/modelname", [](Service& s, const std::string& t) { s.setDeviceModelName(t); }},
        {"/service/device/duplex",
         [](Service& s, const std::string& t) { s.setDeviceDuplex(ReplyText::isYes(t)); }},
        {"/service/device/mediasize", [](Service& s, const std::string& t) { s.setDeviceMediaSize(t); }},
        {"/service/device/type",
         [](Service& s, const std::string& t) { s.setDeviceType(ReplyText::integer(t)); }},
        {"/service/device/network/host", [](Service& s, const std::string& t) { s.setNetworkHost(t); }},
        {"/service/device/network/hoststatus",
         [](Service& s, const std::string& t) { s.setNetworkHostStatus(t); }},
        {"/service/device/network/contentaccount",
         [](Service& s, const std::string& t) { s.setNetworkContentAccount(t); }},
    };
    return table;
}

constexpr std::string_view kServiceRoot = "/service";
constexpr std::string_view kSectionPath = "/service/sections/section";
constexpr std::string_view kTag = "/service/sections/section/tag";
constexpr std::string_view kLink = "/service/links/link";
constexpr std::string_view kServiceRelease = "/service/release";
constexpr std::string_view kSegment = "/service/segment";

}  // namespace

ServicesXmlParser::ServicesXmlParser() {
    enableDirectoryCache();
}

bool ServicesXmlParser::isPublicDirectoryReply() const {
    // False when there is no directory. The answer decides in startService which directory a
    // service is looked up in and attached to.
    return directory() && directory()->isPPL();
}

void ServicesXmlParser::startElementAttributes(std::string_view path, const XmlAttributes& attributes) {
    // Leaves the path below the services element: "/response/body/services/service/name" becomes
    // "/service/name". Elements outside that section are ignored, as is the whole section when
    // there is no context to hold rows.
    auto relative = pathBelow(path, kSection);
    if (!relative || !context()) {
        return;
    }
    if (*relative == kServiceRoot) {
        startService(attributes);
        return;
    }
    auto current = service();
    if (!current) {
        return;
    }
    if (*relative == kSectionPath) {
        startSection(*current, attributes);
    } else if (*relative == kTag) {
        startTag(attributes);
    } else if (*relative == kLink) {
        startLink(*current, attributes);
    } else if (*relative == kSegment) {
        // The segment's type and icon are attributes and are read here; its text is stored at the
        // element's end through the text table.
        current->setSegmentType(ReplyText::integerAttribute(attributes.get("type")));
        current->setSegmentIcon(ReplyText::urlDecodedAttribute(attributes.get("icon")));
    } else if (auto release = pathBelow(*relative, kServiceRelease)) {
        readReleaseAttributes(*current, *release, attributes);
    }
}

void ServicesXmlParser::endElementText(std::string_view path, const std::string& text) {
    auto relative = pathBelow(path, kSection);
    auto current = service();
    if (!relative || !current) {
        return;
    }
    if (*relative == kServiceRoot) {
        endService();
    } else if (*relative == kSectionPath) {
        endSection();
    } else if (*relative == kTag) {
        endTag(text);
    } else if (*relative == kLink) {
        // The link row exists since the start of the element, but its text is complete only now.
        // The reset keeps later text from reaching this link.
        if (link_) {
            link_->setText(text);
        }
        link_.reset();
    } else if (auto it = serviceTextTargets().find(*relative); it != serviceTextTargets().end()) {
        it->second(*current, text);
    } else if (auto release = pathBelow(*relative, kServiceRelease)) {
        readReleaseText(*current, *release, text);
    }
}

std::shared_ptr<Service> ServicesXmlParser::getServiceFromCacheDirectoryIdDirectoryType(
    const std::string& serviceId, const std::string& directoryId, const std::string& directoryType) {
    // A directory that can be resolved is searched through the index, which reads its services
    // once; otherwise the context is queried directly. Because the index is not read again,
    // startService and attachToDirectory must report each row that joins or leaves a directory.
    auto owner = getDirectoryType(directoryId, directoryType);
    if (!owner) {
        return DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext(
            serviceId, directoryId, directoryType, context());
    }
    return servicesById_.find(
        *owner, serviceId, [](const LMDirectory& d) { return d.Services(); },
        [](const Service& s) { return s.ServiceId(); });
}

void ServicesXmlParser::startService(const XmlAttributes& attributes) {
    // In a public directory's reply, each service belongs to the "PARTNER" directory named by its
    // own attribute. In other replies the lookup uses the type of the parser's directory, or an
    // empty type when there is none, and the row is attached to that directory.
    const bool publicReply = isPublicDirectoryReply();
    const std::string lookupType =
        publicReply ? "PARTNER" : (directory() ? directory()->Type().value_or("") : "");
    const std::string serviceId = attributes.value("id");
    const std::string directoryId = attributes.value("directory");

    auto row = getServiceFromCacheDirectoryIdDirectoryType(serviceId, directoryId, lookupType);
    const bool found = row != nullptr;
    if (!found) {
        row = context()->insertNew<Service>();
    }
    // From here on service() returns this row, which is how the child elements find their owner.
    services_.push_back(row);
    // Must run before setServiceId below: the index entry to remove is filed under the id the row
    // had until now.
    attachToDirectory(row, publicReply ? getDirectoryType(directoryId, "PARTNER") : getDirectoryOnContext());
    // The service's links and sections are read once here, not again at
    // every element that looks at them: each read is a lookup per row in the
    // context, and a reply names every link and section.
    serviceLinks_.clear();
    serviceSections_.clear();
    if (found) {
        serviceLinks_ = row->Links();
        serviceSections_ = row->Sections();
        // Works on the two cached lists, so it has to follow their filling and come before any
        // child element is read.
        markNotOnServer();
    }

    row->setServiceId(attributes.text("id"));
    row->setDirectoryId(attributes.text("directory"));
    row->setStatus(attributes.text("status"));
    const std::int64_t top = ReplyText::integerAttribute(attributes.get("top"));
    row->setTop(top);
    row->setServiceHash(attributes.text("hash"));
    row->setPopularity(ReplyText::numberAttribute(attributes.get("popularity")));
    row->setSettings(ReplyText::integerAttribute(attributes.get("settings")));
    // A nonzero "top" is used as the position itself, and the counter, which starts at 10,
    // advances only for the others. Services with top 0, 2 and 0 get the positions 10, 2 and 11.
    row->setXmlOrder(top != 0 ? top : serviceOrder_++);
    // Once the lookup has indexed the directory, a later service element with the same id, even in
    // other letter case, finds this row instead of inserting a second one.
    if (auto owner = row->Directory()) {
        servicesById_.add(owner->objectId(), serviceId, row);
    }
}

void ServicesXmlParser::attachToDirectory(const std::shared_ptr<Service>& row,
                                          const std::shared_ptr<LMDirectory>& owner) {
    auto previous = row->Directory();
    if (previous == owner) {
        return;
    }
    if (previous) {
        // Keeps later lookups in the old directory from returning a row that has moved away. The
        // row pointer is passed so that another row filed under the same id stays in the index.
        servicesById_.remove(previous->objectId(), row->ServiceId().value_or(""), row.get());
    }
    row->setDirectory(owner);
}

void ServicesXmlParser::markNotOnServer() {
    for (const auto& link : serviceLinks_) {
        link->setNotOnServer(true);
    }
    for (const auto& section : serviceSections_) {
        section->setNotOnServer(true);
        // Tags carry their own marks because a section that is kept can still lose some of its
        // tags.
        for (const auto& tag : section->SectionTags()) {
            tag->setNotOnServer(true);
        }
    }
}

void ServicesXmlParser::startSection(Service& row, const XmlAttributes& attributes) {
    const auto title = attributes.text("title");
    const auto type = attributes.text("type");
    const auto icon = attributes.text("icon");
    // Cleared before the search, since an empty section_ is what tells the code below that no
    // match was found.
    section_.reset();
    sectionTags_.clear();
    for (const auto& candidate : serviceSections_) {
        // Title, type and icon together identify a section. If only the icon changes, a new
        // section is inserted, and the old one stays marked until endService removes it.
        if (sameText(candidate->Title(), title) && sameText(candidate->Type(), type) &&
            sameText(candidate->Icon(), icon)) {
            section_ = candidate;
            section_->setNotOnServer(false);
            // Only a matched section has stored tags to compare with; a new one starts from the
            // empty list.
            sectionTags_ = section_->SectionTags();
            break;
        }
    }
    if (!section_) {
        section_ = context()->insertNew<Section>();
        row.addSectionsObject(section_);
        // Added to the list so that a second section element with the same three values reuses
        // this row.
        serviceSections_.push_back(section_);
    }
    section_->setType(type);
    section_->setTitle(title);
    section_->setIcon(icon);
    // Tag positions start at 0 in each section, so they can only be compared within one section.
    tagOrder_ = 0;
}

void ServicesXmlParser::endSection() {
    if (!section_) {
        return;
    }
    // Collected first and removed in one call, so sectionTags_ is not changed while it is being
    // walked.
    std::vector<std::shared_ptr<SectionTag>> unseen;
    for (const auto& tag : sectionTags_) {
        if (tag->notOnServer()) {
            unseen.push_back(tag);
        }
    }
    if (!unseen.empty()) {
        // The section lets go of the tags before they are cleaned up, so that it does not keep
        // referring to rows on their way out.
        section_->removeSectionTags(unseen);
        DataAccessHelper::cleanUpCollectionInContext(unseen, context());
    }
    // With no current section, a tag that ends before the next section starts is dropped by
    // endTag.
    section_.reset();
    sectionTags_.clear();
}

void ServicesXmlParser::startTag(const XmlAttributes& attributes) {
    // The label is known now but the text only at the end of the element, so matching has to wait
    // for endTag. The position is taken here, in the order in which tags start.
    sectionTag_ = PendingTag{attributes.text("label"), tagOrder_++};
}

void ServicesXmlParser::endTag(const std::string& text) {
    // A tag needs a section to belong to; without one the pending tag is discarded and no row is
    // made.
    if (!section_ || !sectionTag_) {
        sectionTag_.reset();
        return;
    }
    const std::optional<std::string> tagText(text);
    for (const auto& stored : sectionTags_) {
        if (sameText(stored->Label(), sectionTag_->label) && sameText(stored->Text(), tagText)) {
            // The match ignores position, so reordered tags keep their rows. If A and B are stored
            // at 0 and 1 and the reply lists B first, B gets 0 and A gets 1.
            stored->setXmlOrder(sectionTag_->xmlOrder);
            stored->setNotOnServer(false);
            sectionTag_.reset();
            return;
        }
    }
    // A changed text also leads here: a tag "Floor" going from "1" to "2" becomes a new row, while
    // the old one keeps its mark and is removed by endSection.
    auto tag = context()->insertNew<SectionTag>();
    tag->setLabel(sectionTag_->label);
    tag->setXmlOrder(sectionTag_->xmlOrder);
    tag->setText(tagText);
    section_->addSectionTagsObject(tag);
    // Comes last because the pointer is moved from. The entry lets a repeated tag in this section
    // match the new row.
    sectionTags_.push_back(std::move(tag));
    sectionTag_.reset();
}

void ServicesXmlParser::startLink(Service& row, const XmlAttributes& attributes) {
    const auto type = attributes.text("type");
    // Decoded before the comparison because rows store the decoded form: "a%20b" has to match a
    // stored "a b". Data that does not decode is missing and matches nothing, so such a link is
    // inserted anew.
    const auto data = ReplyText::urlDecodedAttribute(attributes.get("data"));
    link_.reset();
    for (const auto& candidate : serviceLinks_) {
        if (sameText(candidate->Data(), data) && sameText(candidate->Type(), type)) {
            link_ = candidate;
            // Taking the mark away is what saves the link from removal in endService.
            link_->setNotOnServer(false);
            break;
        }
    }
    if (!link_) {
        link_ = context()->insertNew<Link>();
        row.addLinksObject(link_);
        // Added to the list so that the same link named twice in one service yields one row.
        serviceLinks_.push_back(link_);
    }
    link_->setType(type);
    link_->setData(data);
}

// Sweeps links and whole sections only; the tags of sections named in the reply were already dealt
// with as each section ended.
void ServicesXmlParser::endService() {
    auto row = service();
    std::vector<std::shared_ptr<Link>> unseenLinks;
    for (const auto& link : serviceLinks_) {
        if (link->notOnServer()) {
            unseenLinks.push_back(link);
        }
    }
    // Nothing is touched when the reply named every link again.
    if (!unseenLinks.empty()) {
        row->removeLinks(unseenLinks);
        DataAccessHelper::cleanUpCollectionInContext(unseenLinks, context());
    }
    std::vector<std::shared_ptr<Section>> unseenSections;
    for (const auto& section : serviceSections_) {
        if (section->notOnServer()) {
            unseenSections.push_back(section);
        }
    }
    if (!unseenSections.empty()) {
        row->removeSections(unseenSections);
        // The model deletes a section's tags with it.
        DataAccessHelper::cleanUpCollectionInContext(unseenSections, context());
    }
    // Releases the lists' hold on the rows, including those just removed. The service itself stays
    // in services_, so service() still returns it until the next one starts.
    serviceLinks_.clear();
    serviceSections_.clear();
}

}  // namespace lumora
