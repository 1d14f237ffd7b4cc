#pragma once

#include <memory>
#include <string>

#include "Platform/UI/View.h"

namespace platform {

class Button;
class SearchBar;
class TextField;
class ViewClassRegistry;

// What a search bar tells its owner. Every member has a default.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string&) {}
    // The keyboard's search key (the return key of the bar's field).
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    // The bar's own "Cancel" button, while it is shown.
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// A search field on a grey bar, 44 points high: a rounded field with a
// magnifier and the placeholder, and, while showsCancelButton is on, a
// "Cancel" button at its right. A tap on the field makes it the first
// responder (editing begins); typed text goes into it as into a text field
// (the screen input's typeText), the return key is the search key.
class SearchBar : public View {
public:
    static constexpr double kHeight = 44;

    SearchBar();
    explicit SearchBar(Rect frame);
    std::string className() const override { return "SearchBar"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;
    void layoutSubviews() override;

    std::string text() const;
    // Tells the delegate nothing.
    void setText(std::string text);
    std::string placeholder() const;
    void setPlaceholder(std::string placeholder);

    bool showsCancelButton() const;
    void setShowsCancelButton(bool shown, bool animated);

    // Not owned.
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate);
    std::shared_ptr<SearchBarDelegate> delegate() const;

    // Focus of the bar's field: editing begins and ends as on a text field
    // and the delegate hears each.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The white rounded box of the field in the bar's bounds: the field
    // itself lies in it after the magnifier.
    Rect searchFieldBox() const;
    const std::shared_ptr<TextField>& searchField() const { return field_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

protected:
    std::string describeContent() const override;
    // The field and the button are in the bar's own line.
    bool describesSubviews() const override { return false; }

private:
    Rect cancelButtonFrame() const;
    void placeSubviews();
    // What the field and the button report, passed on to the delegate.
    void fieldBeganEditing();
    void fieldEndedEditing();
    void fieldChanged();
    void searchKeyPressed();
    void cancelTapped();

    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace platform
