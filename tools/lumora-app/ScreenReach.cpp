#include "tools/lumora-app/ScreenReach.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "App/Kit/Widgets/SmartPopup.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/TableView.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::app {

namespace {

using platform::Application;
using platform::View;

bool carriesName(const View& view, const std::string& word) {
    return word[0] == '#' ? view.tag() == tagWord(word) : view.accessibilityLabel() == unquote(word);
}

// The shown views from `view` down that carry the name: those a person
// sees (drawnOnScreen), in drawing order, and whether one is out of sight.
void lookForNamed(const View& view, const std::string& word, std::vector<const View*>& inSight,
                  bool& outOfSight) {
    if (!view.isVisible()) return;
    if (carriesName(view, word)) {
        if (drawnOnScreen(view))
            inSight.push_back(&view);
        else
            outOfSight = true;
    }
    for (const auto& sub : view.subviews()) lookForNamed(*sub, word, inSight, outOfSight);
}

bool inSightUnder(const View& root, const std::string& word) {
    std::vector<const View*> inSight;
    bool outOfSight = false;
    lookForNamed(root, word, inSight, outOfSight);
    return !inSight.empty();
}

// Whether a shown view from `view` down carries the name, wherever it lies
// (an alert's own fields and buttons).
bool carriedWithin(const View& view, const std::string& word) {
    if (!view.isVisible()) return false;
    if (carriesName(view, word)) return true;
    for (const auto& sub : view.subviews()) {
        if (carriedWithin(*sub, word)) return true;
    }
    return false;
}

bool barButtonNamed(const platform::NavigationController& nav, const std::string& word) {
    if (word[0] == '#' || nav.isNavigationBarHidden()) return false;
    for (const auto& item : {nav.leftBarItem(), nav.rightBarItem()}) {
        if (item && item->accessibilityLabel() == unquote(word)) return true;
    }
    return false;
}

// Whether the name is drawn in a layer of the screen other than the one
// under `root` (all of them for none): a view in sight in what it paints or
// a button of its stacks' bars.
bool carriedBeneath(const std::string& word, const View* root) {
    for (const auto& layer : platform::ScreenOrder::layers()) {
        if (layer.kind == platform::ScreenLayer::Kind::Alert || !layer.top) continue;
        const auto painted = platform::ScreenOrder::paintedViews(layer);
        if (std::any_of(painted.begin(), painted.end(), [&](const auto& v) { return v.get() == root; }))
            continue;
        if (std::any_of(painted.begin(), painted.end(),
                        [&](const auto& v) { return inSightUnder(*v, word); }))
            return true;
        for (const auto& screen : layer.screens) {
            const auto nav = std::dynamic_pointer_cast<platform::NavigationController>(screen);
            if (nav && barButtonNamed(*nav, word)) return true;
        }
    }
    return false;
}

// What stands in front of the screen and takes every finger there.
std::string frontCover() {
    auto& app = Application::sharedApplication();
    if (const auto alert = app.topAlert()) return "the alert " + quoted(alert->title());
    if (const auto sheet = platform::ActionSheet::frontSheet())
        return "the action sheet " + quoted(sheet->title());
    if (app.frontOverlay()) {
        const auto& popups = SmartPopup::instance().activePopups();
        return popups.empty() ? "the popup" : "the popup " + app::quoted(popups.front()->title);
    }
    const auto layers = platform::ScreenOrder::layers();
    const auto* front = platform::ScreenOrder::frontLayer(layers);
    if (front && front->kind == platform::ScreenLayer::Kind::Popover)
        return "the popover (a tap outside it closes it)";
    if (front && front->kind == platform::ScreenLayer::Kind::Sheet && front->top)
        return "the sheet " + front->top->className();
    return "the screen in front";
}

// Whether a bar button of that name is on the bars shown with what takes
// the fingers.
bool barButtonInSight(const std::string& word) {
    for (const auto& nav : barsOnScreen()) {
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (word[0] != '#' && item && item->accessibilityLabel() == unquote(word) &&
                barButtonFrameOnScreen(*nav, *item))
                return true;
        }
    }
    return false;
}

// The front-most shown table under the view, as the screen's row input
// finds it.
const platform::TableView* frontMostTable(const View& view) {
    if (!view.isVisible()) return nullptr;
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (const auto* found = frontMostTable(**it)) return found;
    }
    return dynamic_cast<const platform::TableView*>(&view);
}

// What covers a view and where, as `point` takes the place.
std::string coverLine(const Cover& cover) {
    std::ostringstream line;
    if (cover.statusBar) {
        line << "the status bar";
    } else if (cover.bar) {
        // As the description lists the bar.
        const auto top = cover.bar->topViewController();
        line << "NavigationBar " << quoted(top ? top->navigationItem().title : std::string());
    } else {
        line << viewLine(*cover.view);
    }
    line << " at " << cover.at.x << " " << cover.at.y;
    return line.str();
}

}  // namespace

CommandAnswer refusedOutOfReach(const std::string& word) {
    // A number is a listed target, which a finger reaches; an empty name or
    // "#0" names every view without one.
    if (isNumber(word) || unquote(word).empty() || (word[0] == '#' && tagWord(word) == 0))
        return std::nullopt;
    auto& app = Application::sharedApplication();
    // An alert takes every finger but on its own fields and buttons.
    if (const auto alert = app.topAlert()) {
        if (carriedWithin(*alert, word) || !carriedBeneath(word, nullptr)) return std::nullopt;
        return word + " is covered by " + frontCover();
    }
    const auto root = inputRoot();
    if (root) {
        std::vector<const View*> inSight;
        bool outOfSight = false;
        lookForNamed(*root, word, inSight, outOfSight);
        std::optional<Cover> cover;
        for (const View* view : inSight) {
            auto over = coverOver(root, *view);
            if (!over) return std::nullopt;
            if (!cover) cover = std::move(over);
        }
        if (cover) return word + " is covered by " + coverLine(*cover);
        // Below the screen's edge or in a group of no size: a person
        // scrolls to it first.
        if (outOfSight && !barButtonInSight(word)) return word + " is not on screen";
    }
    if (barButtonInSight(word) || !carriedBeneath(word, root.get())) return std::nullopt;
    return word + " is covered by " + frontCover();
}

CommandAnswer refusedTableOutOfReach(const std::string& word) {
    if (!word.empty()) return refusedOutOfReach(word);
    // Under an alert, a sheet or a popup the screen's own answer says so.
    if (inputLayer() != InputLayer::Screen) return std::nullopt;
    const auto root = inputRoot();
    const auto* table = root ? frontMostTable(*root) : nullptr;
    if (!table || !drawnOnScreen(*table)) return std::nullopt;
    if (const auto cover = coverOver(root, *table))
        return "the table " + viewLine(*table) + " is covered by " + coverLine(*cover);
    return std::nullopt;
}

}  // namespace lumora::app
