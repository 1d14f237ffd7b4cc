/*
 * Turns a location section's tags into display text. Both text methods go through orderedTags, so
 * they share one order and one treatment of missing sections and null tags, while finding a
 * section is left to MoreAboutThis.
 */
#include "Destinations/Location/LocationSections.h"

#include <algorithm>

#include "App/Kit/Nearby/MoreAboutThis.h"
#include "Platform/Foundation/FormatString.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"

namespace lumora {

namespace {

// A null section gives an empty list, so callers can pass a failed lookup straight in.
std::vector<std::shared_ptr<SectionTag>> orderedTags(const std::shared_ptr<Section>& section) {
    std::vector<std::shared_ptr<SectionTag>> tags;
    if (!section) return tags;
    for (auto& tag : section->SectionTags())
        if (tag) tags.push_back(std::move(tag));
    // The sort must be stable: tags with equal or missing orders compare equal, and a plain sort
    // could shuffle them.
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) {
        return a->XmlOrder().value_or(0) < b->XmlOrder().value_or(0);
    });
    return tags;
}

}  // namespace

std::shared_ptr<Section> LocationSections::getSection(const std::string& kind,
                                                      const std::vector<std::shared_ptr<Section>>& sections) {
    // One rule with the pages that decide whether to offer this screen.
    return MoreAboutThis::sectionOfKind(kind, sections);
}

std::vector<std::string> LocationSections::tagLines(const std::shared_ptr<Section>& section) {
    std::vector<std::string> lines;
    for (const auto& tag : orderedTags(section))
        lines.push_back(
            platform::formatString("%@\n%@", tag->Label().value_or(""), tag->Text().value_or("")));
    return lines;
}

std::string LocationSections::joinedTexts(const std::shared_ptr<Section>& section) {
    std::string joined;
    const auto tags = orderedTags(section);
    // The comma follows every text but the last: A, B and C give "A, B, C".
    for (std::size_t i = 0; i < tags.size(); ++i)
        joined += platform::formatString(i + 1 < tags.size() ? "%@, " : "%@", tags[i]->Text().value_or(""));
    return joined;
}

}  // namespace lumora
