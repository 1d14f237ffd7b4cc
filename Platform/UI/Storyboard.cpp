/*
 * Reads a JSON description of screens, checks it, and builds view controllers from it with the
 * transitions between them. loadNamed leads to loadFile and then loadText, which hands out a
 * storyboard only when the parse helpers and the reference checks have all succeeded. instantiate
 * makes a controller through the shared table of scene classes and marks it with its scene; once
 * its view is loaded, sceneDidLoadView uses that mark to fill static tables and attach triggers,
 * which end in performSegue. Scene classes, or a fallback, must be registered before a file that
 * names them is loaded.
 */
#include "Platform/UI/Storyboard.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewController.h"

namespace platform {

namespace {

using json = nlohmann::json;

// The enum value becomes the numeric code, so callers can tell the kinds of failure apart without
// reading the text.
Error makeError(StoryboardError code, std::string text) {
    return Error{"Storyboard", static_cast<int>(code), std::move(text)};
}

std::map<std::string, Storyboard::Factory>& sceneClasses() {
    // A local static is built on the first call, so a registration made during the start-up of
    // another source file still finds the table ready.
    static std::map<std::string, Storyboard::Factory> table = {
        {"ViewController",
         [](const std::string& interface) { return std::make_shared<ViewController>(interface); }},
        {"TableViewController",
         [](const std::string& interface) -> std::shared_ptr<ViewController> {
             // An empty interface name means the scene named no file, so the table controller is
             // made by its default constructor.
             if (interface.empty()) return std::make_shared<TableViewController>();
             return std::make_shared<TableViewController>(interface);
         }},
        {"NavigationController", [](const std::string&) { return std::make_shared<NavigationController>(); }},
    };
    return table;
}

Storyboard::Fallback& sceneClassFallback() {
    static Storyboard::Fallback fallback;
    return fallback;
}

bool isSceneClass(const std::string& name) {
    // While a fallback is set every name passes, and whether it can really be made shows only in
    // instantiate, where the fallback may return null.
    return sceneClasses().count(name) != 0 || static_cast<bool>(sceneClassFallback());
}

// Checks that an object has only the keys listed.
std::optional<Error> onlyKeys(const json& node, const std::set<std::string>& keys, const std::string& where) {
    if (!node.is_object()) return makeError(StoryboardError::Malformed, where + " is a JSON object");
    for (auto it = node.begin(); it != node.end(); ++it) {
        // A misspelled key is an error and not silently skipped: "segue" in place of "segues"
        // stops the load, where otherwise the scene would merely lack its transitions.
        if (!keys.count(it.key()))
            return makeError(StoryboardError::Malformed, where + ": unknown key \"" + it.key() + "\"");
    }
    return std::nullopt;
}

// Reads one text member. A missing optional key succeeds and leaves out untouched, while an empty
// text is refused, so a caller that starts with an empty string can take "still empty" to mean
// "not given".
std::optional<Error> text(const json& node, const char* key, std::string& out, bool required,
                          const std::string& where) {
    auto it = node.find(key);
    if (it == node.end()) {
        if (required) return makeError(StoryboardError::Malformed, where + " needs \"" + key + "\"");
        return std::nullopt;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
        return makeError(StoryboardError::Malformed, where + ": \"" + key + "\" is a non-empty text");
    out = it->get<std::string>();
    return std::nullopt;
}

std::optional<Error> parseTrigger(const json& node, Storyboard::Trigger& out, const std::string& where) {
    if (auto err = onlyKeys(node, {"tag", "cell", "reuseIdentifier"}, where + " trigger")) return err;
    // With onlyKeys passed, exactly one member means exactly one of the three known keys, so the
    // last branch below can only be reuseIdentifier.
    if (node.size() != 1)
        return makeError(StoryboardError::Malformed, where + ": a trigger names one control or row");
    if (auto t = node.find("tag"); t != node.end()) {
        if (!t->is_number_integer())
            return makeError(StoryboardError::Malformed, where + ": \"tag\" is a whole number");
        out.tag = t->get<int>();
    } else if (auto c = node.find("cell"); c != node.end()) {
        // Both numbers must be unsigned because they become std::size_t: [0, 2] is section 0, row
        // 2, while [-1, 0] is refused here and does not wrap to a huge section.
        if (!c->is_array() || c->size() != 2 || !(*c)[0].is_number_unsigned() ||
            !(*c)[1].is_number_unsigned())
            return makeError(StoryboardError::Malformed, where + ": \"cell\" is [section, row]");
        out.cell = IndexPath{(*c)[0].get<std::size_t>(), (*c)[1].get<std::size_t>()};
    } else {
        std::string id;
        if (auto err = text(node, "reuseIdentifier", id, true, where)) return err;
        out.reuseIdentifier = id;
    }
    return std::nullopt;
}

std::optional<Error> parseSegue(const json& node, Storyboard::Segue& out, const std::string& where) {
    if (auto err = onlyKeys(node, {"identifier", "kind", "presentation", "destination", "trigger"}, where))
        return err;
    if (auto err = text(node, "identifier", out.identifier, true, where)) return err;
    // The identifier is read first so that the later messages can name the segue at fault.
    std::string w = where + " \"" + out.identifier + "\"";
    if (auto err = text(node, "destination", out.destination, true, w)) return err;
    std::string kind;
    if (auto err = text(node, "kind", kind, true, w)) return err;
    if (kind == "push")
        out.kind = StoryboardSegue::Kind::Push;
    else if (kind == "modal")
        out.kind = StoryboardSegue::Kind::Modal;
    else
        return makeError(StoryboardError::Malformed, w + ": \"kind\" is \"push\" or \"modal\"");
    std::string presentation;
    if (auto err = text(node, "presentation", presentation, false, w)) return err;
    if (!presentation.empty()) {
        // The kind is already known here, so a push segue with a presentation is refused and not
        // left with a setting that performSegue would ignore.
        if (out.kind != StoryboardSegue::Kind::Modal)
            return makeError(StoryboardError::Malformed, w + ": only a modal segue has a presentation");
        if (presentation == "fullScreen")
            out.presentation = ModalPresentationStyle::FullScreen;
        else if (presentation == "pageSheet")
            out.presentation = ModalPresentationStyle::PageSheet;
        else if (presentation == "formSheet")
            out.presentation = ModalPresentationStyle::FormSheet;
        else
            return makeError(StoryboardError::Malformed,
                             w + ": unknown presentation \"" + presentation + "\"");
    }
    if (auto t = node.find("trigger"); t != node.end()) {
        Storyboard::Trigger trigger;
        if (auto err = parseTrigger(*t, trigger, w)) return err;
        out.trigger = trigger;
    }
    return std::nullopt;
}

// Splits a static table in two: the sections keep headers, footers and cell counts, and the cells
// themselves go into one JSON text for InterfaceLoader. The cells' own content is not checked
// here; an error in it shows when the scene's view loads.
std::optional<Error> parseStaticTable(const json& node, Storyboard::Scene& scene, const std::string& where) {
    if (auto err = onlyKeys(node, {"style", "sections"}, where + " staticTable")) return err;
    std::string style;
    if (auto err = text(node, "style", style, false, where)) return err;
    if (!style.empty() && style != "plain" && style != "grouped")
        return makeError(StoryboardError::Malformed, where + ": a table style is \"plain\" or \"grouped\"");
    // A missing style leaves the text empty, which gives a plain table.
    scene.groupedTable = style == "grouped";
    auto sections = node.find("sections");
    if (sections == node.end() || !sections->is_array())
        return makeError(StoryboardError::Malformed, where + ": \"sections\" is a list");
    json cells = json::array();
    for (const auto& section : *sections) {
        if (auto err = onlyKeys(section, {"header", "footer", "cells"}, where + " section")) return err;
        Storyboard::StaticSection out;
        std::string header, footer;
        if (auto err = text(section, "header", header, false, where)) return err;
        if (auto err = text(section, "footer", footer, false, where)) return err;
        // Presence is tested on the node so that a section without a header keeps an unset value
        // and not an empty title.
        if (section.contains("header")) out.header = header;
        if (section.contains("footer")) out.footer = footer;
        auto list = section.find("cells");
        if (list == section.end() || !list->is_array())
            return makeError(StoryboardError::Malformed, where + ": a section's \"cells\" is a list");
        for (const auto& cell : *list) cells.push_back(cell);
        // The count is what later cuts the common list back into sections: counts 2 and 3 mean
        // cells 0 to 1 for the first and 2 to 4 for the second.
        out.cellCount = list->size();
        scene.sections.push_back(out);
    }
    // A single section may be empty; only a table with no cells at all is refused.
    if (cells.empty())
        return makeError(StoryboardError::Malformed, where + ": a static table has at least one cell");
    scene.cellsJson = json{{"objects", cells}}.dump();
    return std::nullopt;
}

std::optional<Error> parseScene(const json& node, Storyboard::Scene& scene) {
    if (auto err =
            onlyKeys(node, {"identifier", "class", "interface", "root", "staticTable", "segues"}, "a scene"))
        return err;
    if (auto err = text(node, "identifier", scene.identifier, true, "a scene")) return err;
    std::string where = "scene \"" + scene.identifier + "\"";
    if (auto err = text(node, "class", scene.className, true, where)) return err;
    // The class is looked up while the file loads, so an unknown name is reported then and not
    // when the screen is first wanted.
    if (!isSceneClass(scene.className))
        return makeError(StoryboardError::UnknownClass,
                         where + ": unknown class \"" + scene.className + "\"");
    if (auto err = text(node, "interface", scene.interface, false, where)) return err;
    if (auto err = text(node, "root", scene.root, false, where)) return err;
    if (auto t = node.find("staticTable"); t != node.end()) {
        // The cells of a static table come from the storyboard itself, so a scene cannot name an
        // interface file as well.
        if (!scene.interface.empty())
            return makeError(StoryboardError::Malformed,
                             where + ": a static table scene names no interface file");
        scene.staticTable = true;
        if (auto err = parseStaticTable(*t, scene, where)) return err;
    }
    if (auto s = node.find("segues"); s != node.end()) {
        if (!s->is_array()) return makeError(StoryboardError::Malformed, where + ": \"segues\" is a list");
        std::set<std::string> seen;
        for (const auto& segueNode : *s) {
            Storyboard::Segue segue;
            if (auto err = parseSegue(segueNode, segue, where + " segue")) return err;
            // Identifiers are unique within one scene only, which suits performSegue, as it
            // searches just the source's scene. Two scenes may each have a segue "detail".
            if (!seen.insert(segue.identifier).second)
                return makeError(StoryboardError::Duplicate,
                                 where + ": two segues \"" + segue.identifier + "\"");
            scene.segues.push_back(std::move(segue));
        }
    }
    return std::nullopt;
}

}  // namespace

Storyboard::Loaded Storyboard::loadText(std::string_view textIn) {
    assertMainThread();
    Loaded result;
    // The last argument turns exceptions off: bad text gives a discarded value, tested next, and
    // does not throw.
    json doc = json::parse(textIn.begin(), textIn.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = makeError(StoryboardError::Malformed, "not valid JSON");
        return result;
    }
    // The board is owned by a shared_ptr from the start, since instantiate and sceneDidLoadView
    // call shared_from_this on it.
    auto board = std::shared_ptr<Storyboard>(new Storyboard());
    // The storyboard member of the result is filled only at the very end, so a failure returned
    // from here carries an error and no half-read board.
    auto fail = [&](Error e) {
        result.error = std::move(e);
        return result;
    };
    if (auto err = onlyKeys(doc, {"initialScene", "scenes"}, "a storyboard")) return fail(*err);
    if (auto err = text(doc, "initialScene", board->initial_, true, "a storyboard")) return fail(*err);
    auto scenes = doc.find("scenes");
    if (scenes == doc.end() || !scenes->is_array() || scenes->empty())
        return fail(makeError(StoryboardError::Malformed, "\"scenes\" is a list of at least one scene"));
    for (const auto& node : *scenes) {
        Scene scene;
        if (auto err = parseScene(node, scene)) return fail(*err);
        // Copied before the scene is moved into the map, because the duplicate message below still
        // needs the identifier.
        std::string id = scene.identifier;
        if (!board->scenes_.emplace(id, std::move(scene)).second)
            return fail(makeError(StoryboardError::Duplicate, "two scenes \"" + id + "\""));
    }
    // Every reference must name a scene.
    if (!board->scenes_.count(board->initial_))
        return fail(makeError(StoryboardError::BadReference, "no initial scene \"" + board->initial_ + "\""));
    // References are checked after all scenes are read, so a scene may name one that stands later
    // in the file.
    for (const auto& [id, scene] : board->scenes_) {
        if (!scene.root.empty() && (!board->scenes_.count(scene.root) || scene.root == id))
            return fail(makeError(StoryboardError::BadReference,
                                  "scene \"" + id + "\": no root scene \"" + scene.root + "\""));
        for (const auto& segue : scene.segues) {
            if (!board->scenes_.count(segue.destination))
                return fail(
                    makeError(StoryboardError::BadReference,
                              "segue \"" + segue.identifier + "\": no scene \"" + segue.destination + "\""));
        }
    }
    result.storyboard = std::move(board);
    return result;
}

Storyboard::Loaded Storyboard::loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Loaded result;
        // The message gives only the file name, not the folder it was looked for in.
        result.error = makeError(StoryboardError::NotFound, "no storyboard " + path.filename().string());
        return result;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return loadText(content.str());
}

Storyboard::Loaded Storyboard::loadNamed(std::string_view name) {
    // The name becomes part of a path, so it is checked before the path is built. "Main" leads to
    // Storyboards/Main.json in the resources folder.
    if (!InterfaceLoader::isPlainResourceName(name)) {
        Loaded result;
        result.error =
            makeError(StoryboardError::NotFound, "not a storyboard name: \"" + std::string(name) + "\"");
        return result;
    }
    return loadFile(MainBundle::resourcesFolder() / "Storyboards" / (std::string(name) + ".json"));
}

bool Storyboard::registerSceneClass(const std::string& name, Factory factory) {
    assertMainThread();
    if (name.empty() || !factory) return false;
    // emplace does not replace an entry: a second registration of a name, or one for a built-in
    // such as "ViewController", returns false and the first factory stays.
    return sceneClasses().emplace(name, std::move(factory)).second;
}

void Storyboard::setSceneClassFallback(Fallback fallback) {
    assertMainThread();
    // The fallback is asked only for names missing from the table, and setting an empty one turns
    // it off.
    sceneClassFallback() = std::move(fallback);
}

std::vector<std::string> Storyboard::sceneIdentifiers() const {
    std::vector<std::string> ids;
    for (const auto& [id, scene] : scenes_) ids.push_back(id);
    return ids;
}

// The pointer refers into this storyboard's own map, so it may be used only while the storyboard
// is alive; handlers that keep it must hold the storyboard too.
const Storyboard::Scene* Storyboard::scene(const std::string& identifier) const {
    auto it = scenes_.find(identifier);
    return it == scenes_.end() ? nullptr : &it->second;
}

// Makes a new controller on each call. A registered class wins over the fallback, and null from
// either one is passed on, which performSegue turns into false.
std::shared_ptr<ViewController> Storyboard::instantiate(const Scene& scene) const {
    auto known = sceneClasses().find(scene.className);
    std::shared_ptr<ViewController> vc;
    if (known != sceneClasses().end())
        vc = known->second(scene.interface);
    else if (const auto& fallback = sceneClassFallback())
        vc = fallback(scene.className, scene.interface);
    if (!vc) return nullptr;
    vc->storyboard_ = shared_from_this();
    // sceneDidLoadView and performSegue look the scene up again by this identifier; on a
    // controller without a matching one they do nothing.
    vc->sceneIdentifier_ = scene.identifier;
    if (scene.staticTable) {
        if (auto table = std::dynamic_pointer_cast<TableViewController>(vc))
            table->setTableStyle(scene.groupedTable ? TableViewStyle::Grouped : TableViewStyle::Plain);
    }
    if (!scene.root.empty()) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(vc);
        auto rootScene = this->scene(scene.root);
        // A chain of navigation roots would nest stacks; the file check
        // keeps a scene from being its own root.
        auto root = nav && rootScene ? instantiate(*rootScene) : nullptr;
        if (root) nav->setViewControllers({root}, false);
    }
    return vc;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
    assertMainThread();
    return instantiateViewControllerWithIdentifier(initial_);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) const {
    assertMainThread();
    const Scene* s = scene(identifier);
    return s ? instantiate(*s) : nullptr;
}

// Finishes a controller whose view has been made: static sections first, then control triggers,
// then row triggers. It reads view_ directly, so it must run after the view is set.
void Storyboard::sceneDidLoadView(ViewController& vc) const {
    const Scene* s = scene(vc.sceneIdentifier_);
    if (!s) return;
    std::weak_ptr<ViewController> weakVc = vc.weak_from_this();
    auto table = dynamic_cast<TableViewController*>(&vc);
    if (s->staticTable && table) {
        InterfaceBindings bindings;
        // The controller supplies its bindings before the cells are loaded, so they can be used
        // while the cells are built.
        vc.bindInterface(bindings);
        auto loaded = InterfaceLoader::loadText(s->cellsJson, bindings);
        std::vector<TableViewController::StaticSection> sections;
        if (loaded.error) {
            vc.setInterfaceError(*loaded.error);
        } else {
            // Runs on across the sections and is not reset, because the loaded objects are one
            // flat list in file order.
            std::size_t next = 0;
            for (const auto& section : s->sections) {
                TableViewController::StaticSection out{section.header, section.footer, {}};
                for (std::size_t i = 0; i < section.cellCount; ++i) {
                    auto cell = std::dynamic_pointer_cast<TableViewCell>(loaded.objects[next++]);
                    if (!cell) {
                        vc.setInterfaceError(Error{"Storyboard", static_cast<int>(StoryboardError::Malformed),
                                                   "a static table's cell is not a TableViewCell"});
                        // One wrong cell drops the sections already built too, so the table gets
                        // no sections and not a partial set.
                        sections.clear();
                        break;
                    }
                    out.cells.push_back(cell);
                }
                // The break above leaves only the cell loop; this one stops the section loop, so
                // the unfinished section is not added.
                if (vc.interfaceError()) break;
                sections.push_back(std::move(out));
            }
        }
        table->setStaticSections(std::move(sections));
    }
    auto self = shared_from_this();
    for (const auto& segue : s->segues) {
        if (!segue.trigger) continue;
        const std::string id = segue.identifier;
        if (segue.trigger->tag) {
            View* found = vc.view_->viewWithTag(*segue.trigger->tag);
            // A tag that finds no view, or a view that is not a Control, attaches nothing.
            if (auto* control = dynamic_cast<Control*>(found)) {
                // The control belongs to the screen's own view: hold the
                // screen weakly.
                control->addAction(ControlEventTouchUpInside, [weakVc, self, id](Control& sender) {
                    if (auto source = weakVc.lock()) self->performSegue(*source, id, &sender, true);
                });
            }
        }
    }
    bool rowTriggers = false;
    for (const auto& segue : s->segues)
        rowTriggers =
            rowTriggers || (segue.trigger && (segue.trigger->cell || segue.trigger->reuseIdentifier));
    auto tableView = std::dynamic_pointer_cast<TableView>(vc.view_);
    // Row triggers need the scene's own view to be the table; a table deeper in the view gets
    // none.
    if (!rowTriggers || !tableView) return;
    std::weak_ptr<TableView> weakTable = tableView;
    // The table keeps this handler, so a strong reference to the table would form a cycle. The
    // plain scene pointer stays valid because self keeps its storyboard alive.
    tableView->setRowSelectionTrigger([weakVc, weakTable, self, scene = s](const IndexPath& ip) {
        auto source = weakVc.lock();
        auto shownTable = weakTable.lock();
        if (!source || !shownTable) return;
        auto cell = shownTable->cellForRowAtIndexPath(ip);
        for (const auto& segue : scene->segues) {
            if (!segue.trigger) continue;
            // A cell trigger matches one exact position, a reuse identifier every row whose cell
            // carries it. The cell may be null, and then only the position can match.
            bool match = (segue.trigger->cell && *segue.trigger->cell == ip) ||
                         (segue.trigger->reuseIdentifier && cell &&
                          cell->reuseIdentifier() == *segue.trigger->reuseIdentifier);
            // The first match in file order wins and ends the search, so one tap performs at most
            // one segue. To give one row its own target, list its cell trigger before a reuse
            // identifier that also fits it.
            if (match) {
                self->performSegue(*source, segue.identifier, cell.get(), true);
                return;
            }
        }
    });
}

// Runs one segue from the source's scene: asks, builds the destination, lets the source prepare
// it, then pushes or presents it. False means that the segue was not found or was refused, or that
// the destination could not be made or shown.
bool Storyboard::performSegue(ViewController& source, const std::string& identifier, View* sender,
                              bool triggered) const {
    assertMainThread();
    const Scene* s = scene(source.sceneIdentifier_);
    if (!s) return false;
    const Segue* segue = nullptr;
    for (const auto& candidate : s->segues) {
        if (candidate.identifier == identifier) segue = &candidate;
    }
    if (!segue) return false;
    // The callbacks below run the source's own code, which may drop its other owners; this
    // reference keeps it alive to the end.
    auto keep = source.shared_from_this();
    // Only a tap asks for permission; a call with triggered false goes straight on. Asking comes
    // before the destination is built, so a refusal creates nothing.
    if (triggered && !source.shouldPerformSegueWithIdentifier(identifier, sender)) return false;
    auto destination = instantiateViewControllerWithIdentifier(segue->destination);
    if (!destination) return false;
    StoryboardSegue run(identifier, segue->kind, keep, destination);
    // The source gets the destination before it is pushed or presented, so values it hands over
    // are in place when the screen comes up.
    source.prepareForSegue(run, sender);
    if (segue->kind == StoryboardSegue::Kind::Push) {
        // A source that is itself a navigation controller pushes onto its own stack; any other
        // uses the one it stands in.
        auto nav = std::dynamic_pointer_cast<NavigationController>(keep);
        if (!nav) nav = source.navigationController();
        if (!nav) return false;
        nav->pushViewController(destination, true);
        return true;
    }
    // The style is set before presenting, so that it is known when the presentation starts.
    destination->setModalPresentationStyle(segue->presentation);
    return source.presentViewController(destination, true);
}

}  // namespace platform
