/*
 * Finds the map in front on the screen and acts on the first of its annotations whose title equals
 * the given words. The handler searches the view tree from the input root, then either sends a tap
 * to the pin's view or, when the map has no view for it, selects the annotation directly. A title
 * that matches nothing is answered with the titles that could have been given.
 */
#include "tools/lumora-app/MapCommands.h"

#include <memory>
#include <string>

#include "Platform/UI/MapView.h"
#include "Platform/UI/ScreenInput.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::app {

namespace {

// The front-most shown map below a view.
platform::MapView* shownMap(platform::View& view) {
    // A hidden view ends the search for its whole subtree, so a map inside a hidden container is
    // not found.
    if (!view.isVisible()) return nullptr;
    const auto& subviews = view.subviews();
    // Later subviews are drawn over earlier ones, hence the reverse walk. Children are tried
    // before the view itself, so the innermost map wins.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto* found = shownMap(**it)) return found;
    }
    return dynamic_cast<platform::MapView*>(&view);
}

std::string pinTitles(const platform::MapView& map) {
    std::string titles;
    for (const auto& annotation : map.annotations()) {
        const auto title = annotation->title();
        // Leaves out what the handler cannot match either, the user's location and untitled
        // annotations.
        if (!title || annotation == map.userLocation()) continue;
        titles += (titles.empty() ? "" : ", ") + quoted(*title);
    }
    return titles.empty() ? "none" : titles;
}

}  // namespace

Command pinCommand() {
    return {.name = "pin",
            .usage = "pin \"title\"",
            .description = "select the pin of that title on the map on screen; on a selected pin, tap it",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                const InputLayer layer = inputLayer();
                if (layer == InputLayer::Alert || layer == InputLayer::Sheet)
                    return inputAnswer(platform::InputResult::Blocked);
                const auto root = inputRoot();
                auto* map = root ? shownMap(*root) : nullptr;
                if (!map) return "no map on screen";
                const std::string title = joinUnquoted(w, 1);
                for (const auto& annotation : map->annotations()) {
                    // An annotation without a title never equals the text, even an empty one. Of
                    // several pins with the same title, the first in the map's order is taken.
                    if (annotation == map->userLocation() || annotation->title() != title) continue;
                    // A finger on the pin: the first tap selects it, the next
                    // one is the pin's own.
                    if (const auto view = map->viewForAnnotation(*annotation))
                        return inputAnswer(platform::ScreenInput::tapOnView(*view));
                    map->selectAnnotation(annotation, true);
                    return std::nullopt;
                }
                return "no pin " + quoted(title) + " on the map (pins: " + pinTitles(*map) + ")";
            }};
}

}  // namespace lumora::app
