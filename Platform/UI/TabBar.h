#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace platform {

class TabBar;
class ViewClassRegistry;

// One entry of a tab bar: a title, the picture shown while it is not chosen
// and the one shown while it is, and a number the owner reads back.
class TabBarItem {
public:
    TabBarItem(std::string title, std::string image, std::string selectedImage, int tag)
        : title_(std::move(title)),
          image_(std::move(image)),
          selectedImage_(std::move(selectedImage)),
          tag_(tag) {}
    const std::string& title() const { return title_; }
    const std::string& image() const { return image_; }
    const std::string& selectedImage() const { return selectedImage_; }
    int tag() const { return tag_; }

private:
    std::string title_;
    std::string image_;
    std::string selectedImage_;
    int tag_;
};

// What a tab bar tells its owner: the user chose an item. A choice made in
// code (TabBar::setSelectedItem) is not told.
class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;
    virtual void tabBarDidSelectItem(TabBar& bar, const std::shared_ptr<TabBarItem>& item) = 0;
};

// The bar of tabs at the bottom of a screen: its items side by side in equal
// widths, each its picture above its title, the chosen one in its chosen
// picture and the blue of the bar's tint. A user's tap on an item (the
// screen input's tap by the item's title, a pointer at its place) chooses it
// and then tells the delegate, also when it was chosen already.
class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    TabBar();
    explicit TabBar(Rect frame);
    std::string className() const override { return "TabBar"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated);
    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }

    // Nothing, or one of the items. Setting an item that is not one of the
    // bar's, or nothing, leaves no item chosen. The delegate hears nothing.
    std::shared_ptr<TabBarItem> selectedItem() const { return selected_; }
    void setSelectedItem(const std::shared_ptr<TabBarItem>& item);

    // Not owned.
    void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }

    // The user's choice of the item with that title (the runner's `tab`):
    // false when the bar has no such item or is hidden or not interactive.
    bool userSelectItemTitled(const std::string& title);

private:
    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::shared_ptr<TabBarItem> selected_;
    std::weak_ptr<TabBarDelegate> delegate_;
};

}  // namespace platform
