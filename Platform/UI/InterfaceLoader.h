#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/View.h"

namespace platform {

// Failures of loading an interface file; domain "InterfaceLoader".
enum class InterfaceError {
    NotFound = 1,   // no such file or base file (or a name with a folder part)
    Malformed = 2,  // not JSON, or not the shape below
    UnknownClass = 3,
    BadProperty = 4,    // unknown property for the class, or a value of the wrong kind
    UnknownOutlet = 5,  // the file names an outlet the owner does not offer
    MissingOutlet = 6,  // the owner's required outlet is not connected by the file
    OutletType = 7,     // the view is not of the outlet's class
    UnknownAction = 8,  // the file names an action the owner does not offer
    DuplicateOutlet = 9,
    BadVariant = 10,  // a change names no view of the base (or two), removes what is not there; bases loop
};

Error makeInterfaceError(InterfaceError code, std::string description);

struct LoadedInterface {
    // The file's top-level views in order (a screen takes the first).
    std::vector<std::shared_ptr<View>> objects;
    std::optional<Error> error;
    bool ok() const { return !error; }
};

// Builds views from an interface file, Resources/Interfaces/<Name>.json:
//
//   {"objects": [ <view>, ... ]}
//   <view> = {"class": "Label",            required; a registered class
//             "frame": [x, y, width, height],
//             "outlet": "fieldName",        the owner's outlet to fill
//             "topConstraint": "fieldName", the owner's constraint outlet: a
//                                           LayoutConstraint holding the view's
//                                           top (its frame's y)
//             "id": "name",                 names a view without an outlet for variants
//             "properties": {...},          those of the class and its parents
//             "actions": {"touchUpInside": "actionName", ...},  controls only
//             "children": [ <view>, ... ]}   subviews, back to front
//
// The classes and their properties are not listed here: each class
// registers its own beside its code (registerInterfaceClass of View,
// Label, Button...; WebView; the application's widgets), in
// ViewClassRegistry, and a class takes its parent's properties.
// Every view takes autoresizingMask (a list of "flexibleLeftMargin",
// "flexibleWidth", "flexibleRightMargin", "flexibleTopMargin",
// "flexibleHeight", "flexibleBottomMargin"; [] for none, the default).
// Action events: touchDown, touchUpInside, valueChanged, editingDidBegin,
// editingChanged, editingDidEnd, editingDidEndOnExit, touchDragEnter,
// touchDragExit, touchUpOutside, touchCancel.
//
// A variant of a file is that file plus what it changes, not a copy:
//
//   {"base": "OtherFile",
//    "changes": {"<outlet or id>": {"frame": [...], "outlet": "other" | null,
//                                   "topConstraint": "other" | null,
//                                   "properties": {"name": value | null, ...},
//                                   "actions": {"event": "action" | null, ...},
//                                   "addChildren": [ <view>, ... ]}}}
//
// Each change names one view of the base; properties and actions merge
// into the view's (null removes one), added children come after its own.
// The base is looked up beside the file (loadText: in Resources/Interfaces)
// and may itself be a variant.
//
// Strict: any unknown key, class, property, outlet or action, a wrong value
// kind, a change that matches no view, and a required outlet left
// unconnected make the whole load fail with an Error, and then no outlet of
// the owner is touched. A failed file load is logged.
//
// Once a file has loaded and its outlets and actions are bound, every view
// it made gets awakeFromInterface (subviews before their superview).
class InterfaceLoader {
public:
    InterfaceLoader() = delete;

    static LoadedInterface loadNamed(std::string_view name, const InterfaceBindings& bindings);
    static LoadedInterface loadFile(const std::filesystem::path& path, const InterfaceBindings& bindings);
    static LoadedInterface loadText(std::string_view json, const InterfaceBindings& bindings);

    // What a screen shows when its file does not load: a plain view of
    // `frame` with a label saying the interface `name` could not be loaded.
    static std::shared_ptr<View> errorView(std::string_view name, Rect frame);

    // Whether a resource name stays inside its folder: not empty, not "."
    // or "..", no folder part, no NUL.
    static bool isPlainResourceName(std::string_view name);
};

}  // namespace platform
