/*
 * Builds the panel of print options (copies, colour, paper size and duplex), decides which rows a
 * destination gets, and keeps the values chosen. viewFromNib loads the panel, connects its
 * controls and sets the starting texts. setControlsVisible then fills in defaults, reads which
 * content each option accepts, stacks the rows that apply and sizes the panel to them. The
 * value-changed methods store the user's choice, and for colour, duplex and paper size also raise
 * a flag that makes later defaults leave that choice alone. What the device declares about an
 * option goes before the service's or directory's mask.
 */
#include "Destinations/JobOptions/JobSetupView.h"

#include <algorithm>
#include <limits>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/SettingType.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

using platform::InterfaceBindings;
using platform::InterfaceLoader;

namespace {

// The controls' segments, left to right.
enum JobCopiesSegment : int { kCopiesLowerSegment, kCopiesRaiseSegment };
// These values are segment indexes: titles are set by them and the selected index is compared with
// them, so their order must match the controls in the interface file.
enum JobColorSegment : int { kColorSegment, kBlackWhiteSegment };
enum JobPaperSegment : int { kLetterSegment, kA4Segment };

// The option bits are used as plain ints, both to test a mask and as keys of supportedContent_.
constexpr int bitOf(JobSettingBit bit) {
    return static_cast<int>(bit);
}

void registerJobSetupViewClass() {
    // Asked before every load; the registry refuses the second registration.
    platform::ViewClassBuilder<JobSetupView>("JobSetupView", "View")
        .registerIn(platform::ViewClassRegistry::shared());
}

// The pieces of a comma-separated list, nothing trimmed: a device's paper
// sizes "Letter, A4" name "Letter" and " A4" (which is no size).
std::set<std::string> splitAtEveryComma(const std::string& list) {
    // Being a set, it drops repeated names, and it is never empty: an empty list gives one empty
    // name.
    std::set<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // The last piece has no comma after it and runs to the end. For "Letter,A4" the comma is
        // at 6, which gives "Letter"; the search resumes at 7, finds no comma, and takes "A4".
        names.insert(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

// A remembered option as the print request can carry it: a value outside
// the option's range counts as never remembered.
template <class Mode>
std::optional<Mode> rememberedOption(const char* key, int highest) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // 0 is inside the accepted range, so a key that was never stored has to be told apart before
    // its number is read.
    if (!defaults.hasKey(key)) return std::nullopt;
    const std::int64_t value = defaults.integerForKey(key);
    // The test is made on the full 64-bit value, before the cast, so a large number cannot shrink
    // into a valid option. The upper bound is included: with a highest of 2, a stored 2 is used
    // while 3 and -1 count as not remembered.
    if (value < 0 || value > highest) return std::nullopt;
    return static_cast<Mode>(value);
}

void setTop(platform::View& view, double top) {
    platform::Rect frame = view.frame();
    frame.origin.y = top;
    view.setFrame(frame);
}

}  // namespace

std::shared_ptr<JobSetupView> JobSetupView::viewFromNib() {
    platform::assertMainThread();
    registerJobSetupViewClass();
    // Bound into outlets of their own first, handed to the panel the file
    // makes once it has loaded whole. The controls' actions reach that
    // panel through a weak reference (the panel owns its controls).
    Outlets outlets;
    // The actions are made before the panel exists, so they share this box and look inside it only
    // when they run. It is filled after the load succeeds; until then an action finds no panel and
    // does nothing.
    const auto target = std::make_shared<std::weak_ptr<JobSetupView>>();
    const auto action = [target](void (JobSetupView::*member)()) {
        return [target, member](platform::View&) {
            if (auto panel = target->lock()) ((*panel).*member)();
        };
    };
    // The bindings keep the addresses of the local outlets, so those must outlive the load. They
    // are moved into the panel only once loading is over.
    InterfaceBindings bindings;
    bindings.bindOutlet("numberOfCopiesContainer", &outlets.numberOfCopiesContainer);
    bindings.bindOutlet("colorContainer", &outlets.colorContainer);
    bindings.bindOutlet("mediaSizeContainer", &outlets.mediaSizeContainer);
    bindings.bindOutlet("duplexContainer", &outlets.duplexContainer);
    bindings.bindOutlet("numberOfCopiesLabel", &outlets.numberOfCopiesLabel);
    bindings.bindOutlet("copiesLabel", &outlets.copiesLabel);
    bindings.bindOutlet("colorLabel", &outlets.colorLabel);
    bindings.bindOutlet("pageSizeLabel", &outlets.pageSizeLabel);
    bindings.bindOutlet("duplexLabel", &outlets.duplexLabel);
    bindings.bindOutlet("copiesControl", &outlets.copiesControl);
    bindings.bindOutlet("colorBWSegmentedControl", &outlets.colorBWSegmentedControl);
    bindings.bindOutlet("mediaSizeSegmentedControl", &outlets.mediaSizeSegmentedControl);
    bindings.bindOutlet("duplexSwitch", &outlets.duplexSwitch);
    bindings.bindOutlet("colorVerticalSpaceConstraint", &outlets.colorVerticalSpaceConstraint);
    bindings.bindOutlet("mediaSizeVerticalSpaceContraint", &outlets.mediaSizeVerticalSpaceContraint);
    bindings.bindOutlet("duplexVerticalSpaceConstraint", &outlets.duplexVerticalSpaceConstraint);
    bindings.bindAction("copiesValueChanged", action(&JobSetupView::copiesValueChanged));
    bindings.bindAction("colorBWValueChanged", action(&JobSetupView::colorBWValueChanged));
    bindings.bindAction("duplexValueChanged", action(&JobSetupView::duplexValueChanged));
    bindings.bindAction("mediaSizeValueChanged", action(&JobSetupView::mediaSizeValueChanged));
    auto loaded = InterfaceLoader::loadNamed(kInterface, bindings);
    // The caller gets null when the file fails to load, holds no objects, or does not have a
    // JobSetupView as its first object.
    if (!loaded.ok() || loaded.objects.empty()) return nullptr;
    auto panel = std::dynamic_pointer_cast<JobSetupView>(loaded.objects.front());
    if (!panel) return nullptr;
    *target = panel;
    // prepareTexts writes through the outlets, so they have to be in the panel first.
    panel->ui_ = std::move(outlets);
    panel->prepareTexts();
    return panel;
}

void JobSetupView::prepareTexts() {
    using platform::localizedString;
    ui_.numberOfCopiesLabel->setText(localizedString("Number of copies"));
    ui_.colorLabel->setText(localizedString("Color"));
    ui_.pageSizeLabel->setText(localizedString("Paper size"));
    ui_.duplexLabel->setText(localizedString("Duplex"));
    // Each control answers to its row's name, as a screen reader says it
    // and as the runner's commands name it.
    ui_.copiesControl->setAccessibilityLabel(localizedString("Number of copies"));
    ui_.colorBWSegmentedControl->setAccessibilityLabel(localizedString("Color"));
    ui_.mediaSizeSegmentedControl->setAccessibilityLabel(localizedString("Paper size"));
    ui_.duplexSwitch->setAccessibilityLabel(localizedString("Duplex"));
    ui_.colorBWSegmentedControl->setTitleForSegmentAtIndex(localizedString("Color"), kColorSegment);
    ui_.colorBWSegmentedControl->setTitleForSegmentAtIndex(localizedString("BlackWhite"), kBlackWhiteSegment);
    ui_.mediaSizeSegmentedControl->setTitleForSegmentAtIndex(localizedString("Letter"), kLetterSegment);
    ui_.mediaSizeSegmentedControl->setTitleForSegmentAtIndex(localizedString("A4"), kA4Segment);
    // Starts the count at one and shows it. The segment states set below must agree with this
    // number, because copiesValueChanged updates them only when the count changes.
    numberOfCopies_ = 1;
    showCopies();
    // One copy cannot be lowered.
    ui_.copiesControl->setEnabledForSegmentAtIndex(false, kCopiesLowerSegment);
    ui_.copiesControl->setEnabledForSegmentAtIndex(true, kCopiesRaiseSegment);
    // Nothing has been picked by the user yet, so the next setDefaultValues may fill in all three
    // options.
    colorModified_ = false;
    duplexModified_ = false;
    mediasizeModified_ = false;
}

void JobSetupView::showCopies() {
    ui_.copiesLabel->setText(platform::formatString("%d", numberOfCopies_));
}

// ---- what the directory and the service declare ----------------------------

std::shared_ptr<JobSettings> JobSetupView::storedJobSettings() const {
    // Looked up afresh on each call by the current directory id. There may be no settings, which
    // both callers check for.
    return appService().getJobSettingsForDirectoryId(directory_Id_);
}

bool JobSetupView::isSettingSupportedOnService(int settingBit) const {
    // A service's own mask replaces its directory's; they never combine.
    std::int64_t mask = 0;
    // A service mask that is absent, zero or negative says nothing, and the directory's mask is
    // used. With neither, the mask stays 0 and no option bit is supported.
    if (serviceBitmask_ && *serviceBitmask_ > 0) {
        mask = *serviceBitmask_;
    } else if (auto settings = storedJobSettings()) {
        mask = settings->bitmask().value_or(0);
    }
    // Every bit asked for must be present in the mask. Bit 4 against mask 6 gives 4 and is
    // supported; against mask 3 it gives 0 and is not.
    return (settingBit & mask) == settingBit;
}

std::map<int, std::string> JobSetupView::getSupportedContentForEachSetting() const {
    std::map<int, std::string> content;
    auto settings = storedJobSettings();
    // An empty map makes checkContentSupported refuse every option, so a directory without stored
    // settings shows no rows unless its queue is secure.
    if (!settings) return content;
    for (const auto& type : settings->settingTypes()) {
        // A mask beyond int is no option's bit: kept, it would alias one.
        const auto mask = type->mask();
        if (!mask || *mask < std::numeric_limits<int>::min() || *mask > std::numeric_limits<int>::max())
            continue;
        // An option that declares no content list is stored as "*", which checkContentSupported
        // takes as any content. If two types carry the same mask, the later one replaces the
        // earlier.
        content[static_cast<int>(*mask)] = type->content().value_or("*");
    }
    return content;
}

bool JobSetupView::checkContentSupported(int settingBit) const {
    // An option the settings do not list is refused, even when the mask or the device offers it.
    auto entry = supportedContent_.find(settingBit);
    if (entry == supportedContent_.end()) return false;
    // This comes before the test for an empty selection, so an option open to any content is
    // accepted even when no extensions are known.
    if (entry->second == "*") return true;
    // all_of is true for an empty range, so without this line an unknown selection would pass
    // every list.
    if (selectedContentExtensions_.empty()) return false;
    // Works on a copy, since the spaces are removed before splitting and the stored list must stay
    // as it is. "doc, pdf" becomes "doc,pdf" and then two names. A selection of pdf and txt fails
    // against it, because every selected extension must be in the list.
    std::string list = entry->second;
    list.erase(std::remove(list.begin(), list.end(), ' '), list.end());
    // Extensions compare exactly: "PDF" is not "pdf".
    const std::set<std::string> accepted = splitAtEveryComma(list);
    return std::all_of(selectedContentExtensions_.begin(), selectedContentExtensions_.end(),
                       [&](const std::string& extension) { return accepted.count(extension) > 0; });
}

// ---- defaults ----------------------------------------------------------------

void JobSetupView::setDefaultValues() {
    if (!hasInterface()) return;
    // A choice the user made stays. Otherwise the remembered mode counts only when the device has
    // declared colour; a device that says no, or says nothing, leaves the option not set.
    if (!colorModified_) {
        const auto remembered = rememberedOption<JobColorMode>(kJobColorKey, 2);
        color_ = remembered && deviceColor_.value_or(false) ? *remembered : JobColorMode::NotSet;
    }
    // Duplex follows the same rule as colour, with its own flag, key and device value.
    if (!duplexModified_) {
        const auto remembered = rememberedOption<JobDuplexMode>(kJobDuplexKey, 2);
        duplex_ = remembered && deviceDuplex_.value_or(false) ? *remembered : JobDuplexMode::NotSet;
    }
    // The paper size is taken without asking the device and falls back to Letter.
    // setControlsVisible may still replace it when the device names its sizes.
    if (!mediasizeModified_)
        mediaSize_ = rememberedOption<JobMediaSize>(kJobMediaSizeKey, 2).value_or(JobMediaSize::Letter);
    // The controls show the values, whoever chose them; an option not set
    // shows colour and duplex on.
    ui_.colorBWSegmentedControl->setSelectedSegmentIndex(
        color_ == JobColorMode::BlackAndWhite ? kBlackWhiteSegment : kColorSegment);
    ui_.duplexSwitch->setOn(duplex_ != JobDuplexMode::Off);
    // Chosen by the number of the enum value: above 1 selects the A4 segment, while 0 and 1 select
    // Letter.
    ui_.mediaSizeSegmentedControl->setSelectedSegmentIndex(static_cast<int>(mediaSize_) > 1 ? kA4Segment
                                                                                            : kLetterSegment);
}

void JobSetupView::setDefaultQueueValues() {
    if (!hasInterface()) return;
    // A secure queue's controls show what the device does by itself; the
    // values stay unset until the user picks one.
    const bool monochrome = deviceColor_ && !*deviceColor_;
    ui_.colorBWSegmentedControl->setSelectedSegmentIndex(monochrome ? kBlackWhiteSegment : kColorSegment);
    bool a4Only = false;
    if (deviceMediaSize_) {
        const auto names = splitAtEveryComma(*deviceMediaSize_);
        // A4 is selected only when it is named and Letter is not. A list with both names, with
        // neither, or no list at all selects Letter.
        a4Only = names.count("A4") && !names.count("Letter");
    }
    ui_.mediaSizeSegmentedControl->setSelectedSegmentIndex(a4Only ? kA4Segment : kLetterSegment);
    // A device that does not mention duplex is shown with it on.
    ui_.duplexSwitch->setOn(deviceDuplex_.value_or(true));
}

// ---- layout --------------------------------------------------------------------

void JobSetupView::setHeight(double height) {
    platform::Rect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

bool JobSetupView::placeRow(platform::View& container, platform::LayoutConstraint* constraint, bool shown,
                            double& offset) {
    // A hidden row is moved to the current offset too, but leaves the offset unchanged, so the
    // next row takes the same place and no gap appears. If only colour and duplex are shown,
    // colour sits at 0, duplex at kRowHeight, and the offset ends at twice kRowHeight.
    setTop(container, offset);
    if (shown) {
        // The constraint gets the same top as the frame, so that a later layout pass keeps the row
        // where it was put. The copies row is first and passes no constraint.
        if (constraint) constraint->setConstant(offset);
        offset += kRowHeight;
    }
    container.setHidden(!shown);
    return shown;
}

// Returns whether the panel has anything to show. It can be called again when the directory, the
// device values or the selected content change, since rows and height are worked out anew each
// time.
bool JobSetupView::setControlsVisible(bool secureService) {
    platform::assertMainThread();
    // A panel its file did not make has no rows to show.
    if (!hasInterface()) return false;
    if (secureService) {
        // A secure queue shows every row as the file lays them out.
        setHeight(kSecureHeight);
        // Only the controls are set here. The stored values and the modified flags stay as they
        // were, and the height is fixed instead of added up from rows.
        setDefaultQueueValues();
        return true;
    }
    // The defaults come first because the paper size step below may overwrite the size they
    // choose.
    setDefaultValues();
    // Refreshed before the first row, because every checkContentSupported call below reads this
    // map.
    supportedContent_ = getSupportedContentForEachSetting();
    double offset = 0;

    const int copies = bitOf(JobSettingBit::Copies);
    // Copies has no device value, so the mask alone says whether it is offered. As with every row,
    // the selected content must be accepted as well.
    placeRow(*ui_.numberOfCopiesContainer, nullptr,
             isSettingSupportedOnService(copies) && checkContentSupported(copies), offset);

    const int color = bitOf(JobSettingBit::Color);
    // A declared device value decides in both directions: false hides the row even when the mask
    // has the colour bit, and true shows it without the bit. The mask is asked only when the
    // device is silent.
    const bool colorDevice = deviceColor_ ? *deviceColor_ : isSettingSupportedOnService(color);
    placeRow(*ui_.colorContainer, ui_.colorVerticalSpaceConstraint.get(),
             colorDevice && checkContentSupported(color), offset);

    const int paper = bitOf(JobSettingBit::PaperSize);
    bool paperDevice = false;
    if (deviceMediaSize_) {
        // A device with one size prints on that one, whatever was chosen.
        const auto names = splitAtEveryComma(*deviceMediaSize_);
        const bool letter = names.count("Letter") > 0;
        const bool a4 = names.count("A4") > 0;
        // There is a choice to offer only when the device names both sizes.
        paperDevice = letter && a4;
        // With one size, that size is stored; with neither name in the list, the size becomes not
        // set. The row is hidden in both cases, so the segment selected earlier is not seen.
        if (!paperDevice)
            mediaSize_ = letter ? JobMediaSize::Letter : a4 ? JobMediaSize::A4 : JobMediaSize::NotSet;
    } else {
        paperDevice = isSettingSupportedOnService(paper);
    }
    placeRow(*ui_.mediaSizeContainer, ui_.mediaSizeVerticalSpaceContraint.get(),
             paperDevice && checkContentSupported(paper), offset);

    const int duplex = bitOf(JobSettingBit::Duplex);
    const bool duplexDevice = deviceDuplex_ ? *deviceDuplex_ : isSettingSupportedOnService(duplex);
    placeRow(*ui_.duplexContainer, ui_.duplexVerticalSpaceConstraint.get(),
             duplexDevice && checkContentSupported(duplex), offset);

    // The offset now equals the height of all shown rows. It is 0 when none is shown, which
    // collapses the panel and makes the result false.
    setHeight(offset);
    return offset > 0;
}

// ---- the user's changes ------------------------------------------------------------

void JobSetupView::copiesValueChanged() {
    if (!hasInterface()) return;
    // The control works as a stepper: the pressed segment gives the direction, and numberOfCopies_
    // holds the count.
    const int segment = ui_.copiesControl->selectedSegmentIndex();
    if (segment == kCopiesRaiseSegment) {
        ++numberOfCopies_;
        // The count stops at kMaxCopies, and reaching it switches the raise segment off.
        if (numberOfCopies_ >= kMaxCopies) {
            numberOfCopies_ = kMaxCopies;
            ui_.copiesControl->setEnabledForSegmentAtIndex(false, kCopiesRaiseSegment);
        }
        // After a raise the count can be lowered again, so going from 1 to 2 switches the lower
        // segment back on.
        ui_.copiesControl->setEnabledForSegmentAtIndex(true, kCopiesLowerSegment);
    } else if (segment == kCopiesLowerSegment) {
        --numberOfCopies_;
        // Mirrors the upper limit: going from 2 to 1 switches the lower segment off, and any
        // lowering makes raising possible again.
        if (numberOfCopies_ <= 1) {
            numberOfCopies_ = 1;
            ui_.copiesControl->setEnabledForSegmentAtIndex(false, kCopiesLowerSegment);
        }
        ui_.copiesControl->setEnabledForSegmentAtIndex(true, kCopiesRaiseSegment);
    } else {
        return;  // no segment pressed: nothing to count
    }
    showCopies();
}

void JobSetupView::colorBWValueChanged() {
    if (!hasInterface()) return;
    const int segment = ui_.colorBWSegmentedControl->selectedSegmentIndex();
    // With neither segment selected, the value and its flag stay as they were, so the default
    // still applies.
    if (segment != kColorSegment && segment != kBlackWhiteSegment) return;
    color_ = segment == kColorSegment ? JobColorMode::Color : JobColorMode::BlackAndWhite;
    // From now on setDefaultValues keeps this colour and no longer reads the remembered one.
    colorModified_ = true;
}

void JobSetupView::duplexValueChanged() {
    if (!hasInterface()) return;
    // A switch has just two states, so once the user touches it the option is on or off and no
    // longer not set.
    duplex_ = ui_.duplexSwitch->isOn() ? JobDuplexMode::On : JobDuplexMode::Off;
    duplexModified_ = true;
}

void JobSetupView::mediaSizeValueChanged() {
    if (!hasInterface()) return;
    const int segment = ui_.mediaSizeSegmentedControl->selectedSegmentIndex();
    if (segment != kLetterSegment && segment != kA4Segment) return;
    mediaSize_ = segment == kLetterSegment ? JobMediaSize::Letter : JobMediaSize::A4;
    // Keeps setDefaultValues from putting the remembered size back. A device that offers fewer
    // than both sizes still overrides the choice in setControlsVisible.
    mediasizeModified_ = true;
}

}  // namespace lumora
