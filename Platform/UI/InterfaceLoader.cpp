#include "Platform/UI/InterfaceLoader.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Web/WebView.h"

namespace platform {

namespace {

using json = nlohmann::json;

constexpr int kMaxDepth = 64;  // deeper nesting is a broken file, not a screen

Error makeError(InterfaceError code, std::string text) {
    return Error{"InterfaceLoader", static_cast<int>(code), std::move(text)};
}

std::map<std::string, InterfaceLoader::Factory>& classes() {
    static std::map<std::string, InterfaceLoader::Factory> table = {
        {"View", [] { return std::make_shared<View>(); }},
        {"Label", [] { return std::make_shared<Label>(); }},
        {"Button", [] { return std::make_shared<Button>(); }},
        {"ImageView", [] { return std::make_shared<ImageView>(); }},
        {"TextField", [] { return std::make_shared<TextField>(); }},
        {"TextView", [] { return std::make_shared<TextView>(); }},
        {"Switch", [] { return std::make_shared<Switch>(); }},
        {"ActivityIndicatorView", [] { return std::make_shared<ActivityIndicatorView>(); }},
        {"ProgressView", [] { return std::make_shared<ProgressView>(); }},
        {"TableView", [] { return std::make_shared<TableView>(); }},
        {"TableViewCell", [] { return std::make_shared<TableViewCell>(); }},
        {"ScrollView", [] { return std::make_shared<ScrollView>(); }},
        {"PageControl", [] { return std::make_shared<PageControl>(); }},
        {"SegmentedControl", [] { return std::make_shared<SegmentedControl>(); }},
        {"WebView", [] { return std::make_shared<WebView>(); }},
    };
    return table;
}

std::optional<Color> parseColor(const json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t k = 1; k <= 2; ++k) {
            char c = s[i + k];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
            value = value * 16 + d;
        }
        parts[i / 2] = static_cast<std::uint8_t>(value);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

template <class T>
std::optional<T> pick(const json& v, const std::map<std::string, T>& names) {
    if (!v.is_string()) return std::nullopt;
    auto it = names.find(v.get<std::string>());
    if (it == names.end()) return std::nullopt;
    return it->second;
}

// Sets one property; false when the class has no such property or the
// value is of the wrong kind.
bool applyProperty(View& view, const std::string& key, const json& v) {
    const bool isBool = v.is_boolean();
    const bool isNum = v.is_number();
    const bool isStr = v.is_string();
    if (key == "hidden" && isBool) return view.setHidden(v.get<bool>()), true;
    if (key == "alpha" && isNum) return view.setAlpha(v.get<double>()), true;
    if (key == "tag" && v.is_number_integer()) return view.setTag(v.get<int>()), true;
    if (key == "userInteractionEnabled" && isBool) return view.setUserInteractionEnabled(v.get<bool>()), true;
    if (key == "cornerRadius" && isNum) return view.setCornerRadius(v.get<double>()), true;
    if (key == "accessibilityLabel" && isStr) return view.setAccessibilityLabel(v.get<std::string>()), true;
    if (key == "exclusiveTouch" && isBool) return view.setExclusiveTouch(v.get<bool>()), true;
    if (key == "backgroundPatternImage" && isStr)
        return view.setBackgroundPatternImage(v.get<std::string>()), true;
    if (key == "autoresizingMask" && v.is_array()) {
        std::uint32_t mask = ViewAutoresizingNone;
        for (const auto& name : v) {
            auto bit = name.is_string() ? autoresizingNamed(name.get<std::string>()) : std::nullopt;
            if (!bit) return false;
            mask |= *bit;
        }
        return view.setAutoresizingMask(mask), true;
    }
    if (auto* web = dynamic_cast<WebView*>(&view)) {
        if (key == "scalesPageToFit" && isBool) return web->setScalesPageToFit(v.get<bool>()), true;
    }
    if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
        if (key == "pagingEnabled" && isBool) return scroll->setPagingEnabled(v.get<bool>()), true;
        if (key == "scrollEnabled" && isBool) return scroll->setScrollEnabled(v.get<bool>()), true;
        if (key == "showsHorizontalScrollIndicator" && isBool)
            return scroll->setShowsHorizontalScrollIndicator(v.get<bool>()), true;
        if (key == "showsVerticalScrollIndicator" && isBool)
            return scroll->setShowsVerticalScrollIndicator(v.get<bool>()), true;
        if (key == "scrollsToTop" && isBool) return scroll->setScrollsToTop(v.get<bool>()), true;
        if (key == "contentSize" && v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
            return scroll->setContentSize(Size{v[0].get<double>(), v[1].get<double>()}), true;
    }
    if (auto* pages = dynamic_cast<PageControl*>(&view)) {
        if (key == "numberOfPages" && v.is_number_unsigned())
            return pages->setNumberOfPages(v.get<int>()), true;
        if (key == "currentPage" && v.is_number_unsigned()) return pages->setCurrentPage(v.get<int>()), true;
        if (key == "hidesForSinglePage" && isBool) return pages->setHidesForSinglePage(v.get<bool>()), true;
    }
    if (auto* segments = dynamic_cast<SegmentedControl*>(&view)) {
        if (key == "segments" && v.is_array()) {
            std::vector<std::string> items;
            for (const auto& item : v) {
                if (!item.is_string()) return false;
                items.push_back(item.get<std::string>());
            }
            return segments->setItems(std::move(items)), true;
        }
        if (key == "selectedSegmentIndex" && v.is_number_integer())
            return segments->setSelectedSegmentIndex(v.get<int>()), true;
    }
    if (key == "backgroundColor") {
        auto c = parseColor(v);
        if (!c) return false;
        view.setBackgroundColor(c);
        return true;
    }
    if (auto* label = dynamic_cast<Label*>(&view)) {
        if (key == "text" && isStr) return label->setText(v.get<std::string>()), true;
        if (key == "fontSize" && isNum && v.get<double>() > 0)
            return label->setFontSize(v.get<double>()), true;
        if (key == "bold" && isBool) return label->setBold(v.get<bool>()), true;
        if (key == "numberOfLines" && v.is_number_unsigned())
            return label->setNumberOfLines(v.get<std::size_t>()), true;
        if (key == "adjustsFontSizeToFitWidth" && isBool)
            return label->setAdjustsFontSizeToFitWidth(v.get<bool>()), true;
        if (key == "minimumScaleFactor" && isNum) return label->setMinimumScaleFactor(v.get<double>()), true;
        if (key == "textColor") {
            auto c = parseColor(v);
            return c && (label->setTextColor(*c), true);
        }
        if (key == "textAlignment") {
            auto a = pick<TextAlignment>(v, {{"left", TextAlignment::Left},
                                             {"center", TextAlignment::Center},
                                             {"right", TextAlignment::Right}});
            return a && (label->setTextAlignment(*a), true);
        }
    }
    if (auto* control = dynamic_cast<Control*>(&view)) {
        if (key == "enabled" && isBool) return control->setEnabled(v.get<bool>()), true;
        if (key == "selected" && isBool) return control->setSelected(v.get<bool>()), true;
    }
    if (auto* button = dynamic_cast<Button*>(&view)) {
        if (key == "title" && isStr)
            return button->setTitleForState(v.get<std::string>(), ControlStateNormal), true;
        if (key == "highlightedTitle" && isStr)
            return button->setTitleForState(v.get<std::string>(), ControlStateHighlighted), true;
        if (key == "image" && isStr)
            return button->setImageForState(ResizableImage::named(v.get<std::string>()), ControlStateNormal),
                   true;
        if (key == "backgroundImage" && isStr)
            return button->setBackgroundImageForState(ResizableImage::named(v.get<std::string>()),
                                                      ControlStateNormal),
                   true;
        if (key == "highlightedBackgroundImage" && isStr)
            return button->setBackgroundImageForState(ResizableImage::named(v.get<std::string>()),
                                                      ControlStateHighlighted),
                   true;
        if (key == "fontSize" && isNum && v.get<double>() > 0)
            return button->titleLabel().setFontSize(v.get<double>()), true;
        if (key == "titleColor") {
            auto c = parseColor(v);
            return c && (button->setTitleColorForState(*c, ControlStateNormal), true);
        }
    }
    if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
        if (key == "image" && isStr) return imageView->setImageNamed(v.get<std::string>()), true;
    }
    if (auto* field = dynamic_cast<TextField*>(&view)) {
        if (key == "text" && isStr) return field->setText(v.get<std::string>()), true;
        if (key == "placeholder" && isStr) return field->setPlaceholder(v.get<std::string>()), true;
        if (key == "secureTextEntry" && isBool) return field->setSecureTextEntry(v.get<bool>()), true;
        if (key == "fontSize" && isNum && v.get<double>() > 0)
            return field->setFontSize(v.get<double>()), true;
        if (key == "keyboardType") {
            auto k = pick<KeyboardType>(v, {{"default", KeyboardType::Default},
                                            {"email", KeyboardType::EmailAddress},
                                            {"number", KeyboardType::NumberPad},
                                            {"url", KeyboardType::Url},
                                            {"phone", KeyboardType::PhonePad},
                                            {"decimal", KeyboardType::DecimalPad}});
            return k && (field->setKeyboardType(*k), true);
        }
    }
    if (auto* textView = dynamic_cast<TextView*>(&view)) {
        if (key == "text" && isStr) return textView->setText(v.get<std::string>()), true;
        if (key == "fontSize" && isNum && v.get<double>() > 0)
            return textView->setFontSize(v.get<double>()), true;
        if (key == "editable" && isBool) return textView->setEditable(v.get<bool>()), true;
        if (key == "scrollEnabled" && isBool) return textView->setScrollEnabled(v.get<bool>()), true;
        if (key == "detectsLinks" && isBool) return textView->setDetectsLinks(v.get<bool>()), true;
        if (key == "textColor") {
            auto c = parseColor(v);
            return c && (textView->setTextColor(*c), true);
        }
    }
    if (auto* sw = dynamic_cast<Switch*>(&view)) {
        if (key == "on" && isBool) return sw->setOn(v.get<bool>()), true;
    }
    if (auto* spinner = dynamic_cast<ActivityIndicatorView*>(&view)) {
        if (key == "hidesWhenStopped" && isBool) return spinner->setHidesWhenStopped(v.get<bool>()), true;
        if (key == "animating" && isBool) {
            if (v.get<bool>())
                spinner->startAnimating();
            else
                spinner->stopAnimating();
            return true;
        }
        if (key == "style") {
            auto s = pick<ActivityIndicatorStyle>(v, {{"white", ActivityIndicatorStyle::White},
                                                      {"whiteLarge", ActivityIndicatorStyle::WhiteLarge},
                                                      {"gray", ActivityIndicatorStyle::Gray}});
            return s && (spinner->setStyle(*s), true);
        }
    }
    if (auto* progress = dynamic_cast<ProgressView*>(&view)) {
        if (key == "progress" && isNum) return progress->setProgress(v.get<double>()), true;
    }
    if (auto* table = dynamic_cast<TableView*>(&view)) {
        if (key == "rowHeight" && isNum) return table->setRowHeight(v.get<double>()), true;
        if (key == "sectionHeaderHeight" && isNum)
            return table->setSectionHeaderHeight(v.get<double>()), true;
        if (key == "allowsSelection" && isBool) return table->setAllowsSelection(v.get<bool>()), true;
    }
    if (auto* cell = dynamic_cast<TableViewCell*>(&view)) {
        if (key == "reuseIdentifier" && isStr) return cell->setReuseIdentifier(v.get<std::string>()), true;
        if (key == "text" && isStr) return cell->textLabel().setText(v.get<std::string>()), true;
        if (key == "detailText" && isStr) {
            auto* detail = cell->detailTextLabel();
            return detail && (detail->setText(v.get<std::string>()), true);
        }
        if (key == "accessoryType") {
            auto a = pick<TableViewCellAccessoryType>(
                v, {{"none", TableViewCellAccessoryType::None},
                    {"disclosure", TableViewCellAccessoryType::DisclosureIndicator},
                    {"detail", TableViewCellAccessoryType::DetailDisclosureButton},
                    {"checkmark", TableViewCellAccessoryType::Checkmark}});
            return a && (cell->setAccessoryType(*a), true);
        }
    }
    return false;
}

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
class Builder {
public:
    explicit Builder(const InterfaceBindings& bindings) : bindings_(bindings) {}

    std::optional<Error> buildAll(const json& doc, std::vector<std::shared_ptr<View>>& out) {
        if (!doc.is_object())
            return makeError(InterfaceError::Malformed, "an interface file is a JSON object");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() != "objects")
                return makeError(InterfaceError::Malformed, "unknown key \"" + it.key() + "\"");
        }
        auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array() || objects->empty())
            return makeError(InterfaceError::Malformed, "\"objects\" must be a list of at least one view");
        for (const auto& node : *objects) {
            std::shared_ptr<View> view;
            if (auto err = build(node, view, 0)) return err;
            out.push_back(view);
        }
        for (const auto& [name, outlet] : bindings_.outlets()) {
            if (outlet.required && !connected_.count(name))
                return makeError(InterfaceError::MissingOutlet, "outlet \"" + name + "\" is not connected");
        }
        return std::nullopt;
    }

    void bind() {
        for (auto& [name, view] : connected_) bindings_.outlets().at(name).assign(view);
        for (auto& [control, event, name] : actions_) {
            auto action = bindings_.actions().at(name);
            control->addAction(event, [action](Control& sender) { action(sender); });
        }
        for (auto& view : built_) view->awakeFromInterface();
    }

private:
    std::optional<Error> build(const json& node, std::shared_ptr<View>& out, int depth) {
        if (depth > kMaxDepth) return makeError(InterfaceError::Malformed, "views nested too deeply");
        if (!node.is_object()) return makeError(InterfaceError::Malformed, "a view is a JSON object");
        auto cls = node.find("class");
        if (cls == node.end() || !cls->is_string())
            return makeError(InterfaceError::Malformed, "a view needs a \"class\"");
        const std::string className = cls->get<std::string>();
        auto factory = classes().find(className);
        if (factory == classes().end())
            return makeError(InterfaceError::UnknownClass, "unknown class \"" + className + "\"");
        out = factory->second();
        if (!out) return makeError(InterfaceError::UnknownClass, "class \"" + className + "\" made no view");

        // The frame first: subviews that follow their superview's size must
        // not be stretched from an empty one.
        if (auto frame = node.find("frame"); frame != node.end()) {
            const json& value = *frame;
            if (!value.is_array() || value.size() != 4)
                return makeError(InterfaceError::BadProperty,
                                 className + ": \"frame\" is [x, y, width, height]");
            for (const auto& n : value) {
                if (!n.is_number())
                    return makeError(InterfaceError::BadProperty, className + ": frame of non-numbers");
            }
            out->setFrame(Rect::make(value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                                     value[3].get<double>()));
        }
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            const json& value = it.value();
            if (key == "class" || key == "frame") continue;
            if (key == "outlet") {
                if (auto err = noteOutlet(className, value, out)) return err;
            } else if (key == "properties") {
                if (!value.is_object())
                    return makeError(InterfaceError::Malformed, className + ": \"properties\" is an object");
                for (auto p = value.begin(); p != value.end(); ++p) {
                    if (!applyProperty(*out, p.key(), p.value()))
                        return makeError(InterfaceError::BadProperty,
                                         className + ": bad or unknown property \"" + p.key() + "\"");
                }
            } else if (key == "actions") {
                if (auto err = noteActions(className, value, out)) return err;
            } else if (key == "children") {
                if (!value.is_array())
                    return makeError(InterfaceError::Malformed, className + ": \"children\" is a list");
                for (const auto& childNode : value) {
                    std::shared_ptr<View> child;
                    if (auto err = build(childNode, child, depth + 1)) return err;
                    out->addSubview(child);
                }
            } else {
                return makeError(InterfaceError::Malformed, className + ": unknown key \"" + key + "\"");
            }
        }
        built_.push_back(out);  // after its children: they wake first
        return std::nullopt;
    }

    std::optional<Error> noteOutlet(const std::string& className, const json& value,
                                    const std::shared_ptr<View>& view) {
        if (!value.is_string())
            return makeError(InterfaceError::Malformed, className + ": \"outlet\" is a name");
        const std::string name = value.get<std::string>();
        auto outlet = bindings_.outlets().find(name);
        if (outlet == bindings_.outlets().end())
            return makeError(InterfaceError::UnknownOutlet, "the owner has no outlet \"" + name + "\"");
        if (connected_.count(name))
            return makeError(InterfaceError::DuplicateOutlet, "outlet \"" + name + "\" is connected twice");
        if (!outlet->second.accepts(*view))
            return makeError(InterfaceError::OutletType,
                             "outlet \"" + name + "\" does not take a " + className);
        connected_[name] = view;
        return std::nullopt;
    }

    std::optional<Error> noteActions(const std::string& className, const json& value,
                                     const std::shared_ptr<View>& view) {
        auto control = std::dynamic_pointer_cast<Control>(view);
        if (!control)
            return makeError(InterfaceError::BadProperty, className + " is not a control and has no actions");
        if (!value.is_object())
            return makeError(InterfaceError::Malformed, className + ": \"actions\" is an object");
        for (auto a = value.begin(); a != value.end(); ++a) {
            auto event = eventNamed(a.key());
            if (!event)
                return makeError(InterfaceError::BadProperty,
                                 className + ": unknown event \"" + a.key() + "\"");
            if (!a.value().is_string())
                return makeError(InterfaceError::Malformed, className + ": an action is a name");
            const std::string name = a.value().get<std::string>();
            if (!bindings_.actions().count(name))
                return makeError(InterfaceError::UnknownAction, "the owner has no action \"" + name + "\"");
            actions_.push_back({control, *event, name});
        }
        return std::nullopt;
    }

    struct PendingAction {
        std::shared_ptr<Control> control;
        ControlEvents event;
        std::string name;
    };
    const InterfaceBindings& bindings_;
    std::map<std::string, std::shared_ptr<View>> connected_;
    std::vector<PendingAction> actions_;
    std::vector<std::shared_ptr<View>> built_;
};

}  // namespace

LoadedInterface InterfaceLoader::loadText(std::string_view text, const InterfaceBindings& bindings) {
    assertMainThread();
    LoadedInterface result;
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = makeError(InterfaceError::Malformed, "not valid JSON");
        return result;
    }
    Builder builder(bindings);
    if (auto err = builder.buildAll(doc, result.objects)) {
        result.objects.clear();
        result.error = std::move(err);
        return result;
    }
    builder.bind();
    return result;
}

LoadedInterface InterfaceLoader::loadFile(const std::filesystem::path& path,
                                          const InterfaceBindings& bindings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadedInterface result;
        result.error = makeError(InterfaceError::NotFound, "no interface file " + path.filename().string());
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadText(text.str(), bindings);
}

LoadedInterface InterfaceLoader::loadNamed(std::string_view name, const InterfaceBindings& bindings) {
    // Names are the screens' own, but never let one reach outside the folder.
    if (!isPlainResourceName(name)) {
        LoadedInterface result;
        result.error =
            makeError(InterfaceError::NotFound, "not an interface name: \"" + std::string(name) + "\"");
        return result;
    }
    return loadFile(MainBundle::resourcesFolder() / "Interfaces" / (std::string(name) + ".json"), bindings);
}

bool InterfaceLoader::isPlainResourceName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool InterfaceLoader::registerClass(const std::string& name, Factory factory) {
    assertMainThread();
    if (name.empty() || !factory) return false;
    return classes().emplace(name, std::move(factory)).second;
}

}  // namespace platform
