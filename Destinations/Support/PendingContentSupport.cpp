/*
 * Sorts printers and directories into three groups by how much of the pending content their
 * directory takes, and trims that content for a chosen directory. Both grouping methods get a
 * level per entry from supportLevelOf and let appendTo place the entry. An email body can be
 * present in two renditions, so the level count and the trimming share one rule for which
 * rendition a destination does without. The functions keep no state of their own, but the support
 * check records its outcome on the shared content items.
 */
#include "Destinations/Support/PendingContentSupport.h"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {
namespace {

constexpr std::string_view kStandardRendition = ".html";
constexpr std::string_view kEnterpriseRendition = ".mht";

template <typename T>
void appendTo(ContentSupportLevel level, const T& item, std::vector<T>& full, std::vector<T>& partial,
              std::vector<T>& none) {
    switch (level) {
        case ContentSupportLevel::Full:
            full.push_back(item);
            break;
        case ContentSupportLevel::Partial:
            partial.push_back(item);
            break;
        case ContentSupportLevel::None:
            none.push_back(item);
            break;
    }
}

}  // namespace

bool PendingContentSupport::isEnterpriseDestination(const LMDirectory* directory) {
    const auto type = directory ? directory->Type() : std::nullopt;
    return PPLConfigurationConstants::DirectoryType(type) == DirectoryTypeCode::ENTERPRISE;
}

// Only email bodies are ever left out; a document of another type named "page.html" stays. The
// match ignores case and may fall anywhere in the name, so a body named "Mail.HTML" is left out
// for an enterprise destination and kept for others.
bool PendingContentSupport::isLeftOutRendition(const PrintableContent& item, bool enterpriseDestination) {
    if (item.type() != PrintableContentType::EmailBody) return false;
    const auto leftOut = enterpriseDestination ? kStandardRendition : kEnterpriseRendition;
    return platform::UnicodeText::containsIgnoringCase(item.fileName(), leftOut);
}

ContentSupportLevel PendingContentSupport::supportLevelOf(const LMDirectory* directory,
                                                          const PendingContent& pending) {
    const bool enterprise = isEnterpriseDestination(directory);
    std::size_t counted = 0;
    std::size_t supported = 0;
    for (const auto& item : pending) {
        if (!item) continue;
        // Asked of every item, even one left out below: the check records
        // the item's state against this directory.
        const bool ok = directory && item->isContentSupportedForDirectory(*directory);
        // A left-out rendition must not lower the level. With a .html body, a .mht body and a
        // photo for a non-enterprise directory, two items count; if only the photo is supported,
        // the result is Partial.
        if (isLeftOutRendition(*item, enterprise)) continue;
        ++counted;
        if (ok) ++supported;
    }
    // Tested before the zero case, so content with nothing to count gives Full, even for a null
    // directory. Once something counts, a null directory gives None.
    if (supported == counted) return ContentSupportLevel::Full;
    if (supported == 0) return ContentSupportLevel::None;
    return ContentSupportLevel::Partial;
}

std::optional<SupportGroupHead> PendingContentSupport::headOf(ContentSupportLevel level) {
    switch (level) {
        case ContentSupportLevel::Partial:
            return kPartialSupportHead;
        case ContentSupportLevel::None:
            return kNoSupportHead;
        case ContentSupportLevel::Full:
            break;
    }
    return std::nullopt;
}

PendingContentSupport::ServiceGroups PendingContentSupport::groupServices(
    const std::vector<std::shared_ptr<Service>>& services, const PendingContent& pending) {
    ServiceGroups groups;
    for (const auto& service : services) {
        if (!service) continue;
        const auto directory = service->Directory();
        appendTo(supportLevelOf(directory.get(), pending), service, groups.fullySupported,
                 groups.partlySupported, groups.notSupported);
    }
    // Each group is sorted in place through its pointer, after the split, so the order holds
    // within a group.
    for (auto* group : {&groups.fullySupported, &groups.partlySupported, &groups.notSupported}) {
        InterfaceHelper::sortResultsUsingMethodForArray(InterfaceHelper::kSortTopThenDistance, *group);
    }
    return groups;
}

PendingContentSupport::DirectoryGroups PendingContentSupport::groupDirectories(
    const std::vector<std::shared_ptr<LMDirectory>>& directories, const PendingContent& pending) {
    DirectoryGroups groups;
    for (const auto& directory : directories) {
        if (!directory) continue;
        appendTo(supportLevelOf(directory.get(), pending), directory, groups.fullySupported,
                 groups.partlySupported, groups.notSupported);
    }
    // Unlike services, directories keep their input order within each group.
    return groups;
}

PendingContent PendingContentSupport::filterPrintContentAccordingToDirectory(const LMDirectory* directory,
                                                                             const PendingContent& pending) {
    PendingContent copy = pending;
    const bool enterprise = isEnterpriseDestination(directory);
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (*it && isLeftOutRendition(**it, enterprise)) {
            // base() of a reverse iterator points one element past it, so the next one's base is
            // the match itself. Erasing invalidates the iterators, hence the break: only the last
            // match goes, and the caller's list is untouched.
            copy.erase(std::next(it).base());
            break;
        }
    }
    return copy;
}

}  // namespace lumora
