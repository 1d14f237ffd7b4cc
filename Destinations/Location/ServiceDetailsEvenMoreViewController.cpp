/*
 * Builds one full page of details about a service or job, chosen by a content number that
 * kPageKinds maps to a section, title and icon. The content is set first; viewDidLoad then stacks
 * title, text lines and any foot buttons or logo down the scroll view, passing a running y from
 * step to step. Foot buttons lead to a map or a telephone call, and an image event can fill in the
 * logo later. Leaving for home stops the shell's job history timer first.
 */
#include "Destinations/Location/ServiceDetailsEvenMoreViewController.h"

#include <algorithm>
#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Nearby/TelephoneCall.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Destinations/Location/LocationSections.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ResizableImage.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/StringHelper.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// Where the page's pieces stand, in points.
constexpr double kPageIconX = 20;
constexpr double kPageIconY = 25;
constexpr double kPageIconSize = 24;
constexpr double kPageTitleX = 50;
constexpr double kPageTitleY = 27;
constexpr double kPageLineX = 50;
// The foot button methods advance y by 54: this height and a gap of 9.
constexpr double kPageFootButtonHeight = 45;
constexpr double kPageLogoSize = 69;
// A public map service's search: the query is the place's name and where
// it stands.
constexpr const char* kDirectionsBase = "https://maps.google.com/maps?q=";

// One row of the page table. A row has either a section, whose stored title heads the page, or an
// ownTitle, which is looked up as a localized string.
struct PageKind {
    int content;
    const char* section;  // nothing: a title of its own
    const char* ownTitle;
    int icon;
};

// The icon numbers are the provider's ("g1" to "g9").
constexpr PageKind kPageKinds[] = {
    {0, "OPERATION", nullptr, 40},    {1, "CONTACT", nullptr, 46},
    {2, nullptr, "Message", 38},      {3, "IMPORTANT", nullptr, 44},
    {4, "PRICING", nullptr, 42},      {5, "TRAVEL", nullptr, 43},
    {6, nullptr, "Company", 41},      {7, "ORGANIZATION", nullptr, 41},
    {8, "CAPABILITIES", nullptr, 45}, {99, nullptr, "Service information", 38},
};

// An unknown number gives null, and each caller checks for it: the page then has no icon, no title
// and no lines.
const PageKind* pageKind(int content) {
    for (const auto& kind : kPageKinds)
        if (kind.content == content) return &kind;
    return nullptr;
}

// Only a web address leaves for a map: a "MAP" link from service data may
// name any scheme.
bool isWebAddress(const std::string& address) {
    // Collects the lowercased text before the first colon. Without a colon the whole address ends
    // up here, and the length test below then fails.
    std::string scheme;
    for (char c : address) {
        if (c == ':') break;
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return (scheme == "http" || scheme == "https") && address.size() > scheme.size() + 3 &&
           address.compare(scheme.size(), 3, "://") == 0;
}

bool sameKindIgnoringCase(const std::optional<std::string>& type, std::string_view kind) {
    // The sizes must match before std::equal runs, because it reads as many characters from kind
    // as type has and would run past the end of a shorter kind.
    if (!type || type->size() != kind.size()) return false;
    return std::equal(type->begin(), type->end(), kind.begin(), [](char a, char b) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold for non-ASCII text.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

ServiceDetailsEvenMoreViewController::ServiceDetailsEvenMoreViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

ServiceDetailsEvenMoreViewController::~ServiceDetailsEvenMoreViewController() = default;

// Call this before the view loads: viewDidLoad builds the page once from these fields, and nothing
// here rebuilds it afterwards.
void ServiceDetailsEvenMoreViewController::setServiceContent(std::shared_ptr<Service> service, int content) {
    currentService_ = std::move(service);
    contentIndex_ = content;
}

void ServiceDetailsEvenMoreViewController::setJobInfoContent(std::shared_ptr<JobInfo> job, int content) {
    // The service is read before the job is moved away on the next line; in the other order job
    // would be null here and the page would lose its service.
    currentService_ = job ? job->Service() : nullptr;
    currentJobInfo_ = std::move(job);
    contentIndex_ = content;
}

void ServiceDetailsEvenMoreViewController::bindInterface(platform::InterfaceBindings& bindings) {
    // The interface file must supply this outlet, as viewDidLoad dereferences the scroll view
    // without a check.
    bindings.bindOutlet("evenMoreScrollView", &evenMoreScrollView_);
}

// Null both without a service and when no section has this kind; tagLines turns either into an
// empty list.
std::shared_ptr<Section> ServiceDetailsEvenMoreViewController::section(const char* kind) const {
    return currentService_ ? LocationSections::getSection(kind, currentService_->Sections()) : nullptr;
}

std::vector<std::string> ServiceDetailsEvenMoreViewController::tagLines(const char* kind) const {
    return LocationSections::tagLines(section(kind));
}

std::string ServiceDetailsEvenMoreViewController::pageTitle() const {
    const auto* kind = pageKind(contentIndex_);
    if (!kind) return {};
    // Own titles are tested first, because those rows have a null section name that must not reach
    // section().
    if (kind->ownTitle) return platform::localizedString(kind->ownTitle);
    const auto found = section(kind->section);
    return found ? found->Title().value_or("") : std::string();
}

std::vector<std::string> ServiceDetailsEvenMoreViewController::createCompanySection() const {
    std::vector<std::string> lines;
    if (!currentService_) return lines;
    if (const auto name = currentService_->CompanyName())
        lines.push_back(platform::formatString("%@", *name));
    // Adds a "label\ntext" line, the same shape LocationSections::tagLines gives, so viewDidLoad
    // can colour the part before the break alike for both. Absent or empty values add no line.
    const auto labelled = [&lines](const char* label, const std::optional<std::string>& text) {
        if (text && !text->empty())
            lines.push_back(platform::formatString("%@\n%@", platform::localizedString(label), *text));
    };
    labelled("Organization", currentService_->CompanyOrganization());
    labelled("Department", currentService_->CompanyDepartment());
    for (auto& line : tagLines("ADDRESS")) lines.push_back(std::move(line));
    return lines;
}

// Gathers the page's text in display order, one entry for each label that viewDidLoad creates. A
// page kind without a section needs a case of its own here, since the default branch passes the
// section name on and a null one cannot become a string.
std::vector<std::string> ServiceDetailsEvenMoreViewController::pageLines() const {
    const auto* kind = pageKind(contentIndex_);
    if (!kind) return {};
    switch (contentIndex_) {
        // The job's own messages come before those of the service's MESSAGE section; without a job
        // only the latter appear.
        case 2: {
            std::vector<std::string> lines;
            if (currentJobInfo_)
                for (const auto& message : currentJobInfo_->Messages())
                    if (message) lines.push_back(message->Text().value_or(""));
            for (auto& line : tagLines("MESSAGE")) lines.push_back(std::move(line));
            return lines;
        }
        case kCompanyPage:
            return createCompanySection();
        case kServiceInformation: {
            std::vector<std::string> lines;
            // A job's status texts take precedence: the service's status is used only when there
            // is no job, not when the job's texts are empty.
            if (currentJobInfo_) {
                for (const auto& text :
                     {currentJobInfo_->StatusMessage(), currentJobInfo_->StatusDetailedMessage()})
                    if (text && !text->empty()) lines.push_back(*text);
            } else if (currentService_) {
                lines.push_back(currentService_->Status().value_or(""));
            }
            return lines;
        }
        default:
            return tagLines(kind->section);
    }
}

// Builds the page once, from top to bottom. The order matters, as each piece is placed at the y
// left by the one above it, and the final y becomes the scrollable height.
void ServiceDetailsEvenMoreViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The standard back button gives way to the image button set next, which runs back().
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    setTitle(platform::localizedString("Service details"));

    const double width = view()->bounds().width();
    auto& page = *evenMoreScrollView_;
    iconView_ = std::make_shared<platform::ImageView>(
        Rect::make(kPageIconX, kPageIconY, kPageIconSize, kPageIconSize));
    if (const auto* kind = pageKind(contentIndex_); kind && currentService_) {
        // What the provider has now: a later arrival does not change the icon.
        if (auto directory = currentService_->Directory())
            if (auto image = appService().imageProvider().getImageDirectory(kind->icon, directory))
                iconView_->setImage(platform::ResizableImage::fromImage(image));
    }
    page.addSubview(iconView_);

    // The width leaves 50 points on the left and 20 on the right. The height starts at 0 and is
    // fitted below, once the text and the unlimited line count are set.
    titleLabel_ = InterfaceHelper::pageLabel(Rect::make(kPageTitleX, kPageTitleY, width - 70, 0), 17, true,
                                             Color::fromRgb(0, 0, 0));
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(pageTitle());
    titleLabel_->setFrame(InterfaceHelper::adjustUILabelHeight(*titleLabel_));
    page.addSubview(titleLabel_);

    // The title starts at 27, so adding 52 to its height leaves 25 points below it. A title 20.5
    // high gives 72.5, floored to 72 to keep the lines on whole points.
    double y = std::floor(titleLabel_->frame().height() + 52);
    for (const auto& line : pageLines()) {
        auto label = InterfaceHelper::pageLabel(Rect::make(kPageLineX, y, width - 100, 0), 14, false,
                                                InterfaceHelper::mediumGrayColor());
        label->setNumberOfLines(0);
        label->setText(line);
        // The part before the first line break is the line's label.
        label->setLeadColor(InterfaceHelper::kvBlueColor());
        label->setFrame(InterfaceHelper::adjustUILabelHeight(*label));
        page.addSubview(label);
        // Leaves 20 points between lines: a label 17 high at 72 puts the next one at 109.
        y = std::floor(y + label->frame().height() + 20);
        lineLabels_.push_back(std::move(label));
    }
    if (contentIndex_ == kCompanyPage) y = createCompanyBottomWithY(y);
    if (contentIndex_ == kContactPage) y = createCallThisStoreButtonWithY(y);
    // Must come last, after the foot pieces have moved y, or they could lie beyond the scrollable
    // area.
    page.setContentSize(platform::Size{width, y});
}

void ServiceDetailsEvenMoreViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The page starts under the bars over the screen.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // Only the scroll view is resized here; its labels keep the widths from viewDidLoad. The lower
    // bound of 0 prevents a negative height when the bars are taller than the view.
    evenMoreScrollView_->setFrame(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void ServiceDetailsEvenMoreViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Paired with the stop in viewDidDisappear, so the screen listens only while it is on show.
    listening_.start(selfAs<ScreenListener>());
}

void ServiceDetailsEvenMoreViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    listening_.stop();
}

// Makes a centred button that runs the given member function, but does not add it to the page; the
// caller does that and advances y.
std::shared_ptr<platform::Button> ServiceDetailsEvenMoreViewController::footButton(
    double y, std::string title, void (ServiceDetailsEvenMoreViewController::*action)()) {
    auto button = std::make_shared<platform::Button>(Rect{});
    button->setExclusiveTouch(true);
    auto& label = button->titleLabel();
    label.setFontSize(13);
    label.setBold(true);
    label.setNumberOfLines(0);
    label.setTextAlignment(platform::TextAlignment::Center);
    button->setBackgroundColor(std::nullopt);
    // The action holds a bare this pointer, so the button must not be tapped after the screen is
    // gone.
    button->addAction(platform::ControlEventTouchUpInside,
                      [this, action](platform::Control&) { (this->*action)(); });
    button->setTitleForState(std::move(title), platform::ControlStateNormal);
    button->setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_MP_N__"),
                                       platform::ControlStateNormal);
    button->setBackgroundImageForState(platform::ResizableImage::named("ServiceDetails_BTN_MP_P__"),
                                       platform::ControlStateHighlighted);
    const double width = view()->bounds().width();
    const double buttonWidth = AppAdditions::isTablet() ? 444 : 300;
    // Half the view's width less half the button's centres it: on a 320-point view, the 300-point
    // button starts at x = 10.
    button->setFrame(Rect::make(width / 2 - buttonWidth / 2, y, buttonWidth, kPageFootButtonHeight));
    // Both side margins flex, which keeps the fixed-width button centred when its parent changes
    // width.
    button->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin |
                                platform::ViewAutoresizingFlexibleRightMargin);
    return button;
}

// Adds the call button for the contact page and returns the next free y, which is the y passed in
// when there is nothing to show.
double ServiceDetailsEvenMoreViewController::createCallThisStoreButtonWithY(double y) {
    std::string title;
    if (currentService_) {
        // The last telephone link with a number names the button.
        for (const auto& link : currentService_->Links()) {
            if (!link || !sameKindIgnoringCase(link->Type(), "PHONE") || link->Data().value_or("").empty())
                continue;
            title = link->Text().value_or("");
            // Number and title are taken from the same link, so the button dials the number it is
            // labelled for.
            callNumber_ = *link->Data();
        }
    }
    // The title is copied, not moved, because the check below still needs it.
    callButton_ = footButton(y, title, &ServiceDetailsEvenMoreViewController::call);
    if (title.empty()) {
        callButton_->setHidden(true);
        return y;
    }
    evenMoreScrollView_->addSubview(callButton_);
    return y + 54;
}

// Adds the foot of the company page: a directions button if the service offers a way to find it,
// then the logo. The chosen directionsType_ is kept for directionsAddress, which builds the
// address only on a tap.
double ServiceDetailsEvenMoreViewController::createCompanyBottomWithY(double y) {
    directionsType_ = DirectionsType::None;
    if (currentService_) {
        const auto links = currentService_->Links();
        const bool mapLink = std::any_of(links.begin(), links.end(), [](const auto& link) {
            // This test must stay the same as the one in directionsAddress, or the button could
            // appear with no link for it to find.
            return link && link->Type() == "MAP" && !link->Data().value_or("").empty();
        });
        const auto latitude = currentService_->GeoLatitude();
        // A map link wins over coordinates. A latitude that is 0 as a float counts as not set, so
        // 0 gives no button even with a longitude, while 52.5 with a longitude does.
        if (mapLink)
            directionsType_ = DirectionsType::MapLink;
        else if (latitude && static_cast<float>(*latitude) != 0.0f && currentService_->GeoLongitude())
            directionsType_ = DirectionsType::Coordinates;
    }
    if (directionsType_ != DirectionsType::None) {
        directionsButton_ = footButton(y, platform::localizedString("Get directions"),
                                       &ServiceDetailsEvenMoreViewController::mapClicked);
        evenMoreScrollView_->addSubview(directionsButton_);
        y += 54;
    }
    const double width = view()->bounds().width();
    const Rect logoFrame = Rect::make(width / 2 - 25, y + 5, kPageLogoSize, kPageLogoSize);
    // The white background and the image view share one frame, and the background is added first
    // so that it lies beneath the logo.
    logoBackground_ = std::make_shared<platform::View>(logoFrame);
    logoBackground_->setBackgroundColor(Color::fromRgb(255, 255, 255));
    logoBackground_->setCornerRadius(10);
    logoBackground_->setTag(kLogoBackgroundTag);
    logoView_ = std::make_shared<platform::ImageView>(logoFrame);
    logoView_->setTag(kLogoImageTag);
    logoView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    std::shared_ptr<platform::Image> logo;
    if (currentService_)
        if (auto directory = currentService_->Directory())
            logo = appService().imageProvider().getImageDirectory(kLogoImage, directory);
    if (logo) logoView_->setImage(platform::ResizableImage::fromImage(logo));
    const bool shows = logo && (logo->pixelWidth() > 0 || logo->pixelHeight() > 0);
    // Both views are created and added even without a logo, only hidden, so that reloadLogo can
    // reveal them when the image arrives.
    logoBackground_->setHidden(!shows);
    logoView_->setHidden(!shows);
    evenMoreScrollView_->addSubview(logoBackground_);
    evenMoreScrollView_->addSubview(logoView_);
    // The room for the logo is reserved whether or not it shows, so a late logo needs no new
    // content size.
    return y + kLogoRoom;
}

void ServiceDetailsEvenMoreViewController::imagesLoaded(const ImagesLoadedEvent& event) {
    // The logo view exists only after createCompanyBottomWithY has run, so on other pages the
    // event ends here.
    if (!currentService_ || !logoView_) return;
    const auto directory = currentService_->Directory();
    // Events for other directories are ignored; a missing identifier is compared as an empty
    // string.
    if (!directory || directory->DirectoryId().value_or("") != event.directoryId) return;
    reloadLogo();
}

void ServiceDetailsEvenMoreViewController::reloadLogo() {
    // Uses the service, directory and logo views without checks, relying on the tests imagesLoaded
    // makes before calling it.
    const auto directory = currentService_->Directory();
    auto logo = appService().imageProvider().getImageDirectory(kLogoImage, directory);
    if (logo) logoView_->setImage(platform::ResizableImage::fromImage(logo));
    // This only ever reveals the views: if no image comes back, a logo already on show stays.
    if (logo && logo->pixelWidth() > 0 && logo->pixelHeight() > 0) {
        logoView_->setHidden(false);
        logoBackground_->setHidden(false);
    }
}

// Gives the address to open, or an empty string when there is none, which mapClicked treats as a
// failure.
std::string ServiceDetailsEvenMoreViewController::directionsAddress() const {
    if (!currentService_) return {};
    switch (directionsType_) {
        case DirectionsType::Coordinates:
            // Only the name comes as text; the numbers are printed by us.
            return kDirectionsBase + StringHelper::stringUrlEncoded(currentService_->Name().value_or("")) +
                   platform::formatString("@%f,%f", currentService_->GeoLatitude().value_or(0),
                                          currentService_->GeoLongitude().value_or(0));
        case DirectionsType::MapLink: {
            std::string address;
            // The loop does not stop at the first match, so the last map link with data is used.
            for (const auto& link : currentService_->Links())
                if (link && link->Type() == "MAP" && !link->Data().value_or("").empty())
                    address = *link->Data();
            return isWebAddress(address) ? address : std::string();
        }
        case DirectionsType::None:
            break;
    }
    return {};
}

void ServiceDetailsEvenMoreViewController::mapClicked() {
    const auto address = directionsAddress();
    // An empty address is never handed to the system; it and a refused opening both end in the
    // same notice.
    if (!address.empty() && platform::Application::sharedApplication().openURL(address)) return;
    showOpenFailure();
}

void ServiceDetailsEvenMoreViewController::call() {
    // Dials the number createCallThisStoreButtonWithY stored; a false result shows the same notice
    // as failed directions.
    if (TelephoneCall::dial(callNumber_)) return;
    showOpenFailure();
}

void ServiceDetailsEvenMoreViewController::showOpenFailure() {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification29"), NotificationViewType::Alert, true, {}, view());
}

void ServiceDetailsEvenMoreViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Invalidates the shell's job history timer and clears the shell's reference to it, so no stopped
// timer is left behind. Without a shell or a timer it does nothing, so repeated calls are
// harmless.
void ServiceDetailsEvenMoreViewController::stopJobRefresh() {
    if (auto shell = shellServices()) {
        if (auto timer = shell->jobHistoryUpdateTimer()) {
            timer->invalidate();
            shell->setJobHistoryUpdateTimer(nullptr);
        }
    }
}

void ServiceDetailsEvenMoreViewController::home() {
    // When confirmation is wanted, nothing is stopped yet: the alert's answer finishes the job,
    // and the refresh goes on if the user declines.
    if (showConfirmationForHomeButton_) {
        // The alert gets only a weak reference to the screen, so it does not keep the screen
        // alive.
        InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
        return;
    }
    stopJobRefresh();
    AppAdditions::forceHome(*this);
}

void ServiceDetailsEvenMoreViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                         int buttonIndex) {
    // Only button 0 of the home alert confirms; other buttons, and alerts with another tag, change
    // nothing. The steps after it match the unconfirmed path in home() and must stay in line with
    // it.
    if (alert.tag() != kHomeAlertTag || buttonIndex != 0) return;
    stopJobRefresh();
    AppAdditions::forceHome(*this);
}

}  // namespace lumora
