/*
 * Turns interface text into a single JSON tree by resolving variants. Text without a "base" key
 * passes through as parsed; otherwise the private `read` loads the base from the same folder,
 * calls itself on it and lets `applyChanges` edit the resulting tree. The recursion reaches the
 * plain file first, so changes are applied from the innermost variant outwards, and a variant
 * addresses the views as the ones below it left them. The chain of names handed along stops cycles
 * and overlong chains. A failure comes back as an Error, with `out` left unwritten.
 */
#include "Platform/UI/InterfaceDocument.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Platform/UI/InterfaceLoader.h"

namespace platform {

namespace {

using json = nlohmann::json;

// A chain of bases longer than this is a mistake, not a design.
constexpr std::size_t kMaxBaseDepth = 8;
// As the loader's own limit: deeper nesting is a broken file.
constexpr int kMaxNamedDepth = 64;

// Where each view of a tree that has an outlet or an id stands.
using NamedViews = std::map<std::string, std::vector<json::json_pointer>>;

// Views are recorded by JSON pointer, not by address, since later edits can reallocate the arrays
// that hold them. The second child of the first object, for instance, stands at
// /objects/0/children/1.
void collectNamedViews(const json& node, const json::json_pointer& at, NamedViews& out, int depth) {
    if (depth > kMaxNamedDepth || !node.is_object()) return;  // the loader reports the shape
    for (const char* key : {"outlet", "id"}) {
        auto it = node.find(key);
        if (it == node.end() || !it->is_string()) continue;
        auto& places = out[it->get<std::string>()];
        // A view whose outlet and id are the same string is still one place: the second key finds
        // `at` already last in the list. Two views sharing a name leave two places, which
        // `applyChanges` refuses once a change uses that name.
        if (places.empty() || places.back() != at) places.push_back(at);
    }
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return;
    for (std::size_t i = 0; i < children->size(); ++i)
        collectNamedViews((*children)[i], at / "children" / i, out, depth + 1);
}

// Entries set, or removed by null; removing what the view does not set is
// a change that no longer matches its base.
std::optional<Error> mergeEntries(const std::string& name, const std::string& key, const json& entries,
                                  json& view) {
    if (!entries.is_object())
        return makeInterfaceError(InterfaceError::Malformed,
                                  "change of \"" + name + "\": \"" + key + "\" is an object");
    // The lookup adds a null when the view lacks the key, and the null becomes an empty object, so
    // a change can give a view its first property or action.
    json& target = view[key];
    if (target.is_null()) target = json::object();
    if (!target.is_object())
        return makeInterfaceError(InterfaceError::Malformed,
                                  "view \"" + name + "\": \"" + key + "\" is an object");
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Values are replaced whole, never merged deeper. With {"a": 1, "b": 2} in the view and
        // {"a": null, "b": 3} in the change, {"b": 3} remains.
        if (!it.value().is_null()) {
            target[it.key()] = it.value();
        } else if (target.erase(it.key()) == 0) {
            return makeInterfaceError(InterfaceError::BadVariant, "change of \"" + name + "\" removes \"" +
                                                                      it.key() + "\", which its base lacks");
        }
    }
    return std::nullopt;
}

// Edits the view in place and stops at the first bad key, so a failed change can leave it half
// edited; `read` then drops the whole tree.
std::optional<Error> applyChange(const std::string& name, const json& change, json& view) {
    if (!change.is_object())
        return makeInterfaceError(InterfaceError::Malformed, "change of \"" + name + "\" is an object");
    for (auto it = change.begin(); it != change.end(); ++it) {
        const std::string& key = it.key();
        const json& value = it.value();
        if (key == "frame") {
            // Stored unchecked: the loader demands four numbers, so a null does not remove the
            // frame but fails there.
            view["frame"] = value;
        } else if (key == "outlet" || key == "topConstraint") {
            if (value.is_null()) {
                // Unlike in `mergeEntries`, removing a name the view does not have is no error.
                view.erase(key);
            } else if (value.is_string()) {
                view[key] = value;
            } else {
                return makeInterfaceError(InterfaceError::Malformed,
                                          "change of \"" + name + "\": an outlet is a name or null");
            }
        } else if (key == "properties" || key == "actions") {
            if (auto err = mergeEntries(name, key, value, view)) return err;
        } else if (key == "addChildren") {
            if (!value.is_array())
                return makeInterfaceError(InterfaceError::Malformed,
                                          "change of \"" + name + "\": \"addChildren\" is a list");
            json& children = view["children"];
            if (children.is_null()) children = json::array();
            if (!children.is_array())
                return makeInterfaceError(InterfaceError::Malformed,
                                          "view \"" + name + "\": \"children\" is a list");
            // Appending keeps the indexes of the existing children, so the pointers `applyChanges`
            // has collected stay right for the changes still to come.
            for (const auto& child : value) children.push_back(child);
        } else {
            // The class and the existing children stay the base's: a variant
            // that needs other ones is another file.
            return makeInterfaceError(InterfaceError::Malformed,
                                      "change of \"" + name + "\": unknown key \"" + key + "\"");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> InterfaceDocument::readFile(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code, a failed lookup answers false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives an empty string, not nothing: it is later reported as invalid JSON
    // rather than as a missing file.
    return text.str();
}

std::optional<Error> InterfaceDocument::read(std::string_view text, const std::filesystem::path& folder,
                                             std::string_view name, json& out) {
    std::vector<std::string> chain;
    if (!name.empty()) chain.emplace_back(name);
    return read(text, folder, chain, out);
}

std::optional<Error> InterfaceDocument::read(std::string_view text, const std::filesystem::path& folder,
                                             std::vector<std::string>& chain, json& out) {
    // The last argument turns exceptions off; bad text yields a discarded value instead.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return makeInterfaceError(InterfaceError::Malformed, "not valid JSON");
    if (!doc.is_object() || !doc.contains("base")) {
        out = std::move(doc);
        return std::nullopt;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "base" && it.key() != "changes")
            return makeInterfaceError(InterfaceError::Malformed,
                                      "a variant holds \"base\" and \"changes\", not \"" + it.key() + "\"");
    }
    const json& base = doc["base"];
    if (!base.is_string()) return makeInterfaceError(InterfaceError::Malformed, "\"base\" is a file name");
    const std::string baseName = base.get<std::string>();
    if (!InterfaceLoader::isPlainResourceName(baseName))
        return makeInterfaceError(InterfaceError::NotFound, "not an interface name: \"" + baseName + "\"");
    // With A based on B and B on A, the chain is [A, B] when B's base is looked up, and A is found
    // in it.
    if (std::find(chain.begin(), chain.end(), baseName) != chain.end())
        return makeInterfaceError(InterfaceError::BadVariant,
                                  "the bases of \"" + baseName + "\" lead back to it");
    // A text with a name counts itself in the chain: it can stand on seven bases, a nameless one
    // on eight.
    if (chain.size() >= kMaxBaseDepth)
        return makeInterfaceError(InterfaceError::BadVariant, "bases nested too deeply");
    auto baseText = readFile(folder / (baseName + ".json"));
    if (!baseText)
        return makeInterfaceError(InterfaceError::NotFound,
                                  "no interface file " + baseName + ".json (a base)");

    chain.push_back(baseName);
    json tree;
    if (auto err = read(*baseText, folder, chain, tree)) {
        // Each level puts its base in front, so the message shows the way to the bad file: "base
        // B: base C: not valid JSON".
        err->description = "base " + baseName + ": " + err->description;
        return err;
    }
    chain.pop_back();

    // Required even when nothing differs: an empty object makes the variant equal to its base.
    auto changes = doc.find("changes");
    if (changes == doc.end() || !changes->is_object())
        return makeInterfaceError(InterfaceError::Malformed, "a variant's \"changes\" is an object");
    if (auto err = applyChanges(*changes, tree)) return err;
    out = std::move(tree);
    return std::nullopt;
}

std::optional<Error> InterfaceDocument::applyChanges(const json& changes, json& tree) {
    NamedViews named;
    // A tree of another shape yields no names, so any change fails below; without changes, the
    // loader gets to report the shape.
    if (tree.is_object()) {
        auto objects = tree.find("objects");
        if (objects != tree.end() && objects->is_array()) {
            for (std::size_t i = 0; i < objects->size(); ++i)
                collectNamedViews((*objects)[i], json::json_pointer("/objects") / i, named, 0);
        }
    }
    // Every change is found before any is made: a view added by one change
    // cannot be the target of another of the same file.
    struct Target {
        std::string name;
        json::json_pointer at;
        const json* change;
    };
    std::vector<Target> targets;
    std::set<std::string> changed;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        auto found = named.find(it.key());
        if (found == named.end())
            return makeInterfaceError(InterfaceError::BadVariant,
                                      "the base has no view named \"" + it.key() + "\"");
        if (found->second.size() > 1)
            return makeInterfaceError(InterfaceError::BadVariant,
                                      "the base has more than one view named \"" + it.key() + "\"");
        // Compared by place, not by name: a view with the outlet "title" and the id "header" could
        // otherwise be changed once under each.
        if (!changed.insert(found->second.front().to_string()).second)
            return makeInterfaceError(InterfaceError::BadVariant,
                                      "two changes name the view \"" + it.key() + "\"");
        // The pointer leads into `changes`, which the caller keeps alive and which is separate
        // from the tree being edited.
        targets.push_back({it.key(), found->second.front(), &it.value()});
    }
    for (const auto& target : targets) {
        if (auto err = applyChange(target.name, *target.change, tree.at(target.at))) return err;
    }
    return std::nullopt;
}

}  // namespace platform
