/*
 * Makes table cells in two ways. The interface way registers the cell classes, loads the named
 * file with its outlets bound to local pointers, picks the first object of the wanted class and
 * only then hands the outlets to it; it gives nullptr when no such cell comes out. The other way
 * constructs the cell directly and lays the gradient image in it.
 */
#include "App/Kit/Widgets/TableCells.h"

#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace lumora {

using platform::InterfaceBindings;
using platform::InterfaceLoader;

namespace {

// Loads the file and answers its first object of the class (the outlets
// registered in `bindings` are filled only when the file loads).
template <class Cell>
std::shared_ptr<Cell> firstCellOf(const char* interfaceName, const InterfaceBindings& bindings) {
    registerTableCellClasses();
    auto loaded = InterfaceLoader::loadNamed(interfaceName, bindings);
    if (!loaded.ok()) return nullptr;
    for (const auto& object : loaded.objects) {
        // The cast gives null for an object of another class, so the file may hold other objects
        // beside the cell; of several matching ones the first in the list wins.
        if (auto cell = std::dynamic_pointer_cast<Cell>(object)) return cell;
    }
    return nullptr;
}

void addGradient(platform::TableViewCell& cell) {
    auto gradient =
        std::make_shared<platform::ImageView>(platform::ResizableImage::named(PlainCell::kGradientImage));
    platform::Rect f = gradient->frame();
    // Only the origin moves: a 300 by 44 image ends up at (10, 0, 300, 44), its right edge at 310.
    gradient->setFrame(platform::Rect::make(10, 0, f.width(), f.height()));
    cell.addSubview(gradient);
}

}  // namespace

void registerTableCellClasses() {
    // A second registration of a name is refused by the registry: harmless.
    auto& registry = platform::ViewClassRegistry::shared();
    platform::ViewClassBuilder<HeaderIconSmallCell>("HeaderIconSmallCell", "TableViewCell")
        .registerIn(registry);
    platform::ViewClassBuilder<HeaderIconBigCell>("HeaderIconBigCell", "TableViewCell").registerIn(registry);
    platform::ViewClassBuilder<PlainCell>("PlainCell", "TableViewCell").registerIn(registry);
    platform::ViewClassBuilder<SectionDetailTextCell>("SectionDetailTextCell", "TableViewCell")
        .registerIn(registry);
}

std::shared_ptr<HeaderIconSmallCell> HeaderIconSmallCell::cellFromNib() {
    platform::assertMainThread();
    // The outlets go to locals because the cell does not exist until the file is loaded. The
    // bindings hold the addresses of these pointers, so they must stay alive until firstCellOf
    // returns.
    std::shared_ptr<platform::Label> textLabel;
    std::shared_ptr<platform::ImageView> icon;
    std::shared_ptr<platform::ImageView> backgroundIcon;
    std::shared_ptr<platform::ActivityIndicatorView> activiyView;
    InterfaceBindings bindings;
    bindings.bindOutlet("textLabel", &textLabel);
    bindings.bindOutlet("icon", &icon);
    bindings.bindOutlet("backgroundIcon", &backgroundIcon);
    bindings.bindOutlet("activiyView", &activiyView);
    auto cell = firstCellOf<HeaderIconSmallCell>(kInterface, bindings);
    if (!cell) return nullptr;
    // A pointer still null after the load stays null in the cell; defaultAccessibilityLabel then
    // answers an empty text.
    cell->textLabel_ = textLabel;
    cell->icon_ = icon;
    cell->backgroundIcon_ = backgroundIcon;
    cell->activiyView_ = activiyView;
    return cell;
}

std::shared_ptr<HeaderIconBigCell> HeaderIconBigCell::cellFromNib() {
    platform::assertMainThread();
    std::shared_ptr<platform::Label> textLabel;
    std::shared_ptr<platform::ImageView> printerIcon;
    InterfaceBindings bindings;
    bindings.bindOutlet("textLabel", &textLabel);
    bindings.bindOutlet("printerIcon", &printerIcon);
    auto cell = firstCellOf<HeaderIconBigCell>(kInterface, bindings);
    if (!cell) return nullptr;
    cell->textLabel_ = textLabel;
    cell->printerIcon_ = printerIcon;
    // Set after the load, so the cell ends up with kIdentifier whatever reuse identifier the
    // loading left on it.
    cell->setReuseIdentifier(kIdentifier);
    return cell;
}

std::shared_ptr<PlainCell> PlainCell::cell() {
    auto cell = std::make_shared<PlainCell>();
    addGradient(*cell);
    return cell;
}

std::shared_ptr<SectionDetailTextCell> SectionDetailTextCell::cell() {
    auto cell = std::make_shared<SectionDetailTextCell>();
    addGradient(*cell);
    return cell;
}

std::shared_ptr<SectionDetailTextCell> SectionDetailTextCell::cellFromNib() {
    platform::assertMainThread();
    auto cell = firstCellOf<SectionDetailTextCell>(kInterface, InterfaceBindings{});
    // The check lets a failed load pass through as nullptr. Only identifier_ is set here; the
    // reuse identifier stays as the constructor and the loading left it.
    if (cell) cell->identifier_ = kIdentifier;
    return cell;
}

}  // namespace lumora
