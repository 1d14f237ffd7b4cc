/*
 * Builds a row's views on demand, lays them out and passes touches on to the table. Labels, image
 * and editing buttons do not exist until first needed, so code that merely reads must check the
 * pointers instead of calling the creating accessors. TableView sets table_ when it shows the cell
 * and clears it when it recycles it; without it, taps and swipes are refused. The table sets the
 * editing states as it prepares a cell, and the buttons report back to it.
 */
#include "Platform/UI/TableViewCell.h"

#include <algorithm>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {
// Also the distance the text moves right in edit mode: from 15 to 53.
constexpr double kEditControlWidth = 38;
constexpr double kDeleteButtonWidth = 82;
}  // namespace

// The size is a starting value; the table gives the cell its own width and the row's height when
// placing it.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

// Made on first use, above the image view if there is one. The frame is provisional until
// layoutSubviews runs.
Label& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>(Rect::make(15, 0, frame().width() - 30, frame().height()));
        insertSubviewAtIndex(textLabel_, imageView_ ? 1 : 0);
    }
    return *textLabel_;
}

// The Default style has no detail label, so callers must be ready for nullptr.
Label* TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>(Rect::make(15, 22, frame().width() - 30, 20));
        detailTextLabel_->setFontSize(12);
        addSubview(detailTextLabel_);
    }
    return detailTextLabel_.get();
}

// Goes in at the bottom of the stack. Until it has an image, layoutSubviews gives it no room.
ImageView& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>(Rect::make(0, 0, 0, 0));
        insertSubviewAtIndex(imageView_, 0);
    }
    return *imageView_;
}

// Narrows the free space from both sides, then shares it between the labels. At width 320 with a
// 30-wide image and a built-in accessory, text starts at 15 + 30 + 15 = 60 and ends at 320 - 15 -
// 20 = 285, leaving 225.
void TableViewCell::layoutSubviews() {
    const double w = frame().width();
    const double h = frame().height();
    placeEditingViews();
    double x = isEditing() ? 15 + kEditControlWidth : 15;
    if (imageView_ && !imageView_->image().isEmpty()) {
        Size s = imageView_->image().size();
        imageView_->setFrame(Rect::make(15, (h - s.height) / 2, s.width, s.height));
        x += s.width + 15;
    }
    double right = w - 15 - (accessory_ == TableViewCellAccessoryType::None ? 0 : 20);
    // A custom view replaces the built-in accessory's margin. One 50 wide in a cell of 320 sits at
    // 260, and the text ends at 250.
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        accessoryView_->setFrame(Rect::make(w - 10 - s.width, (h - s.height) / 2, s.width, s.height));
        right = w - 20 - s.width;
    }
    // In a very narrow cell the edges may cross; the width then stops at 0.
    double width = std::max(0.0, right - x);
    // Stacked labels share the height: in a cell of 44, text has 4 to 22 and detail 22 to 40.
    // Value1 puts them side by side, each with half the width; a lone text label takes it all.
    bool stacked = detailTextLabel_ && style_ != TableViewCellStyle::Value1;
    if (textLabel_)
        textLabel_->setFrame(Rect::make(x, stacked ? 4 : 0, stacked || !detailTextLabel_ ? width : width / 2,
                                        stacked ? h / 2 - 4 : h));
    if (detailTextLabel_) {
        detailTextLabel_->setFrame(stacked ? Rect::make(x, h / 2, width, h / 2 - 4)
                                           : Rect::make(x + width / 2, 0, width / 2, h));
    }
}

// The button exists just while the cell is in edit mode, so it is made and dropped here along with
// the state.
void TableViewCell::setEditing(bool editing, bool) {
    if (editing == isEditing()) {
        placeEditingViews();  // a reused cell's control takes its new row's text
        return;
    }
    if (!editing) {
        editControl_->removeFromSuperview();
        editControl_.reset();
    } else {
        editControl_ = std::make_shared<Button>();
        // The cell lets its table know; the button outlives neither.
        std::weak_ptr<View> weak = weak_from_this();
        // A strong reference would form a cycle of cell, button and action that is never freed.
        // table_ is read at the time of the tap, so a cell pooled since then does nothing. The
        // cell must already be owned by a shared_ptr here, or the weak pointer stays empty.
        editControl_->addAction(ControlEventTouchUpInside, [weak](Control&) {
            auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (self && self->table_) self->table_->userTappedDeleteControl(*self);
        });
        addSubview(editControl_);
    }
    placeEditingViews();
    // The text has to move to make room for the control or take it back.
    setNeedsLayout();
}

// The button lies over the content and moves nothing, so no new layout is asked for.
void TableViewCell::setShowsDeleteConfirmation(bool on) {
    if (on == showsDeleteConfirmation()) return;
    if (!on) {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
        return;
    }
    deleteButton_ = std::make_shared<Button>();
    deleteButton_->setTitleForState("Delete", ControlStateNormal);
    deleteButton_->setTitleColorForState(Color::fromRgb(255, 255, 255), ControlStateNormal);
    deleteButton_->setBackgroundColor(Color::fromRgb(255, 59, 48));
    std::weak_ptr<View> weak = weak_from_this();
    // Held weakly for the same reason as in setEditing; the locked pointer also keeps the cell
    // alive while the table handles the deletion.
    deleteButton_->addAction(ControlEventTouchUpInside, [weak](Control&) {
        auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
        if (self && self->table_) self->table_->userConfirmedDelete(*self);
    });
    addSubview(deleteButton_);
    placeEditingViews();
}

// Placed at once as well as at layout, so that a control shown by the
// program is where a touch expects it before the next layout pass.
void TableViewCell::placeEditingViews() {
    const double w = frame().width();
    const double h = frame().height();
    if (editControl_) {
        editControl_->setFrame(Rect::make(0, 0, kEditControlWidth, h));
        // Reads the member, since textLabel() would create a label. A row "Milk" gives "Delete
        // Milk"; without text it is "Delete row".
        const std::string text = textLabel_ ? textLabel_->text() : std::string();
        editControl_->setAccessibilityLabel(text.empty() ? "Delete row" : "Delete " + text);
    }
    if (deleteButton_) {
        deleteButton_->setFrame(Rect::make(w - kDeleteButtonWidth, 0, kDeleteButtonWidth, h));
        // Views added after the button would otherwise cover it.
        bringSubviewToFront(deleteButton_.get());
    }
}

bool TableViewCell::handleSwipe(SwipeDirection direction) {
    if (!table_) return false;
    // Handling the swipe may make the table let go of this cell, so it is held until the call
    // returns.
    auto self = weak_from_this().lock();
    auto ip = table_->indexPathForCell(*this);
    return ip && table_->userSwipeRowAtIndexPath(*ip, direction);
}

bool TableViewCell::handleTap() {
    if (!table_) return false;
    // Selecting may reload the table, which lets this cell go.
    auto self = weak_from_this().lock();
    return table_->userSelectedCell(*this);
}

// For a selected fourth row of the first section with a disclosure mark this gives " 0.3 >
// (selected)".
std::string TableViewCell::describeContent() const {
    std::string out;
    if (table_) {
        if (auto ip = table_->indexPathForCell(*this)) {
            out += " " + std::to_string(ip->section) + "." + std::to_string(ip->row);
        }
    }
    // A custom accessory view hides the built-in mark, so the mark is not described either.
    switch (accessoryView_ ? TableViewCellAccessoryType::None : accessory_) {
        case TableViewCellAccessoryType::None:
            break;
        case TableViewCellAccessoryType::DisclosureIndicator:
            out += " >";
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            out += " (i)";
            break;
        case TableViewCellAccessoryType::Checkmark:
            out += " (checked)";
            break;
    }
    if (selected_)
        out += selectionStyle_ == TableViewCellSelectionStyle::None ? " (selected, unhighlighted)"
                                                                    : " (selected)";
    return out;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_ == view) return;
    // The old view is removed only if it is still here; the program may have put it elsewhere.
    if (accessoryView_ && accessoryView_->superview() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    // Where the text ends depends on the accessory's width.
    setNeedsLayout();
}

// A cell without a text label answers with empty text and does not create one.
std::string TableViewCell::defaultAccessibilityLabel() const {
    return textLabel_ ? textLabel_->text() : std::string();
}

void TableViewCell::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<TableViewCell>("TableViewCell", "View")
        .string("reuseIdentifier", &TableViewCell::setReuseIdentifier)
        .string("text", [](TableViewCell& cell, const std::string& text) { cell.textLabel().setText(text); })
        // Only a cell style with a detail label takes one.
        .custom("detailText",
                [](TableViewCell& cell, const nlohmann::json& value) {
                    Label* detail = cell.detailTextLabel();
                    // The text is set only after both tests pass, and the comma then yields true.
                    // A value that is no string, or a style without a detail label, answers false.
                    return value.is_string() && detail != nullptr &&
                           (detail->setText(value.get<std::string>()), true);
                })
        .choice<TableViewCellAccessoryType>("accessoryType",
                                            {{"none", TableViewCellAccessoryType::None},
                                             {"disclosure", TableViewCellAccessoryType::DisclosureIndicator},
                                             {"detail", TableViewCellAccessoryType::DetailDisclosureButton},
                                             {"checkmark", TableViewCellAccessoryType::Checkmark}},
                                            &TableViewCell::setAccessoryType)
        .registerIn(registry);
}

}  // namespace platform
