#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// One row of the inbox: the subject, the sender and the date of a message
// with its attachment badges, or the load-more row's text in the subject's
// place. Laid out by its interface file. A row taken again for another
// entry shows nothing of the one before: every show starts from reset().
// Main thread only.
class EmailListCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterface = "EmailListCell";
    static constexpr const char* kReuseIdentifier = "EmailList";
    static constexpr double kBadgeTop = 58;
    static constexpr double kBadgeStep = 40;
    static constexpr double kFirstBadgeLeft = 10;

    explicit EmailListCell(std::string reuseIdentifier = kReuseIdentifier)
        : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}
    std::string className() const override { return "EmailListCell"; }

    // A row from the interface file (its first EmailListCell, outlets
    // bound), or nothing when the file does not load or holds none.
    static std::shared_ptr<EmailListCell> cellFromNib();

    // Empty labels, the subject in the file's own font and colour, no badge.
    void reset();
    // The load-more row's look: the text in the bold 16-point font, blue.
    void showLoadMoreText(const std::string& text);
    // A badge (picture and count) at `left`; nothing, and false, for a
    // count below 1.
    bool addBadge(const std::string& image, int count, double left);
    void prepareForReuse() override;

    const std::shared_ptr<platform::Label>& emailSubject() const { return emailSubject_; }
    const std::shared_ptr<platform::Label>& emailFrom() const { return emailFrom_; }
    const std::shared_ptr<platform::Label>& emailDate() const { return emailDate_; }
    // The badges' pictures and counts, in the order they were drawn.
    const std::vector<std::shared_ptr<platform::View>>& badgeViews() const { return badgeViews_; }

protected:
    std::string defaultAccessibilityLabel() const override {
        return emailSubject_ ? emailSubject_->text() : std::string();
    }

private:
    std::shared_ptr<platform::Label> emailSubject_;
    std::shared_ptr<platform::Label> emailFrom_;
    std::shared_ptr<platform::Label> emailDate_;
    std::vector<std::shared_ptr<platform::View>> badgeViews_;
    double subjectFontSize_ = 14;
    bool subjectBold_ = false;
    platform::Color subjectColor_{0, 0, 0, 1};
};

}  // namespace lumora
