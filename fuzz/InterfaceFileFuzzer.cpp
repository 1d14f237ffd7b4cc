// The interface-file loader on any text, for an owner with the outlets and
// actions of the notification banner.
//
// What must hold: no text makes the loader throw; a load that fails says why
// and touches no outlet of the owner; a load that succeeds fills every
// required outlet, every outlet it fills holds a view of the loaded tree, and
// a constraint it fills holds the top of such a view.
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/View.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

// Stands in for an interface owner. Just notificationLabel is bound as required, so a load may
// succeed with the other outlets still null, and the checks after a load have to allow for that.
struct Outlets {
    std::shared_ptr<platform::Label> notificationLabel;
    std::shared_ptr<platform::Label> progressLabel;
    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::ActivityIndicatorView> activityView;
    std::shared_ptr<platform::ProgressView> progressView;
    std::shared_ptr<platform::Button> cancelButton;
    std::shared_ptr<platform::View> anyView;
    std::shared_ptr<platform::LayoutConstraint> rowTop;

    // Hands over the addresses of these members, so the object must stay alive and in place until
    // the load that uses the bindings is done. The actions do nothing, and no check depends on one
    // being called.
    void bind(platform::InterfaceBindings& b) {
        b.bindOutlet("notificationLabel", &notificationLabel);
        b.bindOptionalOutlet("progressLabel", &progressLabel);
        b.bindOptionalOutlet("iconView", &iconView);
        b.bindOptionalOutlet("activityView", &activityView);
        b.bindOptionalOutlet("progressView", &progressView);
        b.bindOptionalOutlet("cancelButton", &cancelButton);
        b.bindOptionalOutlet("anyView", &anyView);
        b.bindOptionalOutlet("rowTop", &rowTop);
        b.bindAction("cancel", [](platform::View&) {});
        b.bindAction("valueChanged", [](platform::View&) {});
    }
    // Borrowed pointers to the view outlets that are set. rowTop is left out because it is a
    // constraint, not a view; the caller checks it separately.
    std::vector<platform::View*> filled() const {
        std::vector<platform::View*> views;
        // The element type is spelled out because get() returns different pointer types here, and
        // a bare braced list could not settle on one.
        for (platform::View* v : std::initializer_list<platform::View*>{
                 notificationLabel.get(), progressLabel.get(), iconView.get(), activityView.get(),
                 progressView.get(), cancelButton.get(), anyView.get()}) {
            if (v != nullptr) views.push_back(v);
        }
        return views;
    }
};

// Walks a view and its subviews depth first, recording addresses in a set the caller shares across
// the top-level objects. A view met twice therefore fails, whether it hangs under two parents,
// stands in two objects or closes a cycle.
void collect(const std::shared_ptr<platform::View>& view, std::set<const platform::View*>& into,
             std::size_t depth) {
    // The top level is 0, so 9999 is the deepest level allowed. A cycle already fails at the
    // insert below; this bound stops a very long chain of distinct views from recursing further.
    require(depth < 10000, "the loaded tree is finite");
    if (!view) return;
    require(into.insert(view.get()).second, "a view stands once in the loaded tree");
    for (const auto& child : view->subviews()) collect(child, into, depth + 1);
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    // A static local is initialised once, so the folder is set on the first input, before the
    // first load.
    static const bool resources = [] {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_RESOURCES));
        return true;
    }();
    (void)resources;
    // Fresh for this input, so an outlet found set after a failed load was set by that load.
    Outlets outlets;
    platform::InterfaceBindings bindings;
    outlets.bind(bindings);
    platform::LoadedInterface loaded;
    try {
        loaded = platform::InterfaceLoader::loadText(textOf(data, size), bindings);
    } catch (const std::exception& e) {
        // fail does not return, so past this block loaded holds the loader's own result.
        fail("loading an interface file throws", e.what());
    }
    if (!loaded.ok()) {
        require(loaded.error->domain == "InterfaceLoader", "a failed load says why");
        require(outlets.filled().empty() && !outlets.rowTop, "a failed load touches no outlet");
        return 0;
    }
    require(outlets.notificationLabel != nullptr, "a load fills the required outlet");
    std::set<const platform::View*> tree;
    for (const auto& object : loaded.objects) {
        require(object != nullptr, "a loaded object is a view");
        collect(object, tree, 0);
    }
    for (const platform::View* view : outlets.filled()) {
        require(tree.count(view) == 1, "an outlet holds a view of the loaded tree");
    }
    if (outlets.rowTop) {
        const auto row = outlets.rowTop->firstItem();
        require(row && tree.count(row.get()) == 1, "a constraint holds a view of the loaded tree");
        // Compared exactly, with no tolerance, before anything here moves the view: a frame whose
        // top is at 12 needs a constant of 12.
        require(outlets.rowTop->constant() == row->frame().minY(), "a constraint starts at its view's top");
    }
    // The application object is shared by the whole process, so it is reset before the next input
    // is loaded.
    platform::Application::sharedApplication().reset();
    return 0;
}
