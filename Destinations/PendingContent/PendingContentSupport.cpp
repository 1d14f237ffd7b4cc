/*
 * Sorts destinations by how much of the pending content they take, asking the support check about
 * each item and counting the answers. checkItems does the counting: supportLevelOf runs it for a
 * single directory, while the two grouping calls go through a ListClassification that remembers
 * each directory's outcome. The check leaves its result in the shared pending items, so order
 * matters: after a call they reflect the last entry classified. Filtering works on a copy of the
 * list and uses the same left-out test as the count.
 */
#include "Destinations/PendingContent/PendingContentSupport.h"

#include <cstddef>
#include <iterator>
#include <string_view>
#include <unordered_map>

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

// Entries keep their input order within each group, since each one is appended as it is
// classified.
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

// The state each item's failed check wrote against one directory, by the
// item's place in the pending list (nothing where it passed).
using FailedChecks = std::vector<std::optional<ContentSupportState>>;

// Compares the supported items with the counted ones. For an enterprise directory and a PDF, an
// ".html" body and an ".mht" body, the ".html" one is checked but not counted; if only the ".mht"
// passes, 1 of 2 gives Partial. Without a directory no check runs and each counted item is
// unsupported.
ContentSupportLevel checkItems(const LMDirectory* directory, const PendingContent& pending,
                               PrintableContent::SizeReading size, FailedChecks* failed) {
    const bool enterprise = PendingContentSupport::isEnterpriseDestination(directory);
    std::size_t counted = 0;
    std::size_t supported = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto& item = pending[i];
        if (!item) continue;
        // Asked of every item, even one left out below: the check records
        // the item's state against this directory.
        const bool ok = directory && item->isContentSupportedForDirectory(*directory, size);
        // Recorded before the left-out test below, so a later replay also restores the state of
        // renditions that don't count.
        if (directory && !ok && failed) (*failed)[i] = item->isSupported();
        if (PendingContentSupport::isLeftOutRendition(*item, enterprise)) continue;
        ++counted;
        if (ok) ++supported;
    }
    // Tested before the zero case: when nothing is counted, 0 equals 0 and the level must be Full,
    // not None.
    if (supported == counted) return ContentSupportLevel::Full;
    if (supported == 0) return ContentSupportLevel::None;
    return ContentSupportLevel::Partial;
}

// The classification of one list against the pending content: each item's
// file is measured once, before the first check, and each distinct directory
// is checked once (many services share one). A directory met again writes the
// states its first check wrote, so that every item ends as the check of each
// entry in turn would have left it.
class ListClassification {
public:
    // Keeps a reference, so the pending list must outlive this object and keep its length and
    // order: the recorded states are matched to items by position.
    explicit ListClassification(const PendingContent& pending) : pending_(pending) {}

    // Answers from the stored outcome if the directory was met before, otherwise measures, checks
    // and stores. A null directory is a key like any other, so services without one share a single
    // outcome.
    ContentSupportLevel levelOf(const std::shared_ptr<LMDirectory>& directory) {
        const auto known = outcomes_.find(directory.get());
        if (known != outcomes_.end()) {
            replay(known->second.failed);
            return known->second.level;
        }
        measureOnce();
        // The failed list starts with one empty slot per pending item, which lets checkItems write
        // by index without growing it.
        Outcome outcome{directory, ContentSupportLevel::Full, FailedChecks(pending_.size())};
        outcome.level =
            checkItems(directory.get(), pending_, PrintableContent::SizeReading::AsMeasured, &outcome.failed);
        return outcomes_.emplace(directory.get(), std::move(outcome)).first->second.level;
    }

private:
    struct Outcome {
        // Without this, a freed directory's address could be reused by another one, which would
        // then get the wrong level.
        std::shared_ptr<LMDirectory> directory;  // keeps the key's object alive
        ContentSupportLevel level;
        FailedChecks failed;
    };

    // Called only when a directory has to be checked, so a list without entries reads no file.
    void measureOnce() {
        if (measured_) return;
        measured_ = true;
        for (const auto& item : pending_)
            if (item) item->measureFileSize();
    }
    // A filled slot implies a non-null item, because checkItems skips null ones before recording;
    // that is why the item is used here without a test.
    void replay(const FailedChecks& failed) const {
        for (std::size_t i = 0; i < failed.size(); ++i)
            if (failed[i]) pending_[i]->setIsSupported(*failed[i]);
    }

    const PendingContent& pending_;
    bool measured_ = false;
    std::unordered_map<const LMDirectory*, Outcome> outcomes_;
};

}  // namespace

bool PendingContentSupport::isEnterpriseDestination(const LMDirectory* directory) {
    const auto type = directory ? directory->Type() : std::nullopt;
    return PPLConfigurationConstants::DirectoryType(type) == DirectoryTypeCode::ENTERPRISE;
}

bool PendingContentSupport::isLeftOutRendition(const PrintableContent& item, bool enterpriseDestination) {
    if (item.type() != PrintableContentType::EmailBody) return false;
    const auto leftOut = enterpriseDestination ? kStandardRendition : kEnterpriseRendition;
    return platform::UnicodeText::containsIgnoringCase(item.fileName(), leftOut);
}

// Measures file sizes during the check and keeps no failed states, as there is no second entry to
// replay them for.
ContentSupportLevel PendingContentSupport::supportLevelOf(const LMDirectory* directory,
                                                          const PendingContent& pending) {
    return checkItems(directory, pending, PrintableContent::SizeReading::Measure, nullptr);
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
    ListClassification classification(pending);
    for (const auto& service : services) {
        if (!service) continue;
        appendTo(classification.levelOf(service->Directory()), service, groups.fullySupported,
                 groups.partlySupported, groups.notSupported);
    }
    // Goes through pointers so that the groups themselves are sorted, not copies of them.
    for (auto* group : {&groups.fullySupported, &groups.partlySupported, &groups.notSupported}) {
        InterfaceHelper::sortResultsUsingMethodForArray(InterfaceHelper::kSortTopThenDistance, *group);
    }
    return groups;
}

PendingContentSupport::DirectoryGroups PendingContentSupport::groupDirectories(
    const std::vector<std::shared_ptr<LMDirectory>>& directories, const PendingContent& pending) {
    DirectoryGroups groups;
    ListClassification classification(pending);
    for (const auto& directory : directories) {
        if (!directory) continue;
        appendTo(classification.levelOf(directory), directory, groups.fullySupported, groups.partlySupported,
                 groups.notSupported);
    }
    return groups;
}

PendingContent PendingContentSupport::filterPrintContentAccordingToDirectory(const LMDirectory* directory,
                                                                             const PendingContent& pending) {
    PendingContent copy = pending;
    const bool enterprise = isEnterpriseDestination(directory);
    // Searches from the end and removes at most one item, the last match.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (*it && isLeftOutRendition(**it, enterprise)) {
            // A reverse iterator's base() is one place past its element, so the next one's base()
            // is the element itself: for the last of 3 items, base() is position 3 and
            // next(it).base() is position 2. The erase invalidates the iterators, so the loop must
            // stop here.
            copy.erase(std::next(it).base());
            break;
        }
    }
    return copy;
}

}  // namespace lumora
