#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/NotificationViewDelegate.h"
#include "Email/Client/EmailClient.h"
#include "Email/Inbox/InboxMessageList.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace platform {
class Timer;
}

namespace lumora {

class EmailListCell;
class InboxMailRelay;

// What the inbox shows for a failure text of the mail client: an alert
// (title and message keys), the general banner, or nothing.
struct InboxFailureDisplay {
    enum class Kind { Alert, Banner, Nothing };
    Kind kind = Kind::Banner;
    std::string titleKey{};
    std::string messageKey{};
};

// The inbox of one mail account: the messages of "INBOX" in pages of 25,
// newest first, with attachment badges for IMAP accounts, a search on the
// device over the loaded messages (refreshed once typing pauses for 0.5 s),
// the load-more row for the next page, and a message row that opens the
// message's parts (a POP3 message is downloaded first, with its progress).
// The mail client's failure texts become the screen's alerts and banners.
//
// Threads: every page is fetched on a thread of its own with a client the
// screen made; the client reports to an InboxMailRelay that holds the screen
// weakly and brings each report to the main thread, so a screen that was
// left or released hears nothing more. Everything else runs on the main
// thread.
class EmailPluginInboxViewController : public PluginViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public platform::ScrollViewDelegate,
                                       public platform::SearchBarDelegate,
                                       public NotificationViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginInboxViewController";
    static constexpr const char* kPartsScreenName = "EmailPluginMessagePartsViewController";
    static constexpr const char* kSearchOnServerText = "Continue Search on Server…";
    static constexpr double kRowHeight = 87;
    static constexpr double kSearchBarOffset = 44;
    static constexpr double kSearchDelaySeconds = 0.5;

    // Starts the whole download of a POP3 message on a thread of its own;
    // the client reports progress and the end to its message delegate.
    using PopDownload = std::function<void(std::shared_ptr<EmailClient>, std::shared_ptr<EmailMessage>)>;

    EmailPluginInboxViewController();
    explicit EmailPluginInboxViewController(std::string interfaceName);
    ~EmailPluginInboxViewController() override;
    std::string className() const override { return "EmailPluginInboxViewController"; }

    // The account shown; set before the view loads.
    void setEmailAccount(std::shared_ptr<EmailAccount> account) { emailAccount_ = std::move(account); }
    const std::shared_ptr<EmailAccount>& emailAccount() const { return emailAccount_; }

    // How a POP3 message is downloaded (for the whole process); without one
    // the client's own whole-message download runs.
    static void setPopDownload(PopDownload download);
    static InboxFailureDisplay failureDisplayFor(const std::string& text);

    // Actions.
    void back();
    void home();
    void refresh();
    void searchCancelTouch();

    // Table.
    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    // Search bar.
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

    // What the mail client reported, on the main thread.
    void showError(const std::string& text);
    void percentUpdateMT(int percent);
    void downloadCompletePOP3MT(const std::shared_ptr<EmailMessage>& message);
    void messageErrorMT(const std::string& text);
    // The progress banner's Cancel, and the end of a failed download.
    void onCancel() override;

    // State a person and the tests read.
    const InboxMessageList& messages() const { return messagesArray_; }
    // The entries the table shows (computed at each reload).
    const std::vector<InboxEntry>& shownEntries() const { return shownEntries_; }
    const std::optional<std::string>& searchString() const { return searchString_; }
    bool loading() const { return loading_->load(); }
    bool didSelectRow() const { return didSelectRow_; }
    const std::shared_ptr<EmailClient>& emailClient() const { return emailClient_; }
    std::shared_ptr<EmailClientMessageDelegate> mailRelay() const;
    double currentFileSize() const { return currentFileSize_; }
    const std::shared_ptr<platform::TableView>& emailListTableView() const { return emailListTableView_; }
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::View>& searchBlackLayer() const { return searchBlackLayer_; }
    const std::shared_ptr<platform::View>& opacityView() const { return opacityView_; }
    const std::shared_ptr<NotificationView>& notificationView() const { return notificationView_; }
    const std::shared_ptr<NotificationView>& notificationView2() const { return notificationView2_; }
    std::shared_ptr<platform::BarButtonItem> refreshButton() const {
        return navigationItem().rightBarButtonItem;
    }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // A POP3 message's download under way stops, and the log says so.
    void endWorkOfGoneScreen() override;

private:
    void configureMailClient();
    // A page fetch on a new thread after `loaded` messages.
    void run(int loaded);
    void updateUI(int loaded, int count, const std::vector<std::shared_ptr<EmailMessage>>& page);
    void fetchEnded(std::uint64_t generation);
    void reloadTable();
    void executeSearch();
    void doSearch();
    void setSearchBarCancelButtonEnabled(bool on);
    void changeLoadMoreText(const std::string& text);
    void pushMessageParts(std::shared_ptr<platform::ViewController> screen);
    void openMessageParts(const std::shared_ptr<EmailMessage>& message);
    void startPopDownload(const std::shared_ptr<EmailMessage>& message);
    void showWorkingBanner();
    void showErrorBanner(const std::string& key);
    void setDownloadCover(bool on);
    void drawBadges(EmailListCell& cell, const EmailMessage& message) const;
    bool isImap() const;

    std::shared_ptr<EmailAccount> emailAccount_;
    std::shared_ptr<EmailClient> emailClient_;
    std::shared_ptr<InboxMailRelay> relay_;
    InboxMessageList messagesArray_;
    std::vector<InboxEntry> shownEntries_;
    std::optional<std::string> searchString_;
    // Read by the client's thread (which keeps messages only while set).
    std::shared_ptr<std::atomic<bool>> loading_ = std::make_shared<std::atomic<bool>>(false);
    // Which fetch is the latest: a refresh makes the one before it stale.
    std::uint64_t fetchGeneration_ = 0;
    BackgroundAction fetches_;
    bool didSelectRow_ = false;
    // A POP3 message's download runs.
    bool popDownloading_ = false;
    bool cancelPressed_ = false;
    bool openingBannersShown_ = false;
    std::shared_ptr<platform::Timer> searchDelay_;
    double currentFileSize_ = 0;
    std::shared_ptr<NotificationView> notificationView_;
    std::shared_ptr<NotificationView> notificationView2_;

    std::shared_ptr<platform::TableView> emailListTableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> searchBlackLayer_;
    std::shared_ptr<platform::View> opacityView_;
};

}  // namespace lumora
