/*
 * Keeps the inbox entries in order while pages arrive, and derives from them what a search shows
 * and which badges a message gets. nextPage turns the mailbox count into positions, and mergePage
 * later folds the fetched messages in and decides whether a load-more row ends the list. That row
 * is the one string among the message entries, so the other methods recognise it by its variant
 * type. filtered returns a new vector and leaves the stored list as it was.
 */
#include "Email/Inbox/InboxMessageList.h"

#include <algorithm>

#include "Services/Helpers/TextCompare.h"

namespace lumora {

std::optional<InboxPage> InboxMessageList::nextPage(int count, int loaded) {
    // With 60 messages and none loaded, the page is 36 to 60; after 25 it is 11 to 35, and after
    // 50 it is 1 to 10.
    const int remaining = count - loaded;
    if (remaining < 1) return std::nullopt;
    return InboxPage{remaining > kPageSize ? remaining - kPageSize + 1 : 1, remaining};
}

void InboxMessageList::mergePage(int loaded, const std::vector<std::shared_ptr<EmailMessage>>& page,
                                 int count, const std::string& loadMoreText) {
    // The row's text is saved before the row is removed, so a text set by changeLoadMoreText
    // survives the merge. A restart at 0 leaves this empty and takes loadMoreText.
    std::optional<std::string> loadMore;
    if (loaded != 0) {
        if (!entries_.empty() && std::holds_alternative<std::string>(entries_.back()))
            loadMore = std::get<std::string>(entries_.back());
        if (!entries_.empty()) entries_.pop_back();
    } else {
        entries_.clear();
    }
    // The loaded messages are already in date order: only the page is
    // sorted, then merged in, which keeps the order a sort of the whole
    // list would give (earlier entries first among equals).
    const auto firstNew = static_cast<std::ptrdiff_t>(entries_.size());
    // Walking backwards puts the last reported message first, which also settles the order of
    // equal messages within the page. Null messages are skipped because the comparison below
    // dereferences without a test.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        if (!*it) continue;
        entries_.emplace_back(*it);
        (*it)->setPosition = static_cast<std::int32_t>(entries_.size() - 1);
    }
    const auto newerFirst = [](const InboxEntry& a, const InboxEntry& b) {
        const auto* ma = std::get_if<std::shared_ptr<EmailMessage>>(&a);
        const auto* mb = std::get_if<std::shared_ptr<EmailMessage>>(&b);
        if (!ma || !mb) return ma != nullptr && mb == nullptr;
        return (*ma)->compare(**mb) < 0;
    };
    // inplace_merge needs both ranges sorted by the same comparison, so the page is sorted first.
    std::stable_sort(entries_.begin() + firstNew, entries_.end(), newerFirst);
    std::inplace_merge(entries_.begin(), entries_.begin() + firstNew, entries_.end(), newerFirst);
    // For a count of 60, the row follows the page loaded after 25 (35 > 25) but not the one after
    // 50 (10).
    if (count - loaded > kPageSize) entries_.emplace_back(loadMore.value_or(loadMoreText));
}

std::vector<InboxEntry> InboxMessageList::filtered(const std::optional<std::string>& search) const {
    if (!search) return entries_;
    std::vector<InboxEntry> shown;
    shown.reserve(entries_.size());
    for (const auto& entry : entries_) {
        const auto* message = std::get_if<std::shared_ptr<EmailMessage>>(&entry);
        if (!message || matches(**message, *search)) shown.push_back(entry);
    }
    return shown;
}

void InboxMessageList::changeLoadMoreText(const std::string& text) {
    if (!entries_.empty() && std::holds_alternative<std::string>(entries_.back())) entries_.back() = text;
}

std::size_t InboxMessageList::messageCount() const {
    return hasLoadMoreRow() ? entries_.size() - 1 : entries_.size();
}

bool InboxMessageList::hasLoadMoreRow() const {
    return !entries_.empty() && std::holds_alternative<std::string>(entries_.back());
}

bool InboxMessageList::containsIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return found != text.end();
}

bool InboxMessageList::matches(const EmailMessage& message, std::string_view search) {
    // A message with neither subject nor sender never matches, even for an empty search text.
    return (message.subject && containsIgnoringCase(*message.subject, search)) ||
           (message.from && containsIgnoringCase(*message.from, search));
}

int badgeKindForFileName(std::string_view fileName) {
    // The order of the groups must follow kOffice, kPdf and kImage, since the index is returned as
    // the kind. Extensions match anywhere in the name: "a.docx" counts as office through ".doc",
    // and "a.pdf.png" as PDF because that group is tried earlier.
    static const std::vector<std::vector<std::string_view>> groups = {
        {".ppt", ".doc", ".rtf", ".xls", ".dot", ".pps", ".pot", ".xlt"},
        {".pdf"},
        {".jpg", ".jpe", ".png", ".gif", ".bmp", ".tif"},
    };
    for (std::size_t kind = 0; kind < groups.size(); ++kind)
        for (const auto extension : groups[kind])
            if (InboxMessageList::containsIgnoringCase(fileName, extension)) return static_cast<int>(kind);
    return InboxBadgeCounts::kOther;
}

InboxBadgeCounts badgeCounts(const EmailMessage& message, const std::string& bodyTitle) {
    InboxBadgeCounts badges;
    for (const auto& row : message.getParsedArray()) {
        if (row.title == bodyTitle || !row.part || !row.part->fileName || row.part->fileName->empty())
            continue;
        ++badges.counts[badgeKindForFileName(*row.part->fileName)];
    }
    return badges;
}

}  // namespace lumora
