// The settings' account descriptions and connection-security notices.
#include <algorithm>

#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Settings/MoreViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Url.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

// Cell coordinates. Starting at 80 leaves room on the left for the service picture, which
// addServiceBlock places from 80 - 60 = 20 to 75.
constexpr double kDescriptionX = 80;
constexpr double kDescriptionY = 45;
constexpr double kDescriptionWidth = 240;
constexpr double kDescriptionFontSize = 12;
constexpr double kNoticeIconSize = 32;
constexpr double kHeadingFontSize = 13;
constexpr double kHeadingMinimumFontSize = 11;

// The icon and heading point at string literals, so they stay valid without an owner. The heading
// is a localization key that buildNotice looks up. The description is a function rather than a
// view, so each notice built gets a text view of its own.
struct NoticeStyle {
    const char* icon;
    const char* heading;
    platform::Color colour;
    std::shared_ptr<platform::TextView> (*description)();
};

// A level the application's own checks accepted, and anything else (no
// check ran, as with plain http; a rejected certificate), both warn.
NoticeStyle styleFor(std::int64_t level) {
    if (level == HttpConnectionBase::kSecurityTrustedBySystem) {
        return {"icon_trust_small", "notification79", platform::Color::fromRgb(0, 132, 36),
                &MoreViewController::returnTrustedWarningescription};
    }
    const auto orange = platform::Color::fromRgb(247, 147, 30);
    if (level == HttpConnectionBase::kSecurityAcceptedByApplication) {
        return {"icon_warning_small", "notification72", orange,
                &MoreViewController::returnSelfSignedWarningDescription};
    }
    return {"icon_warning_small", "notification72", orange,
            &MoreViewController::returnUnsecureWarningDescription};
}

// A missing record stays distinct from a level: styleFor turns every level it doesn't recognise
// into the unsecured warning, so a default number here would raise a notice for a host nothing is
// recorded about.
std::optional<std::int64_t> levelOf(const std::shared_ptr<HostSecurity>& record) {
    if (!record) return std::nullopt;
    return record->securityLevel();
}

}  // namespace

// Every description and notice text comes from here, so they share one look and the tag
// kDescriptionTag. The frame is in cell coordinates; buildNotice moves its copy into the notice
// afterwards.
std::shared_ptr<platform::TextView> MoreViewController::returnActivationLabel(const std::string& text) {
    auto view = std::make_shared<platform::TextView>();
    view->setTextAlignment(platform::TextAlignment::Left);
    view->setEditable(false);
    view->setScrollEnabled(false);
    view->setTag(kDescriptionTag);
    view->setDetectsLinks(true);
    view->setFontSize(kDescriptionFontSize);
    view->setTextColor(platform::Color::fromRgb(90, 90, 90));
    view->setBackgroundColor(std::nullopt);
    view->setText(text);
    // Measured only after the font size and text are set, as both decide the height. The width
    // stays 240 and just the height is taken from the result. A later setText doesn't measure
    // again, which is why addServiceBlock adds its own extra height.
    const double height = view->sizeThatFits(platform::Size{kDescriptionWidth, 0}).height;
    view->setFrame(platform::Rect::make(kDescriptionX, kDescriptionY, kDescriptionWidth, height));
    return view;
}

std::shared_ptr<platform::TextView> MoreViewController::returnEnterpriseDescription() {
    return returnActivationLabel(platform::localizedString("hint102"));
}
std::shared_ptr<platform::TextView> MoreViewController::returnPPLDescription() {
    return returnActivationLabel(platform::localizedString("hint124"));
}
std::shared_ptr<platform::TextView> MoreViewController::returnKVACDescription() {
    return returnActivationLabel(platform::localizedString("hint125"));
}
std::shared_ptr<platform::TextView> MoreViewController::returnTrustedWarningescription() {
    return returnActivationLabel(platform::localizedString("notification83"));
}
std::shared_ptr<platform::TextView> MoreViewController::returnSelfSignedWarningDescription() {
    return returnActivationLabel(platform::localizedString("notification81"));
}
std::shared_ptr<platform::TextView> MoreViewController::returnUnsecureWarningDescription() {
    return returnActivationLabel(platform::localizedString("notification82"));
}

// Empty when there is no enterprise directory, no activated account or no security record for the
// directory; addServiceBlock adds no notice for an empty level. An activation flag that was never
// set counts as not activated.
std::optional<std::int64_t> MoreViewController::checkEnterpriseSecurityLevel() const {
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseDirectoryType);
    auto account = directory ? directory->UserAccount() : nullptr;
    if (!account || !account->IsActivated().value_or(false)) return std::nullopt;
    return levelOf(appService().getConnectionSecurityForDirectory(directory));
}

// Here the record is looked up by server address, not by directory. The user name and password are
// read because the keychain call hands out all three together; only the server is used.
std::optional<std::int64_t> MoreViewController::checkKVACSecurityLevel() const {
    if (!KeychainAppService::isKVACEnabled()) return std::nullopt;
    std::optional<std::string> server;
    std::optional<std::string> username;
    std::optional<std::string> password;
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, username, password);
    // The missing server is tested first, since the parse dereferences it. Text that doesn't parse
    // as a URL gives no level rather than a lookup.
    if (!server || !platform::Url::parse(*server)) return std::nullopt;
    return levelOf(appService().getConnectionSecurityForURL(*server));
}

// A Notice holds pointers to the screen's own view members, so resetting through it empties those
// members. The views are detached first, because after the reset there is no pointer left to
// detach them by.
void MoreViewController::forgetNotice(const Notice& notice) {
    for (platform::View* view :
         {static_cast<platform::View*>(notice.icon->get()), static_cast<platform::View*>(notice.text->get()),
          static_cast<platform::View*>(notice.description->get())}) {
        // Null before the first build, and each of the three is checked by itself, so a partly
        // filled notice can be forgotten too.
        if (view) view->removeFromSuperview();
    }
    notice.icon->reset();
    notice.text->reset();
    notice.description->reset();
}

void MoreViewController::buildNotice(const Notice& notice, std::int64_t level) {
    // The old views must leave their cell before the members are overwritten below, or the
    // previous icon would stay on screen with no member pointing to it.
    forgetNotice(notice);
    auto icon =
        std::make_shared<platform::ImageView>(platform::Rect::make(0, 0, kNoticeIconSize, kNoticeIconSize));
    icon->setTag(kPictureTag);
    auto heading =
        std::make_shared<platform::Label>(platform::Rect::make(42, 2, kDescriptionWidth, kNoticeIconSize));
    heading->setTextAlignment(platform::TextAlignment::Left);
    heading->setBold(true);
    heading->setFontSize(kHeadingFontSize);
    heading->setBackgroundColor(std::nullopt);
    heading->setNumberOfLines(2);
    heading->setAdjustsFontSizeToFitWidth(true);
    // The scale is relative to the heading's own size: 11 / 13 is about 0.85, so a long heading
    // shrinks from 13 points to no less than 11.
    heading->setMinimumScaleFactor(kHeadingMinimumFontSize / kHeadingFontSize);
    heading->setText(platform::localizedString("notification72"));

    const NoticeStyle style = styleFor(level);
    icon->setImageNamed(style.icon);
    heading->setTextColor(style.colour);
    heading->setText(platform::localizedString(style.heading));
    auto description = style.description();
    auto frame = description->frame();
    // The description becomes a subview of the icon, so its origin changes from cell coordinates
    // (80, 45) to icon coordinates (38, 30), below the heading's first line. The measured width
    // and height are kept.
    description->setFrame(platform::Rect::make(38, 30, frame.width(), frame.height()));

    *notice.icon = std::move(icon);
    *notice.text = std::move(heading);
    *notice.description = std::move(description);
}

// Rebuilt at every call, so this notice follows the current level, unlike the KVAC one.
void MoreViewController::createEnterpriseWarningMessage(std::int64_t level) {
    buildNotice(enterpriseNotice(), level);
}

void MoreViewController::createKVACWarningMessage(std::int64_t level) {
    // Built once for the screen's life: it keeps the level first seen.
    if (warningIconKVAC_ || warningTextKVAC_ || warningDescriptionKVAC_) return;
    buildNotice(kvacNotice(), level);
}

// Fills one service's cell: the description, the picture at its left and, when there is an account
// and a level, the connection notice below. Without an account the description keeps its plain
// text and height.
void MoreViewController::addServiceBlock(platform::TableViewCell& cell,
                                         std::shared_ptr<platform::TextView> description,
                                         const std::optional<std::string>& account, double extraHeight,
                                         const char* icon, double iconDrop, const Notice* notice,
                                         std::optional<std::int64_t> level) {
    if (account) {
        // The account goes above the existing text, which is read before setText replaces it. The
        // frame then grows by the caller's extraHeight: a height of 60 with 40 extra becomes 100.
        description->setText(platform::localizedString("hint126") + "\n" + *account + "\n\n" +
                             description->text());
        auto frame = description->frame();
        description->setFrame(
            platform::Rect::make(frame.minX(), frame.minY(), frame.width(), frame.height() + extraHeight));
    }
    cell.addSubview(description);
    // Taken after the growth, so the notice lands under the account text as well. With a top of 45
    // and a height of 100, maxY puts the notice at 145.
    const auto frame = description->frame();
    auto picture = std::make_shared<platform::ImageView>(
        platform::Rect::make(frame.minX() - 60, frame.minY() + iconDrop, 55, 55));
    picture->setTag(kPictureTag);
    picture->setImageNamed(icon);
    cell.addSubview(picture);
    if (!notice || !account || !level) return;
    // The notice is recognised by the address of the member it points to, not by its content; any
    // other notice is handled as KVAC.
    if (notice->icon == &warningIconEnterprise_) {
        createEnterpriseWarningMessage(*level);
    } else {
        createKVACWarningMessage(*level);
    }
    // References to the screen's members, so they show the views the call above has just built, or
    // the KVAC ones kept from earlier.
    auto& noticeIcon = *notice->icon;
    if (!noticeIcon) return;
    // With the description at x 80 the icon sits at 43, and the explanation, 38 further in, starts
    // at 81, nearly in line with the description. Heading and explanation are the icon's subviews
    // and move with it.
    noticeIcon->setFrame(
        platform::Rect::make(frame.minX() - 37, frame.maxY(), kNoticeIconSize, kNoticeIconSize));
    if (auto& heading = *notice->text) {
        heading->setFrame(platform::Rect::make(42, 2, kDescriptionWidth, noticeIcon->frame().height()));
        noticeIcon->addSubview(heading);
    }
    if (auto& explanation = *notice->description) noticeIcon->addSubview(explanation);
    cell.addSubview(noticeIcon);
}

// Must agree with the layout in addServiceBlock. A description at y 45 and 80 high gives max(125,
// 105) + 5 = 130; one only 30 high gives max(75, 105) + 5 = 110.
double MoreViewController::serviceRowHeight(const std::shared_ptr<platform::TextView>& description, bool on,
                                            double extra, const std::shared_ptr<platform::TextView>* notice,
                                            const std::shared_ptr<platform::ImageView>* noticeIcon) const {
    const auto frame = description->frame();
    // At least down to the service's picture (55 points, up to 5 below the
    // description's top), which a short description would leave hanging.
    double height = std::max(frame.minY() + frame.height(), frame.minY() + 60) + 5;
    if (on) height += extra;
    if (on && notice && *notice && noticeIcon && *noticeIcon) {
        // Measured at the same 240 width the text view is laid out with, and at its own font size.
        // For a text 28 high and the 32-point icon, the row grows by 75 + 32 + 28 = 135.
        const auto text =
            platform::TextMeasure::sizeOfText((*notice)->text(), (*notice)->fontSize(), kDescriptionWidth);
        height += 75 + (*noticeIcon)->frame().height() + text.height;
    }
    return height;
}

}  // namespace lumora
