/*
 * Keeps a row of equally wide buttons in step with the bar's items and turns a tap on one into a
 * choice. setItems rebuilds items, pictures and buttons together, so one index serves all three
 * lists. A tapped button and a choice by title both end in userSelectItem, which checks that the
 * bar can take input, records the item and tells the delegate; setSelectedItem records without
 * telling.
 */
#include "Platform/UI/TabBar.h"

#include <algorithm>

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

class TabBar::ItemButton : public View {
public:
    explicit ItemButton(std::shared_ptr<TabBarItem> item) : item_(std::move(item)) {
        // The bar stretches its items with it, equally, before its next
        // layout pass puts them in place.
        setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleWidth |
                            ViewAutoresizingFlexibleRightMargin | ViewAutoresizingFlexibleHeight);
    }
    std::string className() const override { return "TabBarButton"; }
    bool acceptsTap() const override { return true; }
    bool handleTap() override {
        // The bar is looked up at each tap, so a button that has been taken out of it finds none
        // and reports the tap as unhandled.
        auto* bar = dynamic_cast<TabBar*>(superview());
        return bar != nullptr && bar->userSelectItem(item_);
    }

protected:
    std::string describeContent() const override { return " " + quoteForDescription(item_->title()); }
    std::string defaultAccessibilityLabel() const override { return item_->title(); }

private:
    std::shared_ptr<TabBarItem> item_;
};

namespace {

// A title as the bar's line shows it: bare as a person reads it, quoted
// only where it would blur the brackets around it.
std::string tabTitleForDescription(const std::string& title) {
    // Home stays bare, but A* is quoted, because a bare star marks the chosen item; an empty title
    // is quoted so that it still shows.
    const bool plain = !title.empty() && title.find_first_of("[]\"*\\\n") == std::string::npos &&
                       title.front() != ' ' && title.back() != ' ';
    return plain ? title : quoteForDescription(title);
}

}  // namespace

TabBar::TabBar() = default;

TabBar::TabBar(Rect frame) : View(frame) {}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool /*animated*/) {
    assertMainThread();
    // Nulls go first, since the code below dereferences each item.
    std::erase(items, nullptr);
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
    pictures_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        pictures_.push_back(
            {ResizableImage::named(item->image()), ResizableImage::named(item->selectedImage())});
        auto button = std::make_shared<ItemButton>(item);
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    // Items are compared by pointer: the choice survives only if the same object is in the new
    // list, not merely one with an equal title.
    if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end()) selected_.reset();
    placeItemButtons();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
    assertMainThread();
    const bool ours = item && std::find(items_.begin(), items_.end(), item) != items_.end();
    selected_ = ours ? item : nullptr;
}

bool TabBar::userSelectItemTitled(const std::string& title) {
    assertMainThread();
    // With duplicate titles the first item is the one chosen.
    for (const auto& item : items_) {
        if (item->title() == title) return userSelectItem(item);
    }
    return false;
}

bool TabBar::userSelectItem(const std::shared_ptr<TabBarItem>& item) {
    if (!item || !isShown()) return false;
    // Interaction turned off on an ancestor blocks the choice too, so the walk goes from the bar
    // up to the root.
    for (const View* v = this; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) return false;
    }
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) return false;
    // The delegate may let the bar's screen go.
    auto self = weak_from_this().lock();
    // Recorded before the call, so the delegate already finds the new item in selectedItem.
    selected_ = item;
    if (auto d = delegate()) d->tabBarDidSelectItem(*this, item);
    return true;
}

Rect TabBar::itemFrame(std::size_t index) const {
    // This also covers a bar without items, where the division below would be by zero.
    if (index >= items_.size()) return {};
    const double width = bounds().width() / static_cast<double>(items_.size());
    // A bar 320 wide with 4 items gives each 80, so index 2 starts at 160.
    return Rect::make(width * static_cast<double>(index), 0, width, bounds().height());
}

void TabBar::layoutSubviews() {
    placeItemButtons();
}

void TabBar::placeItemButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame(itemFrame(i));
}

std::string TabBar::describeContent() const {
    std::string out;
    for (const auto& item : items_) {
        out += " [" + tabTitleForDescription(item->title());
        if (item == selected_) out += "*";
        out += "]";
    }
    return out;
}

void TabBar::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<TabBar>("TabBar", "View").color("tintColor", &TabBar::setTintColor).registerIn(registry);
}

}  // namespace platform
