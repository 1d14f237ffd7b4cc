#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumora {

class Section;

// How a location's descriptive sections read, shared by its sections list
// and its full pages. Stored objects: the thread of their data context.
class LocationSections {
public:
    LocationSections() = delete;

    // The first section whose Type is the kind exactly; nothing when none is.
    static std::shared_ptr<Section> getSection(const std::string& kind,
                                               const std::vector<std::shared_ptr<Section>>& sections);
    // The section's lines by XmlOrder, ascending (a tag without an order
    // first; equal orders keep the store's order), each "label\ntext".
    static std::vector<std::string> tagLines(const std::shared_ptr<Section>& section);
    // The section's tag texts by XmlOrder, joined by ", ".
    static std::string joinedTexts(const std::shared_ptr<Section>& section);
};

}  // namespace lumora
