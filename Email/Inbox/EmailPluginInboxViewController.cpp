/*
 * Runs a mail list screen, from fetching pages of messages to opening one of them. A background
 * fetch collects a page through the mail client and its relay; the result is merged into the
 * message list, filtered by the search text and copied into the entries the table reads. A tapped
 * message opens its parts screen at once for IMAP, and after a download otherwise. The client and
 * the relay are replaced together, and each fetch keeps the pair it began with. The loading flag
 * holds back a refresh or a further page until the fetch under way has ended.
 */
#include "Email/Inbox/EmailPluginInboxViewController.h"

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Email/Decoding/EmailPageFormatter.h"
#include "Email/Inbox/EmailListCell.h"
#include "Email/Inbox/InboxMailRelay.h"
#include "Email/Inbox/MailClientSetup.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

using platform::localizedString;

namespace {

constexpr int kTimeoutWifi = 30;
constexpr int kTimeoutOther = 15;
// The order must match the counts that drawBadges() reads, as both are indexed by the same number.
constexpr const char* kBadgeImages[] = {"icon_Email_office_", "icon_Email_pdf_", "icon_Email_image_",
                                        "icon_Email_other_"};

// Guards popDownloadSlot(). Being a static inside a function, it is created on first use, whatever
// the order in which other statics are set up.
std::mutex& popDownloadMutex() {
    static std::mutex mutex;
    return mutex;
}

// One slot for all instances of the screen. While it is empty, startPopDownload() uses the
// client's own download.
EmailPluginInboxViewController::PopDownload& popDownloadSlot() {
    static EmailPluginInboxViewController::PopDownload download;
    return download;
}

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

EmailPluginInboxViewController::EmailPluginInboxViewController() : PluginViewController(kInterfaceName) {}

EmailPluginInboxViewController::EmailPluginInboxViewController(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

EmailPluginInboxViewController::~EmailPluginInboxViewController() {
    // Taken from under a job's details (home), the screen goes with its
    // download under way.
    EmailPluginInboxViewController::endWorkOfGoneScreen();
    if (searchDelay_) searchDelay_->invalidate();
    if (relay_) relay_->detach();
    // A fetch still running ends on its own: interrupted here, it holds the
    // client until it returns.
    if (emailClient_) emailClient_->interrupt();
}

void EmailPluginInboxViewController::setPopDownload(PopDownload download) {
    // Replaces the download for later starts only; one already started works from its own copy.
    std::lock_guard lock(popDownloadMutex());
    popDownloadSlot() = std::move(download);
}

std::shared_ptr<EmailClientMessageDelegate> EmailPluginInboxViewController::mailRelay() const {
    return relay_;
}

InboxFailureDisplay EmailPluginInboxViewController::failureDisplayFor(const std::string& text) {
    using Kind = InboxFailureDisplay::Kind;
    const auto holds = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (text == "Interrupted.") return {Kind::Alert, "hint123", "hint119"};
    if (holds("Invalid credentials") || holds("authentication failed") || holds("Logon failure"))
        return {Kind::Alert, "Connection Error", "hint120"};
    // Has to come before the shorter "LOGIN failed", which this text also contains. The other way
    // round, "NO LOGIN failed" would give hint120 instead of hint122.
    if (holds("NO LOGIN failed")) return {Kind::Alert, "Connection Error", "hint122"};
    if (holds("LOGIN failed")) return {Kind::Alert, "Connection Error", "hint120"};
    if (text == "The specified host is unknown.") return {Kind::Alert, "Connection Error", "hint121"};
    if (holds("RemoteHost address is invalid")) return {Kind::Nothing};
    return {Kind::Banner};
}

void EmailPluginInboxViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("emailListTableView", &emailListTableView_);
    bindings.bindOutlet("searchBar", &searchBar_);
    bindings.bindOutlet("searchBlackLayer", &searchBlackLayer_);
    bindings.bindOutlet("opacityView", &opacityView_);
    bindings.bindAction("searchCancelTouch", [this](platform::View&) { searchCancelTouch(); });
}

void EmailPluginInboxViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    navigationItem().leftBarButtonItem =
        InterfaceHelper::barButtonWithImageAndActionForTarget("btn_top_back_", [this](auto&) { back(); });
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_refresh_", [this](auto&) { refresh(); });
    setTitle(localizedString("Email"));

    emailListTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    emailListTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    // The cast reaches the scroll view's own setter, so the screen hears about scrolling in
    // addition to the table events registered just above.
    static_cast<platform::ScrollView&>(*emailListTableView_)
        .setDelegate(weakSelf<platform::ScrollViewDelegate>());
    emailListTableView_->setRowHeight(kRowHeight);
    // The search bar sits above the first row and scrolls with the list.
    searchBar_->removeFromSuperview();
    emailListTableView_->setTableHeaderView(searchBar_);
    searchBar_->setDelegate(weakSelf<platform::SearchBarDelegate>());
    searchBlackLayer_->setHidden(true);
    opacityView_->setHidden(true);

    messagesArray_.clear();
    searchString_.reset();
    // Set before the first fetch starts, because viewDidAppear() reads it to decide whether the
    // working banner is still needed.
    loading_->store(true);
    reloadTable();
    // The search bar is the table's header and starts at offset 0, so the list opens scrolled down
    // by kSearchBarOffset. Beginning a search scrolls back to 0.
    emailListTableView_->setContentOffset(platform::Point{0, kSearchBarOffset});

    notificationView_ = std::make_shared<NotificationView>(NotificationView::kPlainInterface);
    notificationView_->setDelegate(weakSelf<NotificationViewDelegate>());
    notificationView2_ = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    notificationView2_->setDelegate(weakSelf<NotificationViewDelegate>());

    // An account set before the view loads is kept. Otherwise an empty one stands in, since
    // viewDidAppear() reads its fields without checking the pointer.
    if (!emailAccount_) emailAccount_ = std::make_shared<EmailAccount>();
    // Must come before run(), which copies the client and the relay into its background work.
    configureMailClient();
    run(0);
}

void EmailPluginInboxViewController::viewWillAppear(bool animated) {
    PluginViewController::viewWillAppear(animated);
    emailListTableView_->setUserInteractionEnabled(true);
    // The parts screen takes the client's message delegate while it shows.
    if (emailClient_ && relay_) {
        emailClient_->configureInboxDelegate(relay_);
        emailClient_->configureMessageDelegate(relay_);
    }
}

void EmailPluginInboxViewController::viewDidAppear(bool animated) {
    PluginViewController::viewDidAppear(animated);
    // The flag stops a second tap from opening a second screen. It is cleared here, when the inbox
    // is back, so that rows can be opened again.
    didSelectRow_ = false;
    // The opening's banners wait until the view has its size on screen (a
    // tablet's sheet is wider and taller than the file's view).
    if (openingBannersShown_) return;
    openingBannersShown_ = true;
    if (!hasText(emailAccount_->emailAccount()) || !hasText(emailAccount_->emailPassword()) ||
        !hasText(emailAccount_->emailHostname()))
        showErrorBanner("notification2");
    if (loading_->load()) showWorkingBanner();
}

void EmailPluginInboxViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The height is kept from going negative: a view 40 high under a top guide of 64 gives 0, not
    // -24.
    const auto list = platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    emailListTableView_->setFrame(list);
    opacityView_->setFrame(list);
    // The dimming covers the rows, not the bar the user types into.
    const double barBottom = top + platform::SearchBar::kHeight;
    searchBlackLayer_->setFrame(
        platform::Rect::make(0, barBottom, bounds.width(), std::max(0.0, bounds.height() - barBottom)));
}

// Protocol 1 shows badges and opens messages directly; other values, or no account, lead to the
// download path.
bool EmailPluginInboxViewController::isImap() const {
    return emailAccount_ && emailAccount_->emailProtocol() == 1;
}

void EmailPluginInboxViewController::configureMailClient() {
    // A fetch may still be inside the old client: only the interrupt may
    // reach it from here; it disconnects when its last holder lets go.
    if (emailClient_) {
        emailClient_->interrupt();
        // Drops only this screen's hold. A running fetch has its own copy of the pointer, so the
        // client lives until that work ends.
        emailClient_.reset();
    }
    if (relay_) relay_->detach();
    // The new relay shares the same loading flag, but the old one is detached first, so that the
    // screen is tied to one relay at a time.
    relay_ = std::make_shared<InboxMailRelay>(weakSelf<EmailPluginInboxViewController>(), loading_);
    emailClient_ = makeAccountClient(
        emailAccount_, {.wifi = kTimeoutWifi, .cellular = kTimeoutOther, .unreachable = kTimeoutOther});
    emailClient_->configureInboxDelegate(relay_);
    emailClient_->configureMessageDelegate(relay_);
}

void EmailPluginInboxViewController::run(int loaded) {
    // Numbers the fetches so that a late result can be told from the current one. If fetch 1 ends
    // after fetch 2 has begun, 1 no longer equals 2 and its page is dropped. `loaded` is the
    // number of messages already listed, 0 for a fresh start.
    const auto generation = ++fetchGeneration_;
    struct Page {
        int count = 0;
        bool fetched = false;
        std::optional<std::string> failure;
        std::vector<std::shared_ptr<EmailMessage>> messages;
    };
    // The client may be the last one's to go (a screen already released):
    // it disconnects with the work, off the main thread.
    fetches_.run(
        "lumora.mail-inbox",
        [client = emailClient_, relay = relay_, loaded](const BackgroundAction::Token&) {
            Page page;
            try {
                client->connectIfDisconnected();
                // Connecting can return without a connection and without an exception. The count
                // then stays 0, no page is fetched and the list is left as it is.
                if (client->connected()) {
                    client->examineMailbox();
                    page.count = client->messageCount();
                }
                // A mailbox that has shrunk below what is listed yields no page: with 50 loaded
                // and 48 on the server, `fetched` stays false and the list is not merged. When the
                // counts allow it but nextPage() gives nothing, `fetched` still becomes true, so
                // the list takes over the new count.
                if (client->connected() && page.count >= loaded) {
                    // Empties the relay before the fetch, so that messages left from earlier do
                    // not end up in this page.
                    relay->clearPage();
                    if (const auto next = InboxMessageList::nextPage(page.count, loaded))
                        client->fetchEmailInfoFromPos(next->from, next->to);
                    page.fetched = true;
                }
            } catch (const std::exception& e) {
                // Kept as text and shown by the result handler, as this code runs off the main
                // thread and must not touch the views.
                page.failure = e.what();
            }
            // Also reached after an exception, but what had arrived by then is not merged, since
            // `fetched` is set only after the whole fetch.
            page.messages = relay->takePage();
            return page;
        },
        [this, loaded, generation](Page page) {
            if (page.failure) showError(*page.failure);
            // A refresh started since: its own fetch ends the wait.
            if (generation != fetchGeneration_) return;
            if (page.fetched) updateUI(loaded, page.count, page.messages);
            fetchEnded(generation);
        });
}

void EmailPluginInboxViewController::updateUI(int loaded, int count,
                                              const std::vector<std::shared_ptr<EmailMessage>>& page) {
    messagesArray_.mergePage(loaded, page, count, localizedString("notification1"));
    reloadTable();
    // Only a fresh first page moves the list back to its start; a further page leaves the reader
    // where they were.
    if (loaded == 0) emailListTableView_->setContentOffset(platform::Point{0, kSearchBarOffset}, true);
}

// Runs after a failure as well as after a page. Without it the flag would stay set, and refresh()
// and the load-more row would go on ignoring taps.
void EmailPluginInboxViewController::fetchEnded(std::uint64_t) {
    if (notificationView_) notificationView_->close();
    loading_->store(false);
}

void EmailPluginInboxViewController::reloadTable() {
    // Filtered once per reload: the rows read this list.
    shownEntries_ = messagesArray_.filtered(searchString_);
    emailListTableView_->reloadData();
}

std::size_t EmailPluginInboxViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                           std::size_t) {
    return shownEntries_.size();
}

std::shared_ptr<platform::TableViewCell> EmailPluginInboxViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<EmailListCell>(
        table.dequeueReusableCellWithIdentifier(EmailListCell::kReuseIdentifier));
    if (!cell) cell = EmailListCell::cellFromNib();
    if (!cell) cell = std::make_shared<EmailListCell>();
    cell->setExclusiveTouch(true);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // A cell made by the plain constructor has no labels, and reset() uses them unchecked, so it
    // is returned blank.
    if (!cell->emailSubject()) return cell;
    cell->reset();
    if (ip.row >= shownEntries_.size()) return cell;
    const auto& entry = shownEntries_[ip.row];
    // A text entry is the load-more row, a pointer entry a message. After this return the entry
    // must hold a message, which the std::get below relies on.
    if (const auto* text = std::get_if<std::string>(&entry)) {
        cell->showLoadMoreText(*text);
        return cell;
    }
    const auto& message = *std::get<std::shared_ptr<EmailMessage>>(entry);
    cell->emailSubject()->setText(message.subject.value_or(""));
    cell->emailFrom()->setText(EmailPageFormatter::simplifiedEmailAddress(message.from));
    cell->emailDate()->setText(message.dateStr.value_or(""));
    if (isImap()) drawBadges(*cell, message);
    return cell;
}

void EmailPluginInboxViewController::drawBadges(EmailListCell& cell, const EmailMessage& message) const {
    const auto badges = badgeCounts(message, localizedString("Message Body"));
    double left = EmailListCell::kFirstBadgeLeft;
    for (int kind = 0; kind < 4; ++kind)
        if (cell.addBadge(kBadgeImages[kind], badges.counts[kind], left)) left += EmailListCell::kBadgeStep;
}

void EmailPluginInboxViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                      const platform::IndexPath& ip) {
    if (ip.row >= shownEntries_.size()) return;
    // A copy, so the message stays alive and the entry valid even if the list is rebuilt while the
    // tap is handled.
    const auto entry = shownEntries_[ip.row];
    if (const auto* message = std::get_if<std::shared_ptr<EmailMessage>>(&entry)) {
        if (!didSelectRow_) {
            didSelectRow_ = true;
            if (isImap()) {
                openMessageParts(*message);
            } else {
                auto reach = appService().internetReach();
                if (!reach || reach->currentReachabilityStatus() ==
                                  platform::Reachability::NetworkStatus::NotReachable) {
                    showErrorBanner("notification9");
                    // No screen will open, so the guard is lifted here; otherwise later taps on
                    // messages would be ignored.
                    didSelectRow_ = false;
                    // The row stays selected, as the banner says why.
                    return;
                }
                startPopDownload(*message);
            }
        }
    } else if (!loading_->load()) {
        searchBar_->resignFirstResponder();
        setSearchBarCancelButtonEnabled(true);
        loading_->store(true);
        showWorkingBanner();
        // The number of messages held, not of rows shown, since a search may be hiding some and
        // the load-more row is no message.
        run(static_cast<int>(messagesArray_.messageCount()));
    }
    table.deselectRowAtIndexPath(ip, true);
}

void EmailPluginInboxViewController::openMessageParts(const std::shared_ptr<EmailMessage>& message) {
    // The parts screen takes the message, its place, this client and the
    // screen that receives the printed content.
    auto screen = ScreenCatalogue::shared().make(kPartsScreenName);
    if (auto* parts = dynamic_cast<EmailPluginMessagePartsViewController*>(screen.get())) {
        parts->initWithEmailMessagePosClientPDelegate(message, message->setPosition, emailClient_,
                                                      PluginScreen::delegate());
        parts->setEmailAccount(emailAccount_);
    }
    pushMessageParts(std::move(screen));
}

void EmailPluginInboxViewController::pushMessageParts(std::shared_ptr<platform::ViewController> screen) {
    // Fills in the delegate only where it is absent, so one handed over by openMessageParts()
    // stays.
    if (auto* plugin = asPluginScreen(screen.get()); plugin && !plugin->delegate())
        plugin->setDelegate(PluginScreen::delegate());
    AppAdditions::pushControllerOrSetDetailsDidSelectRow(*this, std::move(screen), &didSelectRow_);
}

void EmailPluginInboxViewController::endWorkOfGoneScreen() {
    if (!popDownloading_) return;
    // Cleared first, so that a second call, such as the one from the destructor, finds nothing
    // left to do.
    popDownloading_ = false;
    platform::Log::info(platform::LogCategory::App,
                        "Mail: the inbox has gone; its message download is cancelled");
    // The client removes what it wrote of the message when it stops.
    if (relay_) relay_->detach();
    if (emailClient_) emailClient_->interrupt();
}

void EmailPluginInboxViewController::startPopDownload(const std::shared_ptr<EmailMessage>& message) {
    popDownloading_ = true;
    if (auto refresh = refreshButton()) refresh->setEnabled(false);
    setDownloadCover(true);
    notificationView2_->showTypeWithTimerDelegateShowView(localizedString("Downloading"),
                                                          NotificationViewType::Progress, false,
                                                          weakSelf<NotificationViewDelegate>(), view());
    if (auto bar = notificationView2_->progressView()) bar->setProgress(0);
    if (auto label = notificationView2_->progressLabel()) label->setText("");
    // Replaces the client before the download starts, which also interrupts a list fetch still
    // using the old one. The download below must be given the new client, whose reports go to the
    // new relay.
    configureMailClient();
    currentFileSize_ = message->fileSize;
    PopDownload download;
    {
        std::lock_guard lock(popDownloadMutex());
        // Copied under the lock and called after it is released, so the download does not run with
        // the mutex held and may itself call setPopDownload() without a deadlock.
        download = popDownloadSlot();
    }
    // The client downloads on its own thread and reports to the relay.
    if (download) {
        download(emailClient_, message);
    } else {
        emailClient_->fetchPOPEmail(message);
    }
}

void EmailPluginInboxViewController::setDownloadCover(bool on) {
    emailListTableView_->setUserInteractionEnabled(!on);
    opacityView_->setHidden(!on);
}

void EmailPluginInboxViewController::percentUpdateMT(int percent) {
    // Zero and negative values leave the bar as startPopDownload() set it.
    if (percent <= 0) return;
    const double fraction = percent / 100.0;
    if (auto bar = notificationView2_->progressView()) bar->setProgress(fraction);
    if (currentFileSize_ > 0) {
        if (auto label = notificationView2_->progressLabel())
            label->setText(platform::formatString(
                localizedString("kb of kb"), fraction * currentFileSize_ / 1024, currentFileSize_ / 1024));
    }
}

void EmailPluginInboxViewController::downloadCompletePOP3MT(const std::shared_ptr<EmailMessage>& message) {
    // Unlike onCancel(), this does not interrupt the client, because the parts screen is handed
    // the same one. The tap guard also stays set until the inbox appears again.
    popDownloading_ = false;
    // Opened when the person is on the inbox, not over what covers it.
    whenShown([this, message] { openMessageParts(message); });
    notificationView2_->close();
    setDownloadCover(false);
    if (auto refresh = refreshButton()) refresh->setEnabled(true);
}

void EmailPluginInboxViewController::messageErrorMT(const std::string& text) {
    // The cover and the progress banner come down before the error is shown, and the client is
    // interrupted as for a cancel.
    onCancel();
    showError(text);
}

void EmailPluginInboxViewController::onCancel() {
    popDownloading_ = false;
    if (emailClient_) emailClient_->interrupt();
    notificationView2_->close();
    setDownloadCover(false);
    if (auto refresh = refreshButton()) refresh->setEnabled(true);
    // No screen opens after a cancelled or failed download, so viewDidAppear() may not run to lift
    // the tap guard.
    didSelectRow_ = false;
}

void EmailPluginInboxViewController::refresh() {
    if (loading_->load()) return;
    loading_->store(true);
    // A fresh client and relay for each refresh. The rows already listed stay visible meanwhile,
    // as messagesArray_ is not cleared here.
    configureMailClient();
    showWorkingBanner();
    run(0);
    reloadTable();
}

void EmailPluginInboxViewController::showWorkingBanner() {
    notificationView_->showTypeWithTimerDelegateShowView(localizedString("notification0"),
                                                         NotificationViewType::Working, false,
                                                         weakSelf<NotificationViewDelegate>(), view());
}

void EmailPluginInboxViewController::showErrorBanner(const std::string& key) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        localizedString(key), NotificationViewType::Error, true, {}, view());
}

void EmailPluginInboxViewController::showError(const std::string& text) {
    // The client's text only selects what to show; the person sees localized wording, or nothing
    // for Kind::Nothing.
    const auto display = failureDisplayFor(text);
    switch (display.kind) {
        case InboxFailureDisplay::Kind::Alert:
            showInformationAlert(localizedString(display.titleKey), localizedString(display.messageKey), {},
                                 selfAs<platform::ViewController>());
            break;
        case InboxFailureDisplay::Kind::Banner:
            showErrorBanner("notification3");
            break;
        case InboxFailureDisplay::Kind::Nothing:
            break;
    }
}

void EmailPluginInboxViewController::back() {
    // The relay and both delegates are taken off before the interrupt, so that whatever the
    // interrupt sets off no longer has this screen to report to.
    if (relay_) relay_->detach();
    if (emailClient_) {
        emailClient_->configureInboxDelegate(nullptr);
        emailClient_->configureMessageDelegate(nullptr);
        emailClient_->interrupt();
    }
    if (AppAdditions::isTablet()) AppAdditions::popSplitDetailsController();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void EmailPluginInboxViewController::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

// Search.

void EmailPluginInboxViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
    // Typing again ends the state left by Cancel or Search, so doSearch() may return the focus to
    // the bar. With text the dimming goes and the matches can be reached; an emptied field brings
    // it back.
    cancelPressed_ = false;
    if (!text.empty()) {
        searchString_ = text;
        searchBlackLayer_->setHidden(true);
        changeLoadMoreText(kSearchOnServerText);
    } else {
        searchString_.reset();
        searchBlackLayer_->setHidden(false);
    }
    executeSearch();
}

void EmailPluginInboxViewController::executeSearch() {
    // Each change restarts the wait, so a quick run of keystrokes filters the list once,
    // kSearchDelaySeconds after the last. The timer holds the screen weakly and does nothing once
    // it is gone.
    if (searchDelay_) searchDelay_->invalidate();
    auto weak = weakSelf<EmailPluginInboxViewController>();
    searchDelay_ = platform::Timer::scheduledTimer(platform::seconds(kSearchDelaySeconds), false, [weak] {
        if (auto self = weak.lock()) self->doSearch();
    });
}

void EmailPluginInboxViewController::doSearch() {
    reloadTable();
    // A reload can move the list, and scrollViewDidScroll() then takes the focus from the bar. It
    // is given back while the user is still typing, but not after Cancel or Search.
    if (!cancelPressed_) searchBar_->becomeFirstResponder();
}

void EmailPluginInboxViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
    if (bar.text().empty()) {
        if (!bar.showsCancelButton()) {
            bar.setShowsCancelButton(true, true);
            cancelPressed_ = false;
            emailListTableView_->setContentOffset(platform::Point{0, 0});
            // Asked for again because the scroll just above can make scrollViewDidScroll() drop
            // the focus. The Cancel button is already showing by then, so a repeated call of this
            // method does not enter the block again.
            bar.becomeFirstResponder();
        }
        searchBlackLayer_->setHidden(false);
    }
}

void EmailPluginInboxViewController::searchBarTextDidEndEditing(platform::SearchBar&) {
    // The dimming goes only when Cancel or Search ended the editing; focus lost by scrolling
    // leaves it as it is.
    if (cancelPressed_) searchBlackLayer_->setHidden(true);
}

void EmailPluginInboxViewController::searchBarCancelButtonClicked(platform::SearchBar& bar) {
    // Set before the focus is given up, since searchBarTextDidEndEditing() reads it, and the
    // delayed doSearch() would otherwise bring the keyboard back.
    cancelPressed_ = true;
    searchBlackLayer_->setHidden(true);
    if (bar.showsCancelButton()) bar.setShowsCancelButton(false, true);
    bar.setText("");
    searchString_.reset();
    bar.resignFirstResponder();
    changeLoadMoreText(localizedString("notification1"));
    executeSearch();
}

void EmailPluginInboxViewController::searchBarSearchButtonClicked(platform::SearchBar& bar) {
    const auto text = bar.text();
    searchString_ = text.empty() ? std::nullopt : std::optional<std::string>(text);
    // Search counts as an end of typing too, so a filter timer still pending does not return the
    // focus to the bar.
    cancelPressed_ = true;
    bar.resignFirstResponder();
    changeLoadMoreText(kSearchOnServerText);
    reloadTable();
    // Done after the bar has given up the focus, so that Cancel remains usable to end the search.
    setSearchBarCancelButtonEnabled(true);
}

void EmailPluginInboxViewController::scrollViewDidScroll(platform::ScrollView&) {
    if (!searchBar_) return;
    if (!searchBar_->text().empty()) setSearchBarCancelButtonEnabled(true);
    if (searchBar_->isFirstResponder()) searchBar_->resignFirstResponder();
}

// Ends the editing but, unlike the Cancel button, keeps the text and the filter and does not set
// cancelPressed_.
void EmailPluginInboxViewController::searchCancelTouch() {
    if (searchBar_->showsCancelButton()) searchBar_->setShowsCancelButton(false, true);
    searchBlackLayer_->setHidden(true);
    searchBar_->resignFirstResponder();
}

void EmailPluginInboxViewController::setSearchBarCancelButtonEnabled(bool on) {
    if (auto cancel = searchBar_->cancelButton()) cancel->setEnabled(on);
}

// Updates the stored list and the copy the rows read, so that a row drawn again by scrolling
// already has the new text. The copy is touched only when its last entry is a text; a message or
// an empty list is left alone.
void EmailPluginInboxViewController::changeLoadMoreText(const std::string& text) {
    messagesArray_.changeLoadMoreText(text);
    // The rows shown change at the next reload, apart from this text.
    if (!shownEntries_.empty() && std::holds_alternative<std::string>(shownEntries_.back()))
        shownEntries_.back() = text;
}

}  // namespace lumora
