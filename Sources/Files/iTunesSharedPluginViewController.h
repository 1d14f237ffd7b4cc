#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/NotificationViewDelegate.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Sources/Files/FileSelectedForPrint.h"

namespace lumora {

class PrintableContent;
class iTunesSharedPluginPreviewView;

// Whether the shared-files source lists a file of that name: it holds a
// printable kind's text anywhere (".pdf", ".doc", ".htm", ".csv"...),
// without regard to case, and none of the kinds the print service refuses
// (".ppsx", ".xlsb", ".xltm").
bool isListedSharedFileName(std::string_view name);
// The listed files of a folder, in the file system's order: regular files
// only (no folder, no link, whatever its name says).
std::vector<FileSelectedForPrint> listSharedFiles(const std::filesystem::path& folder);

// The content source of the files shared into the application's Documents
// folder: a list of the printable ones, any number chosen (the count badge
// at the bottom), a preview of one, and Next, which copies each chosen file
// into a job folder of its own and hands them to the print entry. It is
// also the base of the cloud-storage browsers, which replace the listing,
// the rows and the print run and keep the rest: the badge, the progress
// banner over a dimmed table, the table's fades and the question on back.
// Main thread.
class iTunesSharedPluginViewController : public PluginViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public platform::AlertViewDelegate,
                                         public NotificationViewDelegate {
public:
    static constexpr const char* kInterfaceName = "iTunesSharedPluginViewController";
    static constexpr const char* kContentSource = "ITUNESSHARED";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr double kFadeSeconds = 0.2;
    static constexpr int kCountBannerTag = 1131;

    iTunesSharedPluginViewController() : iTunesSharedPluginViewController(kInterfaceName) {}
    explicit iTunesSharedPluginViewController(std::string interfaceName);
    std::string className() const override { return "iTunesSharedPluginViewController"; }

    // The progress banner with the key's text over a dimmed table, and its
    // end.
    void showLoadingBar(const std::string& key);
    void closeLoadingBar();
    void onCancel() override;

    // Lists the Documents folder.
    virtual void loadData();
    // Back: asks first while files are chosen.
    virtual void back();
    // Next: copies the chosen files and hands them on.
    virtual void printerButton();
    // Opens the preview of the row's file.
    virtual void openPreviewAtRow(std::size_t row);

    // The progress banner's bar at the fraction (0 to 1), and the bytes
    // done of all in its label ("kb of kb").
    void percentUpdate(double fraction);
    void showBytesProgress(double doneBytes, double totalBytes);
    double shownProgress() const { return shownProgress_; }

    void updateSelectedCount() { updateSelectedCount(true); }
    void updateSelectedCount(bool animated);
    void hideSelectedCount();
    void stopScroll();
    void showTable();
    void hideTable();
    // Scroll-to-top off in every scroll view inside the view.
    static void disableScrollsToTopPropertyOnAllSubviewsOf(platform::View& view);

    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    const std::shared_ptr<platform::TableView>& iTunesSharedTableView() const {
        return iTunesSharedTableView_;
    }
    const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<platform::Label>& addFilesLabel() const { return addFilesLabel_; }
    const std::shared_ptr<platform::Label>& noFilesLabel() const { return noFilesLabel_; }
    const std::shared_ptr<SearchLoadingView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<NotificationView>& notificationView() const { return notificationView_; }
    const std::shared_ptr<platform::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& backgroundActivityIndicatorView() const {
        return backgroundActivityIndicatorView_;
    }
    const std::shared_ptr<platform::ImageView>& totalSelectedView() const { return totalSelectedView_; }
    const std::shared_ptr<platform::Label>& scoreLabel() const { return scoreLabel_; }
    std::vector<FileSelectedForPrint>& filesArray() { return filesArray_; }
    std::vector<FileSelectedForPrint>& selectedFiles() { return selectedFiles_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

    // The tablet's detail pane: its top screen, and that screen when it is
    // the preview.
    std::shared_ptr<platform::ViewController> detailTopScreen() const;
    std::shared_ptr<iTunesSharedPluginPreviewView> detailPreview() const;
    // The table's place: below the bars, above the badge while it shows.
    void layoutTable();
    bool isChosen(const FileSelectedForPrint& file) const;
    // A copy failed: the error banner.
    void showCopyFailed();
    // The preview of a file on the device, pushed on phones and made the
    // detail on tablets, where its Next runs this list's printerButton.
    void showPreviewOfFile(const std::string& localPath, const std::string& fileName);
    // On tablets, the detail's Next is on exactly while files are chosen.
    void enableDetailNext();
    // This screen's own back and Next buttons (Next only with a choice).
    void setOwnButtonsEnabled(bool on);

    std::vector<FileSelectedForPrint> filesArray_;
    std::vector<FileSelectedForPrint> selectedFiles_;
    bool didSelectRow_ = false;

private:
    void applyBadgePlace(bool shown);

    std::shared_ptr<platform::ActivityIndicatorView> backgroundActivityIndicatorView_;
    std::shared_ptr<platform::View> backgroundView_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> addFilesLabel_;
    std::shared_ptr<platform::Label> noFilesLabel_;
    std::shared_ptr<platform::ImageView> totalSelectedView_;
    std::shared_ptr<platform::TableView> iTunesSharedTableView_;
    std::shared_ptr<NotificationView> notificationView_;
    std::shared_ptr<SearchLoadingView> loadingView_;
    std::shared_ptr<platform::Label> scoreLabel_;
    bool badgeShown_ = false;
    double shownProgress_ = 0;
};

}  // namespace lumora
