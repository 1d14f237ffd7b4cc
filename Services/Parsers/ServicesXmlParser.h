#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "Services/DataModel/Service.h"
#include "Services/Parsers/Parser.h"
#include "Services/Parsers/RowsById.h"

namespace lumora {

// Turns the service elements of a reply ("/response/body/services/service")
// into "Services" rows of the task's data context. A service already stored
// is updated in place; its links, sections and section tags are matched
// against the reply, kept when named again and deleted when not.
class ServicesXmlParser : public Parser {
public:
    static constexpr std::string_view kSection = "/response/body/services";

    ServicesXmlParser();

    std::string_view parseSection() const override { return kSection; }
    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;
    void endElementText(std::string_view path, const std::string& text) override;

    // The stored service of that id (without regard to case) in the
    // directory of that id and type, or nothing. The local printer discovery
    // replaces it.
    virtual std::shared_ptr<Service> getServiceFromCacheDirectoryIdDirectoryType(
        const std::string& serviceId, const std::string& directoryId, const std::string& directoryType);

    // The rows of this reply in document order; a service listed twice is
    // here twice.
    const std::vector<std::shared_ptr<Service>>& services() const { return services_; }
    std::shared_ptr<Service> service() const { return services_.empty() ? nullptr : services_.back(); }
    void setService(std::shared_ptr<Service> service) { services_.push_back(std::move(service)); }

    const std::shared_ptr<Section>& section() const { return section_; }
    void setSection(std::shared_ptr<Section> section) { section_ = std::move(section); }
    const std::shared_ptr<Link>& link() const { return link_; }
    void setLink(std::shared_ptr<Link> link) { link_ = std::move(link); }

    // Set by the search task; the parse does not consult it.
    bool isSearch() const { return isSearch_; }
    void setIsSearch(bool value) { isSearch_ = value; }

private:
    // Element handlers by the path below "/response/body/services".
    void startService(const XmlAttributes& attributes);
    void endService();
    void startSection(Service& service, const XmlAttributes& attributes);
    void endSection();
    void startTag(const XmlAttributes& attributes);
    void endTag(const std::string& text);
    void startLink(Service& service, const XmlAttributes& attributes);
    void attachToDirectory(const std::shared_ptr<Service>& service,
                           const std::shared_ptr<LMDirectory>& directory);
    void markNotOnServer();
    bool isPublicDirectoryReply() const;

    std::vector<std::shared_ptr<Service>> services_;
    std::shared_ptr<Section> section_;
    std::shared_ptr<Link> link_;
    // The tag being read: made into a row only when no stored tag of the
    // section has the same label and text.
    struct PendingTag {
        std::optional<std::string> label;
        std::int64_t xmlOrder = 0;
    };
    std::optional<PendingTag> sectionTag_;
    // The current service's links and sections and the current section's
    // tags: read from the context once when the element starts, with the
    // rows this reply adds appended.
    std::vector<std::shared_ptr<Link>> serviceLinks_;
    std::vector<std::shared_ptr<Section>> serviceSections_;
    std::vector<std::shared_ptr<SectionTag>> sectionTags_;
    std::int64_t serviceOrder_ = 10;
    std::int64_t tagOrder_ = 0;
    bool isSearch_ = false;
    RowsById<Service> servicesById_;
};

}  // namespace lumora
