/*
 * Keeps a table from class name to factory and property setters, and answers lookups along the
 * chain of parent names. The first call of shared() fills the table with the platform's classes;
 * others can be added later through registerClass. Registration demands that the parent is already
 * present, and the property walk relies on that to end.
 */
#include "Platform/UI/ViewClassRegistry.h"

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

namespace platform {

ViewClassRegistry& ViewClassRegistry::shared() {
    assertMainThread();
    // Filled here rather than by static initialisers in each class's file:
    // their order across files (and unity batches) is not defined.
    static ViewClassRegistry registry;
    // The registry is passed in because calling shared() during this initialiser would re-enter
    // it, which is undefined behaviour.
    static const bool platformClasses = (registerPlatformViewClasses(registry), true);
    (void)platformClasses;
    return registry;
}

bool ViewClassRegistry::registerClass(ViewClass viewClass) {
    assertMainThread();
    if (viewClass.name.empty() || classes_.count(viewClass.name)) return false;
    // This also refuses a class that names itself as parent, so no cycle can form.
    if (!viewClass.parent.empty() && !classes_.count(viewClass.parent)) return false;
    for (const auto& [name, setter] : viewClass.properties) {
        if (name.empty() || !setter) return false;
    }
    // The key is a separate copy, so the stored entry keeps its own name when both are moved in.
    std::string name = viewClass.name;
    classes_.emplace(std::move(name), std::move(viewClass));
    return true;
}

// The pointer stays valid as classes are added: map nodes do not move, and nothing here erases
// them.
const ViewClassRegistry::ViewClass* ViewClassRegistry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

const ViewClassRegistry::Setter* ViewClassRegistry::property(std::string_view className,
                                                             std::string_view property) const {
    // Parents were registered first, so the walk ends at a root.
    for (const ViewClass* c = find(className); c != nullptr; c = find(c->parent)) {
        // The nearest class wins, so a subclass can replace a parent's setter. A root's empty
        // parent finds nothing, since empty names are refused.
        auto it = c->properties.find(property);
        if (it != c->properties.end()) return &it->second;
    }
    return nullptr;
}

void registerPlatformViewClasses(ViewClassRegistry& registry) {
    // Parents before their subclasses.
    View::registerInterfaceClass(registry);
    Label::registerInterfaceClass(registry);
    Control::registerInterfaceClass(registry);
    Button::registerInterfaceClass(registry);
    ImageView::registerInterfaceClass(registry);
    TextField::registerInterfaceClass(registry);
    TextView::registerInterfaceClass(registry);
    Switch::registerInterfaceClass(registry);
    ActivityIndicatorView::registerInterfaceClass(registry);
    ProgressView::registerInterfaceClass(registry);
    TableView::registerInterfaceClass(registry);
    TableViewCell::registerInterfaceClass(registry);
    ScrollView::registerInterfaceClass(registry);
    PageControl::registerInterfaceClass(registry);
    SegmentedControl::registerInterfaceClass(registry);
    TabBar::registerInterfaceClass(registry);
    SearchBar::registerInterfaceClass(registry);
    MapView::registerInterfaceClass(registry);
}

}  // namespace platform
