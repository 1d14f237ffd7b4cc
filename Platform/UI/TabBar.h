#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/ResizableImage.h"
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
    void draw(DrawContext& context) const override;
    void layoutSubviews() override;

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

    // The colour of the chosen item's title.
    Color tintColor() const { return tint_; }
    void setTintColor(Color tint) { tint_ = tint; }
    // Where the item of that index stands in the bar's bounds (empty out of
    // range): the items share the width equally.
    Rect itemFrame(std::size_t index) const;

protected:
    std::string describeContent() const override;
    // The items are in the bar's own line.
    bool describesSubviews() const override { return false; }

private:
    // The tappable place of one item: its title is its accessibility label,
    // so the screen input and a pointer find it as they find a button.
    class ItemButton;
    struct ItemPictures {
        ResizableImage normal;
        ResizableImage chosen;
    };

    bool userSelectItem(const std::shared_ptr<TabBarItem>& item);
    void placeItemButtons();

    std::vector<std::shared_ptr<TabBarItem>> items_;
    // Resolved when the items are set, as an image view resolves its image.
    std::vector<ItemPictures> pictures_;
    std::vector<std::shared_ptr<View>> buttons_;
    std::shared_ptr<TabBarItem> selected_;
    std::weak_ptr<TabBarDelegate> delegate_;
    Color tint_{0, 150, 214, 255};
};

}  // namespace platform
