/*
 * Shows one row for each of three services, sizes the rows to their translated texts and passes a
 * tap on to the shell. The section number ties everything together: 0 is enterprise, 1 the public
 * locations and 2 access control, in kSections, in row() and in the selection handler alike, so a
 * reordering must change all three. Layout runs in a fixed order: widths are set first,
 * calcTextFrameSize derives heights and positions from them, and the row height is then read off
 * the resulting frames.
 */
#include "App/Activation/ServiceSelectionTableViewController.h"

#include <algorithm>

#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextMeasure.h"

namespace lumora {

namespace {

// Added below a row's content, and the whole height of a row that lacks one of its views.
constexpr double kRowPadding = metrics::kListMargin;
// A height no description reaches, so that measuring is bounded by the width alone.
constexpr double kSelectionUnlimited = 1e9;
// The space left of the texts. Together with the room for the disclosure mark it is taken off the
// table's width: a table 320 wide leaves 320 - 75 - 35 = 210. Below a table width of 210 the texts
// stay at their minimum of 100.
constexpr double kTextLeft = 75;
constexpr double kDisclosureRoom = 35;
// The label's one line, and the room between it and the description.
constexpr double kLabelLineHeight = 22;
constexpr double kLabelGap = 2;

// These are localization keys, not finished texts; each goes through localizedString before it is
// shown.
struct SectionTexts {
    const char* header;
    const char* label;
    const char* description;
};
constexpr SectionTexts kSections[] = {
    {"KV Lumora Enterprise", "Enable enterprise printing", "hint133"},
    {"KV Public Print Locations", "Enable public printing", "hint132"},
    {"KV Access Control", "Enable KV Access Control", "hint127"},
};

}  // namespace

ServiceSelectionTableViewController::ServiceSelectionTableViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped) {}

void ServiceSelectionTableViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("enterpriseIcon", &enterpriseIcon_);
    bindings.bindOutlet("labelActivateEnterprise", &labelActivateEnterprise_);
    bindings.bindOutlet("textDescriptionEnterprise", &textDescriptionEnterprise_);
    bindings.bindOutlet("pplIcon", &pplIcon_);
    bindings.bindOutlet("labelActivatePPL", &labelActivatePPL_);
    bindings.bindOutlet("textDescriptionPPL", &textDescriptionPPL_);
    bindings.bindOutlet("kvacIcon", &kvacIcon_);
    bindings.bindOutlet("labelActivateKVAC", &labelActivateKVAC_);
    bindings.bindOutlet("textDescriptionKVAC", &textDescriptionKVAC_);
}

// The returned pointers share the outlets' views, so changing a view through a Row changes the
// screen. A section beyond the last gives three null pointers, and callers test for null before
// using them.
ServiceSelectionTableViewController::Row ServiceSelectionTableViewController::row(std::size_t section) const {
    switch (section) {
        case 0:
            return {enterpriseIcon_, labelActivateEnterprise_, textDescriptionEnterprise_};
        case 1:
            return {pplIcon_, labelActivatePPL_, textDescriptionPPL_};
        case 2:
            return {kvacIcon_, labelActivateKVAC_, textDescriptionKVAC_};
        default:
            return {};
    }
}

void ServiceSelectionTableViewController::viewDidLoad() {
    platform::TableViewController::viewDidLoad();
    setTitle(platform::localizedString("Service Selection"));
    for (std::size_t section = 0; section < std::size(kSections); ++section) {
        const auto r = row(section);
        if (r.label) r.label->setText(platform::localizedString(kSections[section].label));
        if (r.text) r.text->setText(platform::localizedString(kSections[section].description));
    }
    navigationItem().hidesBackButton = true;
    tableView()->setBackgroundColor(platform::Color::fromRgb(239, 239, 244));
    // This one-point shift is matched by the "- 1" on the top layout guide in
    // viewWillLayoutSubviews; change the two together.
    tableView()->setContentInset(platform::EdgeInsets{-1, 0, 0, 0});
}

void ServiceSelectionTableViewController::viewWillLayoutSubviews() {
    platform::TableViewController::viewWillLayoutSubviews();
    // The table lies under the bars here: an empty head as tall as they are
    // (less the inset's point) starts the sections below them.
    auto table = tableView();
    // Label and description take the row's width up to the disclosure mark.
    const double width = std::max(100.0, table->bounds().width() - kTextLeft - kDisclosureRoom);
    for (std::size_t section = 0; section < std::size(kSections); ++section) {
        const auto r = row(section);
        for (const std::shared_ptr<platform::View>& v : {std::static_pointer_cast<platform::View>(r.label),
                                                         std::static_pointer_cast<platform::View>(r.text)}) {
            // Casting to the common View type lets label and description share the loop; a missing
            // one is still null after the cast.
            if (!v) continue;
            auto frame = v->frame();
            frame.size.width = width;
            v->setFrame(frame);
        }
    }
    // Must follow the loop above, because the texts are measured against the widths it has just
    // set.
    calcTextFrameSize();
    // With bars 64 high the head is 63; with no bars the result is held at 0 rather than -1.
    const double top = std::max(0.0, topLayoutGuideLength() - 1);
    auto head = table->tableHeaderView();
    // Replacing the head and reloading can cause another layout pass, so it is done only when
    // something changed; the next pass finds the same height and width and stops. The width counts
    // because the texts wrap differently and the table has to ask for the row heights again.
    // laidOutWidth_ starts at 0, so the first pass with a real width reloads.
    if (!head || head->frame().height() != top || table->bounds().width() != laidOutWidth_) {
        laidOutWidth_ = table->bounds().width();
        table->setTableHeaderView(std::make_shared<platform::View>(platform::Rect::make(0, 0, 0, top)));
        table->reloadData();
    }
}

void ServiceSelectionTableViewController::viewDidLayoutSubviews() {
    platform::TableViewController::viewDidLayoutSubviews();
    // Measured again because the layout that has just run may have altered the frames set before
    // it.
    calcTextFrameSize();
}

// A label that does not fit its row's width takes a second line and the
// description moves down under it: the row grows with its text rather than
// cutting the label (a narrow phone, a longer translation).
void ServiceSelectionTableViewController::calcTextFrameSize() {
    for (std::size_t section = 0; section < std::size(kSections); ++section) {
        const auto r = row(section);
        double textTop = 0;
        if (r.label) {
            auto frame = r.label->frame();
            // Zero lifts the limit on the number of lines; otherwise the label would be cut
            // however tall its frame is.
            r.label->setNumberOfLines(0);
            const auto needed = platform::TextMeasure::sizeOfText(r.label->text(), r.label->fontSize(),
                                                                  frame.width(), 0, r.label->isBold());
            // Rounded up so that a fraction of a line is not clipped, and never less than one
            // line. A label at y 10 that needs 41.3 becomes 42 high and ends at 52, which puts the
            // description at 54.
            frame.size.height = std::max(kLabelLineHeight, std::ceil(needed.height));
            r.label->setFrame(frame);
            textTop = frame.maxY() + kLabelGap;
        }
        if (!r.text) continue;
        auto frame = r.text->frame();
        // Without a label there is nothing to sit under, so the description keeps its own position
        // and only its height is adjusted.
        if (r.label) frame.origin.y = textTop;
        frame.size.height = r.text->sizeThatFits(platform::Size{frame.width(), kSelectionUnlimited}).height;
        r.text->setFrame(frame);
    }
}

std::optional<double> ServiceSelectionTableViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    // The table may ask for heights before a layout pass has sized the texts, so they are brought
    // up to date first.
    calcTextFrameSize();
    const auto r = row(ip.section);
    if (!r.label || !r.icon || !r.text) return kRowPadding;
    // The taller of icon and description counts. A label ending at 32 with an icon of 40 and a
    // description of 60 gives 92 plus the padding. The gap under the label is not added, so it
    // comes out of the padding.
    return r.label->frame().maxY() + std::max(r.icon->frame().height(), r.text->frame().height()) +
           kRowPadding;
}

std::optional<std::string> ServiceSelectionTableViewController::tableViewTitleForHeaderInSection(
    platform::TableView&, std::size_t section) {
    if (section >= std::size(kSections)) return std::nullopt;
    // The translation is passed as an argument, not as the format, so a percent sign in it is
    // shown as it is.
    return platform::formatString("%@", platform::localizedString(kSections[section].header));
}

void ServiceSelectionTableViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                           const platform::IndexPath& ip) {
    auto shell = shellServices();
    if (ip.section == 1) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // Takes back an earlier refusal from the sign-up screen before the activation starts, and
        // does so even when there is no shell to start it.
        defaults.setBool(kDeclinedPPLKey, false);
        defaults.synchronize();
        if (shell) shell->activateDirectoryType(kPublicDirectoryType, true);
    } else if (ip.section == 0) {
        if (shell) shell->activateDirectoryType(kEnterpriseDirectoryType, true);
    }
    // The access-control row goes on through its segue.
    table.deselectRowAtIndexPath(ip, true);
}

void ServiceSelectionTableViewController::prepareForSegue(platform::StoryboardSegue& segue, platform::View*) {
    if (segue.identifier() != kAccessControlSegue) return;
    // The access-control sign-in shows its back button unless told
    // otherwise, as this segue wants it.
    (void)segue.destinationViewController();
}

}  // namespace lumora
