#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Email/Model/EmailMessage.h"

namespace lumora {

// The messages of one page fetch: positions counted from 1 for the oldest
// message of the mailbox, both ends included.
struct InboxPage {
    int from = 1;
    int to = 0;
};

// One entry of the inbox: a message, or the text of the load-more row.
using InboxEntry = std::variant<std::shared_ptr<EmailMessage>, std::string>;

// The inbox's list: the loaded messages newest first and, while older
// messages remain on the server, the load-more row at the end. The screen
// keeps one on the main thread; nothing here locks.
class InboxMessageList {
public:
    static constexpr int kPageSize = 25;

    // The next page of the 25 newest messages not yet loaded, out of a
    // mailbox of `count` after `loaded` messages; nothing when the mailbox
    // holds no message beyond them (an empty mailbox asks for nothing).
    static std::optional<InboxPage> nextPage(int count, int loaded);

    // Merges a page (in the order the client reported it) after `loaded`
    // messages: 0 starts the list again. Each message's place from the
    // newest (setPosition) is its index as it joins; then the list is put in
    // date order, newest first, and the load-more row follows while the
    // mailbox of `count` holds more than the loaded ones. The row keeps the
    // text it had (a search's), else takes `loadMoreText`.
    void mergePage(int loaded, const std::vector<std::shared_ptr<EmailMessage>>& page, int count,
                   const std::string& loadMoreText);

    // The entries shown for a search text: every entry without one;
    // otherwise each message whose subject, or failing that whose sender,
    // holds the text in any mix of upper and lower case, and the load-more
    // row.
    std::vector<InboxEntry> filtered(const std::optional<std::string>& search) const;

    // The load-more row's new text, when the list ends with one.
    void changeLoadMoreText(const std::string& text);

    const std::vector<InboxEntry>& entries() const { return entries_; }
    // The loaded messages (the entries without the load-more row).
    std::size_t messageCount() const;
    bool hasLoadMoreRow() const;
    void clear() { entries_.clear(); }

    // Whether `text` holds `needle`, ignoring the case of ASCII letters.
    static bool containsIgnoringCase(std::string_view text, std::string_view needle);
    static bool matches(const EmailMessage& message, std::string_view search);

private:
    std::vector<InboxEntry> entries_;
};

// The attachment badges of a message row: the counts of its parts by kind
// (office, PDF, image, other), the body's row and parts without a file name
// left out.
struct InboxBadgeCounts {
    static constexpr int kOffice = 0;
    static constexpr int kPdf = 1;
    static constexpr int kImage = 2;
    static constexpr int kOther = 3;
    int counts[4] = {0, 0, 0, 0};
};

// The kind of a part by its file name: the first group whose extension the
// name contains, in any case.
int badgeKindForFileName(std::string_view fileName);
InboxBadgeCounts badgeCounts(const EmailMessage& message, const std::string& bodyTitle);

}  // namespace lumora
