#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace lumora {

class LMDirectory;
class PrintableContent;
class Service;

// How well a destination takes the pending content: every item, some of
// them, or none.
enum class ContentSupportLevel : int {
    Full = 0,
    Partial = 1,
    None = 2,
};

// The head of a group of destinations on the select-printer list and the
// directory grid: an image and the key of its text. Fully supporting
// destinations have no head.
struct SupportGroupHead {
    const char* imageName;
    const char* textKey;
};
inline constexpr SupportGroupHead kPartialSupportHead{"status_alert_", "notification44"};
inline constexpr SupportGroupHead kNoSupportHead{"status_error_", "notification45"};

// The pending content of a destination screen, in the order its source
// handed it over. The items are shared: the support check writes their
// isSupported state.
using PendingContent = std::vector<std::shared_ptr<PrintableContent>>;

// Every destination screen classifies candidates and filters the pending
// content through this one rule, so that a printer the list calls fully
// supporting is one that takes every file it is then handed.
//
// An e-mail body comes in two renditions: "Email Message.html" for every
// destination and, when the enterprise account is active, "Email
// Message.mht" for enterprise destinations. Each destination takes one of them; the other is left out of
// its count and out of what it is handed.
//
// A missing directory (a service without one) counts as a directory with
// nothing stored: enterprise (no type) and accepting no file.
//
// Threads: the main thread only, on directories and services of the main
// data context (a screen that received them from a worker fetches them there
// again first): the check reads stored attributes.
class PendingContentSupport {
public:
    PendingContentSupport() = delete;

    // Whether the directory is an enterprise destination: its type code is
    // the enterprise one, that is its Type is "ENTERPRISE" in any letter
    // case or missing. LMDirectory::isEnterprise and a case-blind comparison
    // of Type with "ENTERPRISE" answer alike; screens ask here so that there
    // is one test. A missing directory is enterprise.
    static bool isEnterpriseDestination(const LMDirectory* directory);

    // Whether the item is the e-mail body rendition the destination does not
    // take: type e-mail body and ".html" (enterprise) or ".mht" (any other)
    // anywhere in its name, in any letter case.
    static bool isLeftOutRendition(const PrintableContent& item, bool enterpriseDestination);

    // Counts the items the directory supports, asking the support check of
    // every item (left-out renditions included, so each item's isSupported
    // reflects this directory). Full when every counted item is supported,
    // also when nothing is counted; None when none is; Partial otherwise.
    static ContentSupportLevel supportLevelOf(const LMDirectory* directory, const PendingContent& pending);

    // The head of a level's group; nothing for Full.
    static std::optional<SupportGroupHead> headOf(ContentSupportLevel level);

    struct ServiceGroups {
        std::vector<std::shared_ptr<Service>> fullySupported;
        std::vector<std::shared_ptr<Service>> partlySupported;
        std::vector<std::shared_ptr<Service>> notSupported;
    };
    // Each service classified with its own Directory, then each group sorted
    // top services first, then nearest (InterfaceHelper's method 0).
    //
    // Both groupings read each item's file size once per call (not once per
    // entry and item) and check each distinct directory once; the levels
    // and the items' isSupported end as supportLevelOf for each entry in
    // turn would leave them.
    static ServiceGroups groupServices(const std::vector<std::shared_ptr<Service>>& services,
                                       const PendingContent& pending);

    struct DirectoryGroups {
        std::vector<std::shared_ptr<LMDirectory>> fullySupported;
        std::vector<std::shared_ptr<LMDirectory>> partlySupported;
        std::vector<std::shared_ptr<LMDirectory>> notSupported;
    };
    // Each directory classified as itself, in the order given: the grid
    // orders its groups itself.
    static DirectoryGroups groupDirectories(const std::vector<std::shared_ptr<LMDirectory>>& directories,
                                            const PendingContent& pending);

    // What a destination is handed: a copy of the pending content without
    // the last rendition the directory does not take. The screen's own list
    // stays as it is.
    static PendingContent filterPrintContentAccordingToDirectory(const LMDirectory* directory,
                                                                 const PendingContent& pending);
};

}  // namespace lumora
