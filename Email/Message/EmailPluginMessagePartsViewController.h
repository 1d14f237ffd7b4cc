#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/NotificationViewDelegate.h"
#include "Email/Client/EmailClient.h"
#include "Email/Message/MessagePartCell.h"
#include "Email/Message/MessagePartsFetch.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace lumora {

class EmailPluginPreviewViewController;
class PartsMailRelay;

// The printable parts of one mail message: the body first, then its
// attachments, each with a tick. Next fetches the ticked parts off the main
// thread (MessagePartsFetch, run by the screen's BackgroundAction) and hands
// the list to printing ("EMAILAPP") only when every ticked row gave its
// content. A row's information button fetches that part alone and opens its
// preview.
//
// Threads: the fetch shares only the flags of its State (atomic) with the
// screen; the mail client reports to a PartsMailRelay that holds the screen
// weakly and brings each report to the main thread. Whether the enterprise
// account is activated is read on the main thread before the fetch starts.
class EmailPluginMessagePartsViewController : public PluginViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate,
                                              public NotificationViewDelegate {
public:
    static constexpr const char* kInterfaceName = "EmailPluginMessagePartsViewController";
    static constexpr const char* kSelectedImage = MessagePartCell::kTickImage;
    static constexpr double kUnselectedAlpha = MessagePartCell::kUnticked;
    static constexpr double kRowHeight = MessagePartCell::kHeight;
    static constexpr double kHeaderHeight = 30;
    static constexpr int kFetchAttempts = MessagePartsFetch::kAttempts;

    using FetchState = MessagePartsFetch::State;
    using FetchEnd = MessagePartsFetch::End;

    EmailPluginMessagePartsViewController() : EmailPluginMessagePartsViewController(kInterfaceName) {}
    explicit EmailPluginMessagePartsViewController(std::string interfaceName);
    ~EmailPluginMessagePartsViewController() override;
    std::string className() const override { return "EmailPluginMessagePartsViewController"; }

    // The message, its place from the newest, the inbox's client and the
    // screen that receives the printed content.
    void initWithEmailMessagePosClientPDelegate(std::shared_ptr<EmailMessage> message, int position,
                                                std::shared_ptr<EmailClient> client,
                                                std::weak_ptr<platform::ViewController> pDelegate);
    void setEmailAccount(std::shared_ptr<EmailAccount> account) { emailAccount_ = std::move(account); }

    // Actions.
    void selectPrinter();
    void onCancel() override;
    void clickClose();
    // The information button of a row: that part alone, in its preview.
    void tableViewAccessoryButtonTappedForRowWithIndexPath(platform::TableView& table,
                                                           const platform::IndexPath& ip);

    // Table.
    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override {
        return rows_.size();
    }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override {
        return kRowHeight;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&, std::size_t) override {
        return kHeaderHeight;
    }
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView& table,
                                                                    std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

    // What the client and the fetch report, on the main thread.
    void percentUpdateMT(int percent);
    void downloadCompleteMT(const std::optional<std::filesystem::path>& file,
                            const std::shared_ptr<EmailAttachment>& part);
    void showError(const std::string& text);
    void hideLoadingView(FetchEnd end);
    void printDelegate(std::vector<std::shared_ptr<PrintableContent>> items);

    // State a person and the tests read.
    const std::vector<PrintablePartRow>& rows() const { return rows_; }
    const std::shared_ptr<FetchState>& fetchState() const { return state_; }
    bool isLoading() const { return isLoading_; }
    bool nextEnabled() const;
    const std::shared_ptr<EmailClient>& emailClient() const { return emailClient_; }
    const std::shared_ptr<platform::TableView>& partsTableView() const { return partsTableView_; }
    const std::shared_ptr<platform::View>& opacityView() const { return opacityView_; }
    const std::shared_ptr<NotificationView>& notificationView() const { return notificationView_; }
    const std::shared_ptr<EmailPluginPreviewViewController>& previewViewController() const {
        return previewViewController_;
    }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // The fetch or the part's download under way stops; what it fetched
    // goes.
    void endWorkOfGoneScreen() override;

private:
    // The ticked parts' fetch or one part's download for its preview runs.
    bool workUnderWay() const;
    // Parts fetched for nobody go with their job folders.
    static void discardParts(const std::vector<std::shared_ptr<PrintableContent>>& items);
    void configureMailClient();
    void checkForSelectedParts();
    void setNextEnabled(bool on);
    void setBackEnabled(bool on);
    void showErrorBanner(const std::string& key);
    void showProgressBanner(const std::string& text);
    void interruptLastFetch();
    bool noNetwork() const;
    std::filesystem::path bodyPage() const;
    // The preview of one part, kept; the screen's download state undone.
    std::shared_ptr<EmailPluginPreviewViewController> makePreview();
    // A part's download for its preview is over, whatever its end: the
    // cover goes, Back works and Next follows the ticks.
    void endPreviewDownload();
    // The work under way stops and the screen works again; shown, it
    // leaves its stack.
    void leave();

    std::shared_ptr<EmailMessage> message_;
    int position_ = 0;
    std::shared_ptr<EmailClient> emailClient_;
    std::shared_ptr<PartsMailRelay> relay_;
    BackgroundAction fetches_;
    std::shared_ptr<EmailAccount> emailAccount_;
    std::vector<PrintablePartRow> rows_;
    // The job folders the work under way fetches into.
    std::vector<std::filesystem::path> workFolders_;
    std::vector<bool> shownTicks_;
    std::shared_ptr<EmailPluginPreviewViewController> previewViewController_;
    bool isLoading_ = false;
    std::shared_ptr<FetchState> state_ = std::make_shared<FetchState>();
    std::shared_ptr<NotificationView> notificationView_;
    platform::NotificationObserver backgroundObserver_;

    std::shared_ptr<platform::TableView> partsTableView_;
    std::shared_ptr<platform::View> opacityView_;
};

}  // namespace lumora
