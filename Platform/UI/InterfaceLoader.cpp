/*
 * Builds live views from interface text and connects them to their owner. The loading functions
 * lead to `loadFromFolder`, which has InterfaceDocument reduce the text to one tree and then runs
 * a TreeBuilder in two steps: `buildAll` creates and checks the views while noting outlets,
 * constraints and actions, and `bind` hands these over once the whole tree has passed. An error
 * before that yields a result holding the error alone and leaves the owner's fields as they were.
 * Loads by file or name also log their failures, and `errorView` gives a screen something to show
 * instead.
 */
#include "Platform/UI/InterfaceLoader.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/InterfaceDocument.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassRegistry.h"

namespace platform {

// InterfaceDocument uses it too, so the errors of reading and of building share one source name
// and one set of codes.
Error makeInterfaceError(InterfaceError code, std::string description) {
    return Error{"InterfaceLoader", static_cast<int>(code), std::move(description)};
}

namespace {

using json = nlohmann::json;

// The outermost views are at depth 0, so 65 levels pass. InterfaceDocument collects names down to
// the same depth; raising the limit here alone would admit views that no variant could change.
constexpr int kMaxDepth = 64;  // deeper nesting is a broken file, not a screen

// Names must match exactly, case included, and each stands for one event: to run an action on two
// events, a control lists both as keys.
std::optional<ControlEvents> eventNamed(const std::string& name) {
    static const std::map<std::string, ControlEvents> events = {
        {"touchDown", ControlEventTouchDown},
        {"touchUpInside", ControlEventTouchUpInside},
        {"valueChanged", ControlEventValueChanged},
        {"editingDidBegin", ControlEventEditingDidBegin},
        {"editingChanged", ControlEventEditingChanged},
        {"editingDidEnd", ControlEventEditingDidEnd},
        {"editingDidEndOnExit", ControlEventEditingDidEndOnExit},
        {"touchDragEnter", ControlEventTouchDragEnter},
        {"touchDragExit", ControlEventTouchDragExit},
        {"touchUpOutside", ControlEventTouchUpOutside},
        {"touchCancel", ControlEventTouchCancel},
    };
    auto it = events.find(name);
    if (it == events.end()) return std::nullopt;
    return it->second;
}

// One pass over the file: builds the views and collects what to bind, so
// that nothing reaches the owner unless the whole file is sound.
class TreeBuilder {
public:
    // Keeps a reference to the bindings, so they must outlive the builder.
    explicit TreeBuilder(const InterfaceBindings& bindings)
        : bindings_(bindings), registry_(ViewClassRegistry::shared()) {}

    // Appends each outermost view to `out` as it is finished, so after an error `out` can hold the
    // earlier ones; `loadFromFolder` drops them. Meant for one call per builder, as ids,
    // connections and actions pile up in its members.
    std::optional<Error> buildAll(const json& doc, std::vector<std::shared_ptr<View>>& out) {
        if (!doc.is_object())
            return makeInterfaceError(InterfaceError::Malformed, "an interface file is a JSON object");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            // A variant's "base" and "changes" have been resolved by now, so even those are
            // unknown keys here.
            if (it.key() != "objects")
                return makeInterfaceError(InterfaceError::Malformed, "unknown key \"" + it.key() + "\"");
        }
        auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array() || objects->empty())
            return makeInterfaceError(InterfaceError::Malformed,
                                      "\"objects\" must be a list of at least one view");
        for (const auto& node : *objects) {
            std::shared_ptr<View> view;
            if (auto err = build(node, view, 0)) return err;
            out.push_back(view);
        }
        // This can be judged only after the last view, since a view anywhere in the tree may
        // connect an outlet. `bind` does not touch an optional outlet that was left out: its field
        // keeps the value it had.
        for (const auto& [name, outlet] : bindings_.outlets()) {
            if (outlet.required && !connected_.count(name))
                return makeInterfaceError(InterfaceError::MissingOutlet,
                                          "outlet \"" + name + "\" is not connected");
        }
        for (const auto& [name, outlet] : bindings_.constraintOutlets()) {
            if (outlet.required && !constraints_.count(name))
                return makeInterfaceError(InterfaceError::MissingOutlet,
                                          "constraint outlet \"" + name + "\" is not connected");
        }
        return std::nullopt;
    }

    // Must follow a successful `buildAll`. The lookups with at() find their names because the note
    // methods let through only names the owner has. Outlets and constraints are assigned before
    // any view wakes, so code run by awakeFromInterface finds the owner's fields filled.
    void bind() {
        for (auto& [name, view] : connected_) bindings_.outlets().at(name).assign(view);
        for (auto& [name, constraint] : constraints_)
            bindings_.constraintOutlets().at(name).assign(constraint);
        for (auto& [control, event, name] : actions_) {
            // A copy goes into the closure, which therefore does not depend on the bindings after
            // the load.
            auto action = bindings_.actions().at(name);
            control->addAction(event, [action](Control& sender) { action(sender); });
        }
        for (auto& view : built_) view->awakeFromInterface();
    }

private:
    // Makes the view of one node and calls itself for the children, one level deeper. `out` can be
    // set even when an error comes back, so callers must look at the error first.
    std::optional<Error> build(const json& node, std::shared_ptr<View>& out, int depth) {
        if (depth > kMaxDepth)
            return makeInterfaceError(InterfaceError::Malformed, "views nested too deeply");
        if (!node.is_object())
            return makeInterfaceError(InterfaceError::Malformed, "a view is a JSON object");
        auto cls = node.find("class");
        if (cls == node.end() || !cls->is_string())
            return makeInterfaceError(InterfaceError::Malformed, "a view needs a \"class\"");
        const std::string className = cls->get<std::string>();
        const ViewClassRegistry::ViewClass* viewClass = registry_.find(className);
        // A class can be registered without a factory; in a file it then counts as unknown.
        if (viewClass == nullptr || !viewClass->factory)
            return makeInterfaceError(InterfaceError::UnknownClass, "unknown class \"" + className + "\"");
        out = viewClass->factory();
        if (!out)
            return makeInterfaceError(InterfaceError::UnknownClass,
                                      "class \"" + className + "\" made no view");

        // The frame first: subviews that follow their superview's size must
        // not be stretched from an empty one.
        if (auto frame = node.find("frame"); frame != node.end()) {
            const json& value = *frame;
            if (!value.is_array() || value.size() != 4)
                return makeInterfaceError(InterfaceError::BadProperty,
                                          className + ": \"frame\" is [x, y, width, height]");
            for (const auto& n : value) {
                // Checked first because get<double>() below throws on a string or a null.
                if (!n.is_number())
                    return makeInterfaceError(InterfaceError::BadProperty,
                                              className + ": frame of non-numbers");
            }
            out->setFrame(Rect::make(value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                                     value[3].get<double>()));
        }
        // nlohmann::json walks an object by sorted key, not in the order of the file. A view's
        // actions are thus noted and its children built before its own properties are set, and
        // "topConstraint" comes last.
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            const json& value = it.value();
            if (key == "class" || key == "frame") continue;
            if (key == "outlet") {
                if (auto err = noteOutlet(className, value, out)) return err;
            } else if (key == "topConstraint") {
                if (auto err = noteTopConstraint(className, value, out)) return err;
            } else if (key == "id") {
                // Only variants use it; two views of one name would make their
                // changes ambiguous.
                if (!value.is_string())
                    return makeInterfaceError(InterfaceError::Malformed, className + ": \"id\" is a name");
                // A failed insert reveals a repeat. Ids are compared with ids alone, across the
                // whole tree and including views a variant added; an outlet of the same name is no
                // clash here.
                if (!ids_.insert(value.get<std::string>()).second)
                    return makeInterfaceError(InterfaceError::Malformed,
                                              "id \"" + value.get<std::string>() + "\" is used twice");
            } else if (key == "properties") {
                if (!value.is_object())
                    return makeInterfaceError(InterfaceError::Malformed,
                                              className + ": \"properties\" is an object");
                for (auto p = value.begin(); p != value.end(); ++p) {
                    // Looked up under the class name the file gives, so a property has to be known
                    // to the registry for that name.
                    const ViewClassRegistry::Setter* set = registry_.property(className, p.key());
                    if (set == nullptr)
                        return makeInterfaceError(InterfaceError::BadProperty,
                                                  className + " has no property \"" + p.key() + "\"");
                    // The setter receives the raw JSON value and answers false when it does not
                    // fit; the builder makes no type check of its own.
                    if (!(*set)(p.value(), *out))
                        return makeInterfaceError(InterfaceError::BadProperty,
                                                  className + ": bad value for \"" + p.key() + "\"");
                }
            } else if (key == "actions") {
                if (auto err = noteActions(className, value, out)) return err;
            } else if (key == "children") {
                if (!value.is_array())
                    return makeInterfaceError(InterfaceError::Malformed,
                                              className + ": \"children\" is a list");
                for (const auto& childNode : value) {
                    std::shared_ptr<View> child;
                    if (auto err = build(childNode, child, depth + 1)) return err;
                    // A child joins its parent only when its own subtree is complete, and the
                    // parent already has the frame from the file by then.
                    out->addSubview(child);
                }
            } else {
                return makeInterfaceError(InterfaceError::Malformed,
                                          className + ": unknown key \"" + key + "\"");
            }
        }
        // For a panel holding a label and then a button, the order is label, button, panel.
        built_.push_back(out);  // after its children: they wake first
        return std::nullopt;
    }

    std::optional<Error> noteOutlet(const std::string& className, const json& value,
                                    const std::shared_ptr<View>& view) {
        if (!value.is_string())
            return makeInterfaceError(InterfaceError::Malformed, className + ": \"outlet\" is a name");
        const std::string name = value.get<std::string>();
        auto outlet = bindings_.outlets().find(name);
        if (outlet == bindings_.outlets().end())
            return makeInterfaceError(InterfaceError::UnknownOutlet,
                                      "the owner has no outlet \"" + name + "\"");
        // `connected_` is keyed by name, so without this check a second view would silently take
        // the place of the first.
        if (connected_.count(name))
            return makeInterfaceError(InterfaceError::DuplicateOutlet,
                                      "outlet \"" + name + "\" is connected twice");
        // Tested now because the cast in the outlet's assign would store null for a view of
        // another class, and by then it would be too late to refuse the file.
        if (!outlet->second.accepts(*view))
            return makeInterfaceError(InterfaceError::OutletType,
                                      "outlet \"" + name + "\" does not take a " + className);
        connected_[name] = view;
        return std::nullopt;
    }

    // The view's offset from its superview's top, as the file places it,
    // held by a constraint the owner can move the view with.
    std::optional<Error> noteTopConstraint(const std::string& className, const json& value,
                                           const std::shared_ptr<View>& view) {
        if (!value.is_string())
            return makeInterfaceError(InterfaceError::Malformed, className + ": \"topConstraint\" is a name");
        const std::string name = value.get<std::string>();
        if (!bindings_.constraintOutlets().count(name))
            return makeInterfaceError(InterfaceError::UnknownOutlet,
                                      "the owner has no constraint outlet \"" + name + "\"");
        if (constraints_.count(name))
            return makeInterfaceError(InterfaceError::DuplicateOutlet,
                                      "constraint outlet \"" + name + "\" is connected twice");
        // Reads the frame set at the start of `build`: [10, 44, 300, 20] gives a constraint of 44.
        // The view must not be noted before its frame is applied, or the offset would be that of a
        // newly made view.
        constraints_[name] = std::make_shared<LayoutConstraint>(view, view->frame().minY());
        return std::nullopt;
    }

    std::optional<Error> noteActions(const std::string& className, const json& value,
                                     const std::shared_ptr<View>& view) {
        // The view is tested before the value, so even an empty "actions" object fails on a view
        // that is no control.
        auto control = std::dynamic_pointer_cast<Control>(view);
        if (!control)
            return makeInterfaceError(InterfaceError::BadProperty,
                                      className + " is not a control and has no actions");
        if (!value.is_object())
            return makeInterfaceError(InterfaceError::Malformed, className + ": \"actions\" is an object");
        for (auto a = value.begin(); a != value.end(); ++a) {
            auto event = eventNamed(a.key());
            if (!event)
                return makeInterfaceError(InterfaceError::BadProperty,
                                          className + ": unknown event \"" + a.key() + "\"");
            if (!a.value().is_string())
                return makeInterfaceError(InterfaceError::Malformed, className + ": an action is a name");
            const std::string name = a.value().get<std::string>();
            if (!bindings_.actions().count(name))
                return makeInterfaceError(InterfaceError::UnknownAction,
                                          "the owner has no action \"" + name + "\"");
            // One entry per event, so a control can appear several times. The control itself stays
            // unchanged until `bind`.
            actions_.push_back({control, *event, name});
        }
        return std::nullopt;
    }

    // An action checked but not yet added. It shares ownership of the control and keeps the name,
    // which `bind` turns into the function.
    struct PendingAction {
        std::shared_ptr<Control> control;
        ControlEvents event;
        std::string name;
    };
    const InterfaceBindings& bindings_;
    const ViewClassRegistry& registry_;
    std::set<std::string> ids_;
    // Filled by `noteOutlet` under the outlet's name; it serves the checks for duplicate and
    // missing outlets before `bind` assigns from it.
    std::map<std::string, std::shared_ptr<View>> connected_;
    std::map<std::string, std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<PendingAction> actions_;
    // Holds the views of all levels in waking order, whereas the list `buildAll` fills has the
    // outermost ones alone.
    std::vector<std::shared_ptr<View>> built_;
};

// Starts from a fresh result, so views built before the failure do not reach the caller.
LoadedInterface failedInterfaceLoad(Error error) {
    LoadedInterface result;
    result.error = std::move(error);
    return result;
}

LoadedInterface notFoundLoad(std::string description) {
    return failedInterfaceLoad(makeInterfaceError(InterfaceError::NotFound, std::move(description)));
}

LoadedInterface loadFromFolder(std::string_view text, const std::filesystem::path& folder,
                               std::string_view name, const InterfaceBindings& bindings) {
    assertMainThread();
    json doc;
    // Covers unreadable bases and bad variants; the tree of a plain file arrives here with its
    // shape still unchecked.
    if (auto err = InterfaceDocument::read(text, folder, name, doc))
        return failedInterfaceLoad(std::move(*err));
    LoadedInterface result;
    TreeBuilder builder(bindings);
    if (auto err = builder.buildAll(doc, result.objects)) return failedInterfaceLoad(std::move(*err));
    builder.bind();
    return result;
}

// Screens go on without the file (see ViewController), so the failure must
// at least be written down.
LoadedInterface loggedLoad(LoadedInterface loaded, const std::string& file) {
    // The result passes through either way, so a load can be wrapped in its return statement.
    if (loaded.error)
        Log::error(LogCategory::App, "interface " + file + " not loaded: " + describeError(*loaded.error));
    return loaded;
}

}  // namespace

// The text has no file name, so its bases come from the bundle's Interfaces folder and the chain
// starts empty. A failure is found in the result only, not in the log.
LoadedInterface InterfaceLoader::loadText(std::string_view text, const InterfaceBindings& bindings) {
    return loadFromFolder(text, MainBundle::resourcesFolder() / "Interfaces", {}, bindings);
}

LoadedInterface InterfaceLoader::loadFile(const std::filesystem::path& path,
                                          const InterfaceBindings& bindings) {
    const std::string file = path.filename().string();
    auto text = InterfaceDocument::readFile(path);
    if (!text) return loggedLoad(notFoundLoad("no interface file " + file), file);
    // For Menu.json the messages say "Menu.json", while the stem "Menu" starts the chain, in the
    // form in which a variant names its base. Bases are looked for beside the file, wherever it
    // lies.
    return loggedLoad(loadFromFolder(*text, path.parent_path(), path.stem().string(), bindings), file);
}

LoadedInterface InterfaceLoader::loadNamed(std::string_view name, const InterfaceBindings& bindings) {
    // Names are the screens' own, but never let one reach outside the folder.
    if (!isPlainResourceName(name)) {
        // Logged here because `loadFile`, which logs for accepted names, is not reached.
        const std::string file(name);
        return loggedLoad(notFoundLoad("not an interface name: \"" + file + "\""), file);
    }
    // Not wrapped in `loggedLoad`: `loadFile` has done so, and a second time would write the
    // failure twice.
    return loadFile(MainBundle::resourcesFolder() / "Interfaces" / (std::string(name) + ".json"), bindings);
}

std::shared_ptr<View> InterfaceLoader::errorView(std::string_view name, Rect frame) {
    auto root = std::make_shared<View>(frame);
    root->setBackgroundColor(Color::fromRgb(255, 255, 255));
    constexpr double kMargin = 20;
    // The width stops at zero: a frame 320 wide gives a label of 280, but one 30 wide would give
    // -10.
    auto label = std::make_shared<Label>(
        Rect::make(kMargin, 0, std::max(0.0, frame.width() - 2 * kMargin), frame.height()));
    label->setText("The interface " + std::string(name) + " could not be loaded.");
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    root->addSubview(label);
    return root;
}

// Both kinds of slash are refused on every platform, so "../Menu" fails, while "Menu.old" passes
// because dots matter only when they are the whole name. A NUL could cut the path short in system
// calls. InterfaceDocument puts the names of bases through the same test.
bool InterfaceLoader::isPlainResourceName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace platform
