/*
 * Reports in words what the application puts on screen by itself, and whether a picture of it
 * would differ. Two observers queue a line for each banner and alert the moment it shows. look()
 * empties that queue, then compares the top screen, front alert, sheet, popup, banners and opened
 * URLs with what the previous look stored, and stores the new state. whatShows() uses none of that
 * state and describes only the present moment.
 */
#include "tools/lumora-app/ScreenChanges.h"

#include <cstdint>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"

namespace lumora::app {

namespace {

// "Upload" and "No network" give "Upload: No network"; when one part is empty the other stands
// without a colon.
std::string titleAndMessage(const std::string& title, const std::string& message) {
    if (title.empty()) return message;
    return message.empty() ? title : title + ": " + message;
}

// A view by its identity and its text: the progress banner, made once,
// changes the picture with each new text, and the wait box its message.
std::string shownKey(const void* shown, const std::string& text) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(shown)) + " " + text;
}

// An alert by its number and its words.
std::string alertKey(std::uint64_t alert, const std::string& text) {
    // The number keeps two alerts with the same words apart, and the words make a changed message
    // a new key: alert 4 saying "Loading" becomes "alert 4 Loading".
    return "alert " + std::to_string(alert) + " " + text;
}

// The wait box is an alert whose message tells what it waits for.
std::string alertLine(bool waitBox, const std::string& text) {
    return (waitBox ? "wait box: " : "alert: ") + text;
}

}  // namespace

// The observers capture this, so the object must stay where it was made. They are declared after
// heard_, which therefore exists before either can fire and is destroyed after both.
ScreenChanges::ScreenChanges()
    : bannerShown_(platform::NotificationCenter::defaultCenter().addObserver(
          NotificationView::kShownNotification,
          [this](const platform::Notification& shown) {
              // The alert key stays empty for a banner, which tells look() to leave alertTold_
              // alone.
              if (const auto* text = shown.payload<std::string>()) heard_.push_back({"banner: " + *text, {}});
          })),
      alertShown_(platform::NotificationCenter::defaultCenter().addObserver(
          platform::AlertView::kShownNotification, [this](const platform::Notification& shown) {
              const auto* alert = shown.payload<platform::AlertViewShown>();
              if (!alert) return;
              const auto text = titleAndMessage(alert->title, alert->message);
              // The key is built from the same joined text that look() builds from the live alert,
              // so the two match and the alert is not told twice.
              heard_.push_back({alertLine(alert->className == CustomActivityView::kClassName, text),
                                alertKey(alert->alert, text)});
          })) {}

ScreenChanges::Look ScreenChanges::look() {
    auto& app = platform::Application::sharedApplication();
    Look seen;
    auto top = app.topViewController();
    const std::string topName = top ? top->className() : "";
    // Screens are compared by class name, so one replaced by another of the same class adds no
    // line.
    if (topName != lastTop_) {
        lastTop_ = topName;
        seen.lines.push_back("screen: " + topName);
        seen.pictureChanged = true;
    }

    // Alerts, wait boxes and banners in the order they showed.
    for (const auto& told : heard_) {
        seen.lines.push_back(told.line);
        // With several alerts heard, the last key stays, to be checked against the alert now in
        // front.
        if (!told.alertKey.empty()) alertTold_ = told.alertKey;
        seen.pictureChanged = true;
    }
    heard_.clear();
    const auto alert = app.topAlert();
    const std::uint64_t number = alert ? alert->number() : 0;
    const std::string text = alert ? titleAndMessage(alert->title(), alert->message()) : "";
    // An alert that closed gives number 0 and empty text: the picture changed, but no line is
    // added.
    if (number != lastAlert_ || text != lastAlertText_) {
        lastAlert_ = number;
        lastAlertText_ = text;
        seen.pictureChanged = true;
        // One that showed before anyone listened.
        if (alert && alertKey(number, text) != alertTold_) {
            seen.lines.push_back(
                alertLine(dynamic_cast<const CustomActivityView*>(alert.get()) != nullptr, text));
            // Stored so that the next look finds the same key and stays silent until the number or
            // the words differ.
            alertTold_ = alertKey(number, text);
        }
    }

    const auto sheet = platform::ActionSheet::frontSheet();
    // A sheet that closed changes the picture without a line, since only a new one has a title to
    // tell.
    if (sheet.get() != lastSheet_) {
        lastSheet_ = sheet.get();
        seen.pictureChanged = true;
        if (sheet) seen.lines.push_back("action sheet: " + sheet->title());
    }

    const auto& popups = SmartPopup::instance().activePopups();
    const auto popup = popups.empty() ? nullptr : popups.front();
    // Only the first active popup is followed; one further back is told once it becomes the first.
    if (popup.get() != lastPopup_) {
        lastPopup_ = popup.get();
        seen.pictureChanged = true;
        if (popup) seen.lines.push_back("popup: " + titleAndMessage(popup->title, popup->message));
    }

    // What the picture shows: a banner that came and went between two
    // looks leaves it as it was.
    std::vector<std::string> banners;
    for (const auto& banner : NotificationView::visibleBanners()) {
        const auto label = banner->notificationLabel();
        banners.push_back(shownKey(banner.get(), label ? label->text() : ""));
    }
    // No line is added here, because the observer already queued the banner's words when it
    // showed.
    if (banners != lastBanners_) seen.pictureChanged = true;
    lastBanners_ = std::move(banners);

    const auto& urls = app.openedUrls();
    // urlsSeen_ carries over between looks and counts on the list only growing: with 2 seen and 3
    // in the list, just the third is told.
    for (; urlsSeen_ < urls.size(); ++urlsSeen_) {
        seen.lines.push_back("url opened: " + urls[urlsSeen_]);
        seen.pictureChanged = true;
    }
    return seen;
}

// Changes none of the stored state, so calling it between two looks hides nothing from the next
// one.
std::string ScreenChanges::whatShows() {
    auto& app = platform::Application::sharedApplication();
    std::vector<std::string> parts;
    if (const auto alert = app.topAlert()) {
        const bool waitBox = dynamic_cast<const CustomActivityView*>(alert.get()) != nullptr;
        parts.push_back((waitBox ? "wait box " : "alert ") +
                        platform::quoteForDescription(titleAndMessage(alert->title(), alert->message())));
    }
    if (const auto sheet = platform::ActionSheet::frontSheet())
        parts.push_back("action sheet " + platform::quoteForDescription(sheet->title()));
    if (const auto& popups = SmartPopup::instance().activePopups(); !popups.empty()) {
        parts.push_back("popup " + platform::quoteForDescription(
                                       titleAndMessage(popups.front()->title, popups.front()->message)));
    }
    for (const auto& banner : NotificationView::visibleBanners()) {
        const auto label = banner->notificationLabel();
        parts.push_back("banner " + platform::quoteForDescription(label ? label->text() : ""));
    }
    if (parts.empty()) {
        const auto top = app.topViewController();
        return top ? top->className() : "(no screen)";
    }
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace lumora::app
