#include "Email/Message/EmailPluginMessagePartsViewController.h"

#include <algorithm>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Email/Inbox/MailClientSetup.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Email/Message/PartsMailRelay.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora {

using platform::localizedString;
using platform::Rect;

namespace {

constexpr int kPartsTimeoutCellular = 15;
constexpr int kPartsTimeoutOther = 30;

}  // namespace

EmailPluginMessagePartsViewController::EmailPluginMessagePartsViewController(std::string interfaceName)
    : PluginViewController(std::move(interfaceName)) {}

EmailPluginMessagePartsViewController::~EmailPluginMessagePartsViewController() {
    // Taken from under a job's details (home), the screen goes with its
    // work under way.
    EmailPluginMessagePartsViewController::endWorkOfGoneScreen();
    state_->isCancelled.store(true);
    state_->cancel.store(true);
    if (relay_) relay_->detach();
    if (emailClient_) emailClient_->interrupt();
}

void EmailPluginMessagePartsViewController::initWithEmailMessagePosClientPDelegate(
    std::shared_ptr<EmailMessage> message, int position, std::shared_ptr<EmailClient> client,
    std::weak_ptr<platform::ViewController> pDelegate) {
    message_ = std::move(message);
    position_ = position;
    emailClient_ = std::move(client);
    isLoading_ = false;
    setDelegate(std::move(pDelegate));
    state_->totalPartInFile.store(1);
    state_->currentPartInFile.store(1);
    notificationView_ = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
}

void EmailPluginMessagePartsViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("partsTableView", &partsTableView_);
    bindings.bindOutlet("opacityView", &opacityView_);
    bindings.bindAction("clickClose", [this](platform::View&) { clickClose(); });
}

void EmailPluginMessagePartsViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    if (!message_) message_ = std::make_shared<EmailMessage>();
    if (!emailAccount_) emailAccount_ = std::make_shared<EmailAccount>();
    if (!notificationView_)
        notificationView_ = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    notificationView_->setDelegate(weakSelf<NotificationViewDelegate>());
    navigationItem().hidesBackButton = true;
    if (!AppAdditions::isTablet())
        navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
            "btn_top_back_", [this](auto&) { onCancel(); });
    setTitle(message_->subject.value_or(""));
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        localizedString("Next"), [this](platform::BarButtonItem&) { selectPrinter(); });
    setNextEnabled(false);

    rows_ = message_->getParsedArray();
    partsTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    partsTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    partsTableView_->setRowHeight(kRowHeight);
    partsTableView_->setBackgroundColor(std::nullopt);
    partsTableView_->reloadData();
    opacityView_->setHidden(true);
    state_->threadUpAndRunning.store(false);
    state_->isCancelled.store(false);
    isLoading_ = false;

    auto weak = weakSelf<EmailPluginMessagePartsViewController>();
    backgroundObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Application::didEnterBackgroundNotification, [weak](const auto&) {
            if (auto self = weak.lock()) self->onCancel();
        });
}

void EmailPluginMessagePartsViewController::viewDidAppear(bool animated) {
    PluginViewController::viewDidAppear(animated);
    if (emailClient_ && relay_) emailClient_->configureMessageDelegate(relay_);
    // Back while its work still runs (a job's details covered the screen
    // meanwhile): the work goes on, its cover and banner stay.
    if (workUnderWay()) return;
    opacityView_->setHidden(true);
    checkForSelectedParts();
}

void EmailPluginMessagePartsViewController::viewDidDisappear(bool animated) {
    // A screen that has gone ends its work here.
    PluginViewController::viewDidDisappear(animated);
    // Covered by a job's details, the screen's work goes on and it hears
    // its client to the end; covered by a screen of its own (the preview,
    // the printer selection), it has nothing to hear.
    if (workUnderWay()) return;
    if (emailClient_ && relay_) emailClient_->configureMessageDelegate(nullptr);
    platform::Application::sharedApplication().setIdleTimerDisabled(false);
}

bool EmailPluginMessagePartsViewController::workUnderWay() const {
    return isLoading_ || state_->threadUpAndRunning.load();
}

void EmailPluginMessagePartsViewController::endWorkOfGoneScreen() {
    if (!workUnderWay()) return;
    platform::Log::info(platform::LogCategory::App,
                        "Mail: the screen has gone; its download is cancelled and its files removed");
    // The fetch reads the flags before each row and hands nothing on; a
    // part still coming for the preview is dropped by the relay.
    isLoading_ = false;
    state_->isCancelled.store(true);
    state_->cancel.store(true);
    state_->threadUpAndRunning.store(false);
    if (emailClient_) emailClient_->interrupt();
    platform::Application::sharedApplication().setIdleTimerDisabled(false);
    // The client stops without a word: what it fetched for nobody goes now
    // (a write still under way finds no folder).
    for (const auto& folder : std::exchange(workFolders_, {})) LMFileManager::discardJobFolder(folder);
}

void EmailPluginMessagePartsViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    const auto list = Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    partsTableView_->setFrame(list);
    opacityView_->setFrame(list);
}

bool EmailPluginMessagePartsViewController::noNetwork() const {
    auto reach = appService().internetReach();
    return !reach ||
           reach->currentReachabilityStatus() == platform::Reachability::NetworkStatus::NotReachable;
}

void EmailPluginMessagePartsViewController::configureMailClient() {
    if (emailClient_) {
        emailClient_->configureMessageDelegate(nullptr);
        // The inbox's client is the inbox's: interrupting it would show the
        // inbox a failure for nothing. This screen ends only its own.
        if (relay_) emailClient_->interrupt();
        emailClient_.reset();
    }
    if (relay_) relay_->detach();
    relay_ = std::make_shared<PartsMailRelay>(weakSelf<EmailPluginMessagePartsViewController>(), state_);
    emailClient_ = makeAccountClient(
        emailAccount_,
        {.wifi = kPartsTimeoutOther, .cellular = kPartsTimeoutCellular, .unreachable = kPartsTimeoutOther});
    emailClient_->configureMessageDelegate(relay_);
}

// Rows.

std::shared_ptr<platform::View> EmailPluginMessagePartsViewController::tableViewViewForHeaderInSection(
    platform::TableView& table, std::size_t) {
    auto header = std::make_shared<platform::View>(Rect::make(0, 0, table.bounds().width(), kHeaderHeight));
    header->setBackgroundColor(std::nullopt);
    auto label = std::make_shared<platform::Label>(Rect::make(20, 10, table.bounds().width() - 20, 16));
    label->setFontSize(14);
    label->setBold(true);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setTextColor(InterfaceHelper::mediumGrayColor());
    label->setText(localizedString("hint1"));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell>
EmailPluginMessagePartsViewController::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                      const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MessagePartCell>(
        table.dequeueReusableCellWithIdentifier(MessagePartCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<MessagePartCell>();
    if (ip.row >= rows_.size()) return cell;
    const auto& row = rows_[ip.row];
    cell->showTitle(row.title);
    if (shownTicks_.size() < rows_.size()) shownTicks_.resize(rows_.size(), true);
    cell->showTick(row.selected, shownTicks_[ip.row] != row.selected);
    shownTicks_[ip.row] = row.selected;
    {
        const auto& info = cell->info();
        info->setAccessibilityLabel("Preview " + row.title);
        info->removeAllActions();
        auto weak = weakSelf<EmailPluginMessagePartsViewController>();
        std::weak_ptr<platform::TableView> weakTable = partsTableView_;
        const auto index = ip;
        info->addAction(platform::ControlEventTouchUpInside, [weak, weakTable, index](platform::Control&) {
            auto self = weak.lock();
            auto tableView = weakTable.lock();
            if (self && tableView) self->tableViewAccessoryButtonTappedForRowWithIndexPath(*tableView, index);
        });
    }
    cell->setAccessibilityLabel(row.title);
    return cell;
}

void EmailPluginMessagePartsViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                             const platform::IndexPath& ip) {
    if (ip.row >= rows_.size()) return;
    rows_[ip.row].selected = !rows_[ip.row].selected;
    table.reloadData();
    table.deselectRowAtIndexPath(ip, true);
    checkForSelectedParts();
}

void EmailPluginMessagePartsViewController::checkForSelectedParts() {
    setNextEnabled(std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.selected; }));
}

void EmailPluginMessagePartsViewController::setNextEnabled(bool on) {
    if (auto& next = navigationItem().rightBarButtonItem) next->setEnabled(on);
}

bool EmailPluginMessagePartsViewController::nextEnabled() const {
    const auto& next = navigationItem().rightBarButtonItem;
    return next && next->isEnabled();
}

void EmailPluginMessagePartsViewController::setBackEnabled(bool on) {
    if (auto& back = navigationItem().leftBarButtonItem) back->setEnabled(on);
}

void EmailPluginMessagePartsViewController::showErrorBanner(const std::string& key) {
    // Told where the person meets it: on the screen, when back on it.
    whenShown([this, key] {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            localizedString(key), NotificationViewType::Error, true, {}, view());
    });
}

void EmailPluginMessagePartsViewController::showProgressBanner(const std::string& text) {
    notificationView_->showTypeWithTimerDelegateShowView(text, NotificationViewType::Progress, false,
                                                         weakSelf<NotificationViewDelegate>(), view());
    if (auto cancel = notificationView_->cancelButton()) cancel->setEnabled(true);
    if (auto label = notificationView_->progressLabel()) label->setText("");
    if (auto bar = notificationView_->progressView()) bar->setProgress(0);
}

void EmailPluginMessagePartsViewController::interruptLastFetch() {
    // The client's last part download listens for the interrupt on its own
    // thread; asking never waits.
    if (emailClient_ && emailClient_->hasDownloadThread()) emailClient_->interrupt();
}

std::filesystem::path EmailPluginMessagePartsViewController::bodyPage() const {
    return message_->getFilePath() / EmailClient::getBodyName();
}

// Next.

void EmailPluginMessagePartsViewController::selectPrinter() {
    interruptLastFetch();
    if (noNetwork()) {
        showErrorBanner("notification9");
        return;
    }
    auto& state = *state_;
    state.threadUpAndRunning.store(true);
    state.isCancelled.store(false);
    state.cancel.store(false);
    setNextEnabled(false);
    showProgressBanner(platform::formatString("%@", localizedString("Downloading")));
    state.totalPartInFile.store(static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const auto& row) { return row.selected; })));
    state.currentPartInFile.store(1);
    opacityView_->setHidden(false);
    // Where the ticked parts come to (made here, before the fetch's thread
    // reads them).
    workFolders_.clear();
    for (const auto& row : rows_)
        if (row.selected)
            workFolders_.push_back(row.part ? row.part->getFilePath() : message_->getFilePath());
    // The device stays awake while the parts come down.
    platform::Application::sharedApplication().setIdleTimerDisabled(true);

    // Read here, on the main thread: the data store's main context is not
    // the fetch's to use.
    MessagePartsFetch::Job job;
    job.withMht = EmailBodyRenditions::enterpriseAccountActivated();
    configureMailClient();
    job.client = emailClient_;
    job.message = message_;
    job.rows = rows_;
    job.position = position_;
    job.state = state_;
    // The client may be the last one's to go: it disconnects with the
    // fetch, off the main thread.
    fetches_.run(
        "lumora.mail-parts",
        [fetch = MessagePartsFetch(std::move(job)), state = state_](const BackgroundAction::Token&) mutable {
            auto outcome = fetch.run();
            state->threadUpAndRunning.store(false);
            return outcome;
        },
        [this](MessagePartsFetch::Outcome outcome) {
            hideLoadingView(outcome.end);
            if (outcome.handOn && !state_->isCancelled.load()) {
                printDelegate(std::move(outcome.items));
            } else if (standing() == Standing::Gone) {
                discardParts(outcome.items);
            }
        },
        {},
        // The screen went while the parts came: nobody prints them.
        [](MessagePartsFetch::Outcome outcome) { discardParts(outcome.items); });
}

void EmailPluginMessagePartsViewController::hideLoadingView(FetchEnd end) {
    platform::Application::sharedApplication().setIdleTimerDisabled(false);
    notificationView_->close();
    checkForSelectedParts();
    if (end == FetchEnd::Incomplete) showErrorBanner("notification41");
    // An unknown character set ends the fetch too: the banner says why and
    // Next works again.
    if (end == FetchEnd::UnknownCharset) showErrorBanner("notification40");
    opacityView_->setHidden(true);
}

void EmailPluginMessagePartsViewController::printDelegate(
    std::vector<std::shared_ptr<PrintableContent>> items) {
    AppAdditions::printMultipleContentSource(*this, std::move(items), EmailBodyRenditions::kContentSource);
}

void EmailPluginMessagePartsViewController::percentUpdateMT(int percent) {
    if (percent <= 0) return;
    const auto& state = *state_;
    const int total = std::max(1, state.totalPartInFile.load());
    const int share = 100 / total;
    const double fraction = (percent * share / 100 + share * (state.currentPartInFile.load() - 1)) / 100.0;
    if (auto bar = notificationView_->progressView()) bar->setProgress(fraction);
    const double size = state.currentFileSize.load();
    if (size > 0) {
        if (auto label = notificationView_->progressLabel())
            label->setText(
                platform::formatString(localizedString("kb of kb"), fraction * size / 1024, size / 1024));
    }
}

// One part's preview.

void EmailPluginMessagePartsViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    if (ip.row >= rows_.size()) return;
    if (auto label = notificationView_->progressLabel()) label->setText("");
    if (auto cancel = notificationView_->cancelButton()) cancel->setEnabled(true);
    state_->isCancelled.store(false);
    interruptLastFetch();
    const auto& row = rows_[ip.row];
    const bool bodyRow = ip.row == 0;
    if (!emailClient_) return;
    if (emailClient_->emailIMAP()) {
        if (noNetwork()) {
            showErrorBanner("notification9");
            return;
        }
        state_->threadUpAndRunning.store(false);
        isLoading_ = false;
        state_->totalPartInFile.store(1);
        state_->currentPartInFile.store(1);
        std::string name = localizedString("Message Body");
        if (row.part && row.part->originalFileName && !row.part->originalFileName->empty()) {
            name = *row.part->originalFileName;
            state_->currentFileSize.store(row.part->fileSize);
        }
        setNextEnabled(false);
        setBackEnabled(false);
        showProgressBanner(platform::formatString("%@ %@", localizedString("Downloading"), name));
        isLoading_ = true;
        opacityView_->setHidden(false);
        workFolders_ = {row.part ? row.part->getFilePath() : message_->getFilePath()};
        configureMailClient();
        if (!row.part) {
            emailClient_->fetchIMAPEmailBody(nullptr, position_, message_, message_->getFilePath(), rows_);
        } else {
            emailClient_->fetchIMAPEmailPart(row.part, position_, message_, row.part->getFilePath());
        }
        return;
    }
    if (emailClient_->emailPOP3()) {
        auto preview = makePreview();
        if (!preview) return;
        if (bodyRow || !row.part) {
            preview->loadContentContentTypeFileNameMessageEncoding(
                bodyPage(), "text/html", EmailClient::getBodyName(), message_, message_->charset);
        } else {
            const std::string name = row.part->fileName.value_or("");
            preview->loadContentContentTypeFileNameMessageEncoding(
                row.part->getFilePath() / name, row.part->contentType, name, message_, row.part->charset);
        }
        if (auto nav = navigationController()) nav->pushViewController(preview, true);
    }
}

std::shared_ptr<EmailPluginPreviewViewController> EmailPluginMessagePartsViewController::makePreview() {
    auto preview = ScreenCatalogue::shared().makeAs<EmailPluginPreviewViewController>(
        EmailPluginPreviewViewController::kInterfaceName);
    if (!preview) return nullptr;
    preview->initWithPDelegateEmailClient(delegate(), emailClient_);
    previewViewController_ = preview;
    // The part is here: the screen works again while the preview shows.
    endPreviewDownload();
    return preview;
}

void EmailPluginMessagePartsViewController::endPreviewDownload() {
    isLoading_ = false;
    opacityView_->setHidden(true);
    checkForSelectedParts();
    setBackEnabled(true);
}

void EmailPluginMessagePartsViewController::downloadCompleteMT(
    const std::optional<std::filesystem::path>& file, const std::shared_ptr<EmailAttachment>& part) {
    if (state_->threadUpAndRunning.load() || state_->isCancelled.load() || !isLoading_) return;
    auto preview = makePreview();
    if (!preview) return;
    if (file) {
        if (!part || EmailBodyRenditions::isBodyPage(*file)) {
            preview->loadContentContentTypeFileNameMessageEncoding(
                *file, "text/html", EmailClient::getBodyName(), message_, message_->charset);
        } else {
            preview->loadContentContentTypeFileNameMessageEncoding(
                *file, part->contentType, MessagePartsFetch::handedName(*part, *file), message_,
                part->charset);
        }
    }
    notificationView_->close();
    // Opened when the person is on the screen, not over what covers it.
    whenShown(
        [this, preview] {
            if (auto nav = navigationController()) nav->pushViewController(preview, true);
        },
        [file] {
            if (file) LMFileManager::discardDownloadFolder(*file);
        });
}

void EmailPluginMessagePartsViewController::discardParts(
    const std::vector<std::shared_ptr<PrintableContent>>& items) {
    for (const auto& item : items) LMFileManager::discardDownloadFolder(item->url());
    if (!items.empty())
        platform::Log::info(platform::LogCategory::App, "Mail: the screen has gone; the " +
                                                            std::to_string(items.size()) +
                                                            " part(s) it fetched are removed");
}

// Leaving.

void EmailPluginMessagePartsViewController::onCancel() {
    if (workUnderWay())
        platform::Log::info(platform::LogCategory::App, "Mail: the parts' download is cancelled");
    leave();
}

void EmailPluginMessagePartsViewController::leave() {
    state_->isCancelled.store(true);
    state_->cancel.store(true);
    notificationView_->close();
    // However the download ends (a failure, the person's Cancel, the
    // application sent to the background) and wherever the screen stands,
    // its controls come back as its ticks say: a screen covered by a job's
    // details meanwhile is met usable on the person's return.
    endPreviewDownload();
    interruptLastFetch();
    platform::Application::sharedApplication().setIdleTimerDisabled(false);
    if (auto nav = navigationController()) {
        if (nav->topViewController().get() == this) nav->popViewControllerAnimated(true);
    }
}

void EmailPluginMessagePartsViewController::clickClose() {
    opacityView_->setHidden(true);
}

void EmailPluginMessagePartsViewController::showError(const std::string&) {
    // Only a part's download for its preview ends here. A part that fails
    // while the ticked parts are fetched is tried again and counted by the
    // fetch itself, whose end says what was missing (also when the report
    // reaches the main thread after that end); a second report of one
    // failure (the reader's, then the page it could not write) has nothing
    // left to end.
    if (!isLoading_) return;
    const bool shown = standing() == Standing::Shown;
    auto stack = navigationController();
    leave();
    // The screen left for its own failure, its view with it: the failure is
    // told over the screen the person lands on. Covered by a job's details
    // it stays, and the failure waits on it for the person's return; a
    // screen that went for something else (home, another message) tells
    // nothing.
    auto landing = stack ? stack->topViewController() : nullptr;
    if (!shown || !landing || landing.get() == this) {
        showErrorBanner("notification4");
        return;
    }
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        localizedString("notification4"), NotificationViewType::Error, true, {}, landing->view());
}

}  // namespace lumora
