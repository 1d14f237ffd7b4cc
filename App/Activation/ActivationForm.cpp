/*
 * Gives the activation screens their common layout, button styles, alerts and handling of the wait
 * box. The functions are static and keep no state: the screen passes in its own views, and what is
 * shared lives in the shell, fetched anew on each call. For account work, awaitAccountAnswer sets
 * the box's text and hands the request to the shell, and leaveIfGone is its counterpart when the
 * screen disappears before the answer.
 */
#include "App/Activation/ActivationForm.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextMeasure.h"

namespace lumora {

namespace {

constexpr double kFormMargin = metrics::kScreenMargin;
constexpr double kMaxWidth = metrics::kFormMaxWidth;
constexpr double kFieldHeight = metrics::kFieldHeight;
constexpr double kFormButtonHeight = metrics::kButtonHeight;
constexpr double kFormGap = metrics::kGap;
// Stands for no limit on the height when the text view is asked how tall it would be at a given
// width.
constexpr double kFormUnlimited = 1e9;

}  // namespace

void ActivationForm::layOutColumn(platform::ViewController& screen, platform::Label& heading,
                                  platform::TextView& text, platform::TextField& field,
                                  const std::vector<std::shared_ptr<platform::Button>>& buttons) {
    const auto bounds = screen.view()->bounds();
    // The smaller of the maximum and what the margins leave. With a margin of 20 and a maximum of
    // 400, for instance, a view 768 wide gives width 400 at x = 184, and one 320 wide gives width
    // 280 at x = 20.
    const double width = std::min(kMaxWidth, std::max(0.0, bounds.width() - 2 * kFormMargin));
    const double x = (bounds.width() - width) / 2;
    double y = screen.topLayoutGuideLength() + kFormMargin;
    // Measured at the column's width, so a translation that wraps pushes everything below it down
    // instead of being cut off.
    const auto headingSize =
        platform::TextMeasure::sizeOfText(heading.text(), heading.fontSize(), width, 0, heading.isBold());
    heading.setFrame(platform::Rect::make(x, y, width, headingSize.height));
    y += headingSize.height + kFormGap;
    const double textHeight = text.sizeThatFits(platform::Size{width, kFormUnlimited}).height;
    text.setFrame(platform::Rect::make(x, y, width, textHeight));
    y += textHeight + kFormGap;
    field.setFrame(platform::Rect::make(x, y, width, kFieldHeight));
    // A double gap sets the buttons apart from the field.
    y += kFieldHeight + 2 * kFormGap;
    for (const auto& button : buttons) {
        // Skipped before y moves on, so the next button closes up the space. A null entry, from a
        // button the interface did not connect, is passed over in the same way.
        if (!button || button->isHidden()) continue;
        button->setFrame(platform::Rect::make(x, y, width, kFormButtonHeight));
        y += kFormButtonHeight + kFormGap;
    }
}

void ActivationForm::dressButton(const std::shared_ptr<platform::Button>& button, const char* key,
                                 bool blue) {
    // Lets callers pass an outlet that may not be connected.
    if (!button) return;
    button->setTitleForState(platform::localizedString(key), platform::ControlStateNormal);
    button->setAccessibilityLabel(platform::localizedString(key));
    if (blue) {
        InterfaceHelper::configureBlueButton(*button);
    } else {
        InterfaceHelper::configureGrayButton(*button);
    }
}

void ActivationForm::shrinkTitleToFit(platform::Button& button) {
    auto& label = button.titleLabel();
    label.setAdjustsFontSizeToFitWidth(true);
    // The scale is relative to the font size at the time of the call: a 22-point title may shrink
    // to 0.5, which is 11 points. Changing the font afterwards would move that lower limit.
    label.setMinimumScaleFactor(11.0 / label.fontSize());
}

void ActivationForm::showInformation(const std::shared_ptr<platform::ViewController>& screen,
                                     std::weak_ptr<platform::AlertViewDelegate> delegate,
                                     const std::string& key) {
    showInformationAlert(platform::localizedString("Information"), platform::localizedString(key),
                         std::move(delegate), screen);
}

void ActivationForm::awaitAccountAnswer(platform::ViewController& screen, const std::string& messageKey,
                                        AccountRequest request) {
    auto shell = shellServices();
    // Without a shell nobody waits for the answer; a request that the caller has already sent is
    // not taken back here.
    if (!shell) return;
    // The text is set before the shell begins to wait. If there is no box, the wait goes on
    // without a message.
    if (auto box = shell->activityIndicator()) box->setMessage(platform::localizedString(messageKey));
    shell->awaitAccountAnswer(screen.selfAs<platform::ViewController>(), request);
}

void ActivationForm::leaveIfGone(platform::ViewController& screen) {
    // A screen that is only covered is still in the hierarchy and keeps its box, since its answer
    // is still wanted.
    if (screen.isInWindowHierarchy()) return;
    auto shell = shellServices();
    auto box = shell ? shell->activityIndicator() : nullptr;
    // closeFor is given the screen so that a box belonging to another one is left alone; when it
    // reports false there is nothing to log.
    if (!box || !box->closeFor(screen)) return;
    platform::Log::info(platform::LogCategory::App,
                        screen.className() +
                            " was taken away while its account work was out: its wait box closed, the answer "
                            "will be dropped");
}

}  // namespace lumora
