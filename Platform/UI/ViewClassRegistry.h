#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "Platform/UI/View.h"

namespace platform {

// The view classes that interface files may name, each with the properties
// a file may set on it. A class registers itself beside its own code (its
// static registerInterfaceClass), the way each widget of a layout toolkit
// declares what its layout files may say about it, so the interface loader
// knows no view class of its own.
//
// A class inherits the properties of its parent class, and View's reach
// every class. The screen layer's own classes are registered on first use
// of shared(); the web view (Platform/UI/Web) and the application's classes
// are registered by whoever links them (lumora::registerWidgetInterfaceClasses
// for the application). Main thread only.
class ViewClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<View>()>;
    // Sets the file's value on a view of the class (or of a subclass):
    // false when the value is not of the property's kind.
    using Setter = std::function<bool(const nlohmann::json& value, View& view)>;
    using Properties = std::map<std::string, Setter, std::less<>>;

    struct ViewClass {
        std::string name;
        // Empty only for a root class (View).
        std::string parent;
        // Empty for a class that files cannot name but whose properties its
        // subclasses share (Control).
        Factory factory;
        Properties properties;
    };

    ViewClassRegistry() = default;
    ViewClassRegistry(const ViewClassRegistry&) = delete;
    ViewClassRegistry& operator=(const ViewClassRegistry&) = delete;

    // The registry interface files are read with; the screen layer's own
    // classes are already in it.
    static ViewClassRegistry& shared();

    // False (and nothing changes) when the name is empty or taken, a setter
    // is empty, or the parent is not registered yet:
    // a class registers after its parent, so the lookups below always end.
    bool registerClass(ViewClass viewClass);

    const ViewClass* find(std::string_view name) const;
    // The class's own setter of the property, else the nearest parent's;
    // null when no class on the way has it.
    const Setter* property(std::string_view className, std::string_view property) const;

private:
    std::map<std::string, ViewClass, std::less<>> classes_;
};

// Registers View, Label, Button and the rest of the screen layer's classes
// (not the web view) in `registry`; shared() calls it once.
void registerPlatformViewClasses(ViewClassRegistry& registry);

}  // namespace platform
