#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// One transition between two scenes, handed to the source's prepareForSegue
// before the destination is shown.
class StoryboardSegue {
public:
    enum class Kind { Push, Modal };

    StoryboardSegue(std::string identifier, Kind kind, std::shared_ptr<ViewController> source,
                    std::shared_ptr<ViewController> destination)
        : identifier_(std::move(identifier)),
          kind_(kind),
          source_(std::move(source)),
          destination_(std::move(destination)) {}

    const std::string& identifier() const { return identifier_; }
    Kind kind() const { return kind_; }
    const std::shared_ptr<ViewController>& sourceViewController() const { return source_; }
    const std::shared_ptr<ViewController>& destinationViewController() const { return destination_; }

private:
    std::string identifier_;
    Kind kind_;
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
};

// Failures of loading a storyboard; domain "Storyboard".
enum class StoryboardError {
    NotFound = 1,      // no such file (or a name with a folder part)
    Malformed = 2,     // not JSON, an unknown key, or not the shape below
    UnknownClass = 3,  // a scene class nobody registered
    BadReference = 4,  // an initial scene, root or segue destination that is no scene
    Duplicate = 5,     // two scenes or two segues of a scene with one identifier
};

// A set of screens and the segues between them, from a storyboard file,
// Resources/Storyboards/<Name>.json, as strict as the interface files:
//
//   {"initialScene": "AuthNav",
//    "scenes": [
//      {"identifier": "AuthNav", "class": "NavigationController", "root": "Terms"},
//      {"identifier": "Terms", "class": "TermsScreen", "interface": "TermsScreen",
//       "segues": [{"identifier": "Accept", "kind": "push", "destination": "Next",
//                   "trigger": {"tag": 12}}]},
//      {"identifier": "Next", "class": "TableViewController",
//       "staticTable": {"style": "grouped",
//                       "sections": [{"header": "Title", "cells": [<interface view>, ...]}]},
//       "segues": [{"identifier": "Go", "kind": "modal", "presentation": "formSheet",
//                   "destination": "Other", "trigger": {"cell": [0, 1]}}]}]}
//
// A scene's class makes its screen (with the scene's interface file, when it
// names one); "ViewController", "TableViewController" and
// "NavigationController" are built in, the application registers its own.
// A navigation scene names its root scene. A static table scene (a table
// screen) lists its cells as views of the interface-file format, bound to
// the screen's outlets and actions like an interface file. A segue is
// started by the control with a tag ("tag", on touch up inside), by the row
// at an index path ("cell") or by any row whose cell has a reuse
// identifier ("reuseIdentifier"), or from code.
//
// A started segue runs in the platform's order: the source's
// shouldPerformSegueWithIdentifier (only for a control or a row), the
// destination made from its scene, the source's prepareForSegue, then the
// push on the source's navigation controller or the presentation from the
// source.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using Factory = std::function<std::shared_ptr<ViewController>(const std::string& interfaceName)>;

    struct Loaded {
        std::shared_ptr<Storyboard> storyboard;
        std::optional<Error> error;
        bool ok() const { return !error; }
    };

    static Loaded loadNamed(std::string_view name);
    static Loaded loadFile(const std::filesystem::path& path);
    static Loaded loadText(std::string_view json);

    // A screen class that scenes may name; false when the name is taken.
    static bool registerSceneClass(const std::string& name, Factory factory);
    // Makes the screens of every class that is neither built in nor
    // registered: the application hands the scenes to its screen catalogue,
    // which knows every screen by name. With a fallback set, a scene may name
    // any class; without one, an unknown class fails the load.
    using Fallback = std::function<std::shared_ptr<ViewController>(const std::string& className,
                                                                   const std::string& interfaceName)>;
    static void setSceneClassFallback(Fallback fallback);

    // A new screen for the initial scene (a navigation scene comes with its
    // root screen), or for the scene with that identifier; nothing for an
    // identifier no scene has.
    std::shared_ptr<ViewController> instantiateInitialViewController() const;
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(
        const std::string& identifier) const;

    const std::string& initialSceneIdentifier() const { return initial_; }
    std::vector<std::string> sceneIdentifiers() const;

    // Used by ViewController: the view of a scene's screen has loaded.
    void sceneDidLoadView(ViewController& vc) const;
    // Runs a segue of the scene that made `source`; `triggered` when a
    // control or a row started it (then the source is asked first).
    bool performSegue(ViewController& source, const std::string& identifier, View* sender,
                      bool triggered) const;

    struct Trigger {
        std::optional<int> tag;
        std::optional<IndexPath> cell;
        std::optional<std::string> reuseIdentifier;
    };
    struct Segue {
        std::string identifier;
        StoryboardSegue::Kind kind = StoryboardSegue::Kind::Push;
        ModalPresentationStyle presentation = ModalPresentationStyle::FullScreen;
        std::string destination;
        std::optional<Trigger> trigger;
    };
    struct StaticSection {
        std::optional<std::string> header;
        std::optional<std::string> footer;
        std::size_t cellCount = 0;
    };
    struct Scene {
        std::string identifier;
        std::string className;
        std::string interface;
        std::string root;  // navigation scenes
        bool staticTable = false;
        bool groupedTable = false;
        std::vector<StaticSection> sections;
        std::string cellsJson;  // the static cells as one interface document
        std::vector<Segue> segues;
    };

private:
    const Scene* scene(const std::string& identifier) const;
    std::shared_ptr<ViewController> instantiate(const Scene& scene) const;

    std::string initial_;
    std::map<std::string, Scene> scenes_;
};

}  // namespace platform
