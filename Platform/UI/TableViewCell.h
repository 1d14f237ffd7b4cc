#pragma once

#include <memory>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/SwipeDirection.h"
#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

class TableView;

// One row of a table. Its text label, detail label and image view are made
// on first use and sit in the cell as subviews (the detail label only for
// styles that have one). A tap selects the row through its table, a swipe
// offers the row's deletion through it.
//
// Deleting is two taps on the device, and so here: the delete control of
// edit mode (a button at the left, labelled "Delete <text>") or a swipe
// shows a "Delete" button at the right edge, whose tap the table hands to
// its data source. Both are subviews while shown, so descriptions, pictures
// and input all find them.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    std::string className() const override { return "TableViewCell"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;
    void drawOver(DrawContext& context) const override;

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

    Label& textLabel();
    // Nothing for the default style.
    Label* detailTextLabel();
    ImageView& imageView();

    TableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessoryType t) { accessory_ = t; }
    // A view of the screen's own at the right edge (a switch), in place of
    // the accessory type's mark; it is a subview of the cell while set.
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    // How a selected row is highlighted; None shows no highlight (the row is
    // still selected and reported).
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    // The hairline under the row; a row drawn on a card of its own hides it
    // (it would cut across the card's rounded corners).
    bool separatorHidden() const { return separatorHidden_; }
    void setSeparatorHidden(bool on) { separatorHidden_ = on; }
    bool isSelected() const { return selected_; }
    // A subclass that changes its look with the selection overrides it.
    virtual void setSelected(bool on, bool animated = false) { selected_ = on; }

    // Called before a reused cell is handed out again.
    virtual void prepareForReuse() { selected_ = false; }

    // Edit mode (the table sets it on the rows that can be edited): the
    // delete control at the left, the content moved right to make room.
    bool isEditing() const { return editControl_ != nullptr; }
    void setEditing(bool editing, bool animated = false);
    bool showsDeleteConfirmation() const { return deleteButton_ != nullptr; }
    // A finger swept across the row; false when its table took no notice.
    bool handleSwipe(SwipeDirection direction);

    bool acceptsTap() const override { return true; }
    bool handleTap() override;
    // Places the image (15 points in, centred vertically), then the labels
    // in the rest of the width, less 20 points for an accessory: stacked for
    // the subtitle styles, side by side for Value1.
    void layoutSubviews() override;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override;

private:
    friend class TableView;
    void setShowsDeleteConfirmation(bool on);
    void placeEditingViews();

    TableView* table_ = nullptr;  // set while the cell is shown by a table
    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
    bool selected_ = false;
    std::shared_ptr<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool separatorHidden_ = false;
    std::shared_ptr<Button> editControl_;
    std::shared_ptr<Button> deleteButton_;
};

}  // namespace platform
