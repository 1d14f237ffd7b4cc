#include "App/Activation/ActivationForm.h"

#include <algorithm>

#include "App/Helpers/InterfaceHelper.h"
#include "App/Shell/AppAdditions.h"
#include "App/Widgets/ScreenView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextMeasure.h"

namespace lumora {

namespace {

constexpr double kMargin = 20;
constexpr double kMaxWidth = 400;
constexpr double kFieldHeight = 36;
constexpr double kButtonHeight = 44;
constexpr double kGap = 10;
constexpr double kUnlimited = 1e9;

}  // namespace

void ActivationForm::layOutColumn(platform::ViewController& screen, platform::Label& heading,
                                  platform::TextView& text, platform::TextField& field,
                                  const std::vector<std::shared_ptr<platform::Button>>& buttons) {
    const auto bounds = screen.view()->bounds();
    const double width = std::min(kMaxWidth, std::max(0.0, bounds.width() - 2 * kMargin));
    const double x = (bounds.width() - width) / 2;
    double y = AppAdditions::contentTop(screen) + kMargin;
    const auto headingSize =
        platform::TextMeasure::sizeOfText(heading.text(), heading.fontSize(), width, 0, heading.isBold());
    heading.setFrame(platform::Rect::make(x, y, width, headingSize.height));
    y += headingSize.height + kGap;
    const double textHeight = text.sizeThatFits(platform::Size{width, kUnlimited}).height;
    text.setFrame(platform::Rect::make(x, y, width, textHeight));
    y += textHeight + kGap;
    field.setFrame(platform::Rect::make(x, y, width, kFieldHeight));
    y += kFieldHeight + 2 * kGap;
    for (const auto& button : buttons) {
        if (!button || button->isHidden()) continue;
        button->setFrame(platform::Rect::make(x, y, width, kButtonHeight));
        y += kButtonHeight + kGap;
    }
}

void ActivationForm::dressButton(const std::shared_ptr<platform::Button>& button, const char* key,
                                 bool blue) {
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
    label.setMinimumScaleFactor(11.0 / label.fontSize());
}

void ActivationForm::showInformation(std::weak_ptr<platform::AlertViewDelegate> delegate,
                                     const std::string& key) {
    auto alert = std::make_shared<platform::AlertView>(
        platform::localizedString("Information"), platform::localizedString(key), std::move(delegate),
        platform::localizedString("Dismiss"), std::vector<std::string>{});
    alert->show();
}

void ActivationForm::layOutOnResize(platform::ViewController& screen, std::function<void()> layout) {
    if (auto root = std::dynamic_pointer_cast<ScreenView>(screen.view()))
        root->setLayoutAction(std::move(layout));
}

}  // namespace lumora
