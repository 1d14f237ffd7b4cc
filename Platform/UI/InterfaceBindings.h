#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/View.h"

namespace platform {

// (views are complete here: the outlet checks cast them)

// What the owner of an interface file offers it: outlets (fields to fill
// with the views the file names) and actions (functions its controls call).
// The owner fills the registry, the loader checks every name against it.
// Actions end up held by the controls of the owner's own views: capture the
// owner by plain pointer or weak_ptr there, never by shared_ptr (a cycle).
class InterfaceBindings {
public:
    using Action = std::function<void(View& sender)>;

    // A required outlet must be connected by the file; an optional one (a
    // field only some variants of a screen have) may be left out.
    template <class T>
    void bindOutlet(const std::string& name, std::shared_ptr<T>* field, bool required = true) {
        Outlet outlet;
        outlet.required = required;
        // A field typed as View itself (or a base of it) takes any view; the
        // cast would be a plain address check that the optimiser reports as
        // a reference compared to null.
        if constexpr (std::is_base_of_v<T, View>) {
            outlet.accepts = [](const View&) { return true; };
        } else {
            outlet.accepts = [](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; };
        }
        outlet.assign = [field](const std::shared_ptr<View>& v) { *field = std::dynamic_pointer_cast<T>(v); };
        outlets_[name] = std::move(outlet);
    }
    template <class T>
    void bindOptionalOutlet(const std::string& name, std::shared_ptr<T>* field) {
        bindOutlet(name, field, false);
    }
    // A constraint outlet: filled with the constraint a view of the file
    // declares under that name ("topConstraint"). Constraints and views
    // have names of their own; a file cannot hand one where the other is
    // wanted.
    void bindOutlet(const std::string& name, std::shared_ptr<LayoutConstraint>* field, bool required = true) {
        ConstraintOutlet outlet;
        outlet.required = required;
        outlet.assign = [field](const std::shared_ptr<LayoutConstraint>& c) { *field = c; };
        constraintOutlets_[name] = std::move(outlet);
    }
    void bindOptionalOutlet(const std::string& name, std::shared_ptr<LayoutConstraint>* field) {
        bindOutlet(name, field, false);
    }
    void bindAction(const std::string& name, Action action) { actions_[name] = std::move(action); }

    struct Outlet {
        bool required = true;
        // Whether the view is of the field's class.
        std::function<bool(const View&)> accepts;
        std::function<void(const std::shared_ptr<View>&)> assign;
    };
    struct ConstraintOutlet {
        bool required = true;
        std::function<void(const std::shared_ptr<LayoutConstraint>&)> assign;
    };
    const std::map<std::string, Outlet>& outlets() const { return outlets_; }
    const std::map<std::string, ConstraintOutlet>& constraintOutlets() const { return constraintOutlets_; }
    const std::map<std::string, Action>& actions() const { return actions_; }

private:
    std::map<std::string, Outlet> outlets_;
    std::map<std::string, ConstraintOutlet> constraintOutlets_;
    std::map<std::string, Action> actions_;
};

}  // namespace platform
