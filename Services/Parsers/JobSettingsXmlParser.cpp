#include "Services/Parsers/JobSettingsXmlParser.h"

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/SettingType.h"
#include "Services/Parsers/ReplyText.h"

namespace lumora {
namespace {

// The element path below either root form, or nothing for other paths.
std::optional<std::string_view> belowSettingsRoot(std::string_view path) {
    for (std::string_view root :
         {std::string_view("/settings"), std::string_view("/response/body/settings")}) {
        if (path.substr(0, root.size()) == root && (path.size() == root.size() || path[root.size()] == '/')) {
            return path.substr(root.size());
        }
    }
    return std::nullopt;
}

}  // namespace

void JobSettingsXmlParser::startElementAttributes(std::string_view path, const XmlAttributes& attributes) {
    const auto below = belowSettingsRoot(path);
    if (!below) {
        return;
    }
    if (below->empty()) {
        startSettings(attributes);
    } else if (*below == "/type") {
        startType(attributes);
    }
    // "/type/item" carries nothing the row keeps.
}

void JobSettingsXmlParser::startSettings(const XmlAttributes& attributes) {
    if (!context()) {
        return;
    }
    const auto directory = getDirectoryOnContext();
    const std::string directoryId = directory ? directory->DirectoryId().value_or("") : std::string();
    jobSettings_ = DataAccessHelper::getJobSettingsForDirectoryIdOnContext(directoryId, context());
    if (jobSettings_) {
        // The new list replaces the old one. The old options are deleted, not
        // only unlinked, so that no orphan rows pile up in the store.
        const auto old = jobSettings_->settingTypes();
        jobSettings_->removeSettingTypes(old);
        DataAccessHelper::cleanUpCollectionInContext(old, context());
    } else {
        jobSettings_ = context()->insertNew<JobSettings>();
    }
    jobSettings_->setDirectory(attributes.text("directory"));
    jobSettings_->setBitmask(ReplyText::integerAttribute(attributes.get("bitmask")));
}

void JobSettingsXmlParser::startType(const XmlAttributes& attributes) {
    if (!jobSettings_ || !context()) {
        return;
    }
    auto type = context()->insertNew<SettingType>();
    type->setMask(ReplyText::integerAttribute(attributes.get("mask")));
    type->setName(attributes.text("name"));
    type->setContent(attributes.text("content"));
    jobSettings_->addSettingTypesObject(type);
}

}  // namespace lumora
