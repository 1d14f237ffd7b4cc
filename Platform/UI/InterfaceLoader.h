#pragma once

#include <filesystem>
#include <functional>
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
    NotFound = 1,   // no such file (or a name with a folder part)
    Malformed = 2,  // not JSON, or not the shape below
    UnknownClass = 3,
    BadProperty = 4,    // unknown property for the class, or a value of the wrong kind
    UnknownOutlet = 5,  // the file names an outlet the owner does not offer
    MissingOutlet = 6,  // the owner's required outlet is not connected by the file
    OutletType = 7,     // the view is not of the outlet's class
    UnknownAction = 8,  // the file names an action the owner does not offer
    DuplicateOutlet = 9,
};

struct LoadedInterface {
    // The file's top-level views in order (a screen takes the first).
    std::vector<std::shared_ptr<View>> objects;
    std::optional<Error> error;
    bool ok() const { return !error; }
};

// Builds views from an interface file, Resources/Interfaces/<Name>.json:
//
//   {"objects": [ <view>, ... ]}
//   <view> = {"class": "Label",            required; a built-in or registered class
//             "frame": [x, y, width, height],
//             "outlet": "fieldName",        the owner's outlet to fill
//             "properties": {...},          per class, below
//             "actions": {"touchUpInside": "actionName", ...},  controls only
//             "children": [ <view>, ... ]}   subviews, back to front
//
// Properties: every view: hidden, alpha, tag, userInteractionEnabled,
// backgroundColor ("#RRGGBB" or "#RRGGBBAA"), cornerRadius,
// accessibilityLabel, exclusiveTouch, backgroundPatternImage,
// autoresizingMask (a list of "flexibleLeftMargin", "flexibleWidth",
// "flexibleRightMargin", "flexibleTopMargin", "flexibleHeight",
// "flexibleBottomMargin"; [] for none, the default). Label: text, fontSize, bold, numberOfLines,
// textColor, textAlignment ("left"/"center"/"right"),
// adjustsFontSizeToFitWidth, minimumScaleFactor. Control: enabled,
// selected. WebView: scalesPageToFit. Button: title, highlightedTitle, titleColor, image,
// backgroundImage, highlightedBackgroundImage, fontSize. ImageView: image.
// TextView: text, fontSize, editable, textColor, scrollEnabled,
// detectsLinks. ScrollView: pagingEnabled, scrollEnabled,
// showsHorizontalScrollIndicator, showsVerticalScrollIndicator,
// scrollsToTop, contentSize ([width, height]). PageControl: numberOfPages,
// currentPage, hidesForSinglePage. SegmentedControl: segments (list of
// titles), selectedSegmentIndex.
// TextField: text, placeholder, secureTextEntry, keyboardType
// ("default"/"email"/"number"/"url"/"phone"/"decimal"), fontSize. Switch:
// on. ActivityIndicatorView: animating, hidesWhenStopped, style
// ("white"/"whiteLarge"/"gray"). ProgressView: progress. TableView:
// rowHeight, sectionHeaderHeight, allowsSelection. TableViewCell:
// reuseIdentifier, text, detailText, accessoryType ("none"/"disclosure"/
// "detail"/"checkmark").
// Action events: touchDown, touchUpInside, valueChanged, editingDidBegin,
// editingChanged, editingDidEnd, editingDidEndOnExit, touchDragEnter,
// touchDragExit, touchUpOutside, touchCancel.
//
// Strict: any unknown key, class, property, outlet or action, a wrong value
// kind, and a required outlet left unconnected make the whole load fail
// with an Error, and then no outlet of the owner is touched.
//
// Once a file has loaded and its outlets and actions are bound, every view
// it made gets awakeFromInterface (subviews before their superview).
class InterfaceLoader {
public:
    using Factory = std::function<std::shared_ptr<View>()>;

    InterfaceLoader() = delete;

    static LoadedInterface loadNamed(std::string_view name, const InterfaceBindings& bindings);
    static LoadedInterface loadFile(const std::filesystem::path& path, const InterfaceBindings& bindings);
    static LoadedInterface loadText(std::string_view json, const InterfaceBindings& bindings);

    // A class of the application that files may name (a custom cell, a
    // button that draws itself). Its properties are those of the views it
    // derives from. False when the name is taken.
    static bool registerClass(const std::string& name, Factory factory);

    // Whether a resource name stays inside its folder: not empty, not "."
    // or "..", no folder part, no NUL.
    static bool isPlainResourceName(std::string_view name);
};

}  // namespace platform
