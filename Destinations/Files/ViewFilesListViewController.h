#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Widgets/FileCell.h"
#include "Destinations/PendingContent/PrintContentSelection.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class FileInfo;
class LMDirectory;

// The "File list" of a print. From the details screen: the pending items,
// those the destination's directory takes in section 0 (checked or not by
// a tap; a head tells how many are checked and how large they are against
// the directory's limits) and those it refuses in section 1, each with a
// preview behind its detail button. From a job's detail: the job's files,
// one plain section, nothing to tap.
//
// The details screen hands its own selection items: a toggle here is what
// it prints. Thumbnails of pictures are read and decoded off the main
// thread and land only while their row still shows the same item (rows are
// reused). Main thread.
class ViewFilesListViewController : public platform::ViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate {
public:
    static constexpr const char* kInterfaceName = "ViewFilesListViewController";
    static constexpr int kHomeAlertTag = 1001;
    static constexpr double kSelectionHeadHeight = 50;
    static constexpr double kRefusedHeadHeight = 81;
    static constexpr double kRefusedHeadAloneHeight = 70;
    // A two-line row (a file too large) is reused only as one.
    static constexpr const char* kTwoLineReuseIdentifier = "FileCellTwoLine";

    // The states of the selection head, the first that holds applying.
    enum class HeadState { TooManyFiles, NothingChecked, OverQuota, Valid };

    ViewFilesListViewController() : ViewFilesListViewController(kInterfaceName) {}
    explicit ViewFilesListViewController(std::string interfaceName);
    ~ViewFilesListViewController() override;
    std::string className() const override { return "ViewFilesListViewController"; }

    // The details screen's own items (shared: a toggle changes them).
    void setPrintArray(std::vector<std::shared_ptr<PrintContentSelection>> items);
    // A job's file records: one item each, checked and taken, in order.
    void setFilesSet(const std::vector<std::shared_ptr<FileInfo>>& files);
    void setDirectory(std::shared_ptr<LMDirectory> directory) { directory_ = std::move(directory); }
    // Most files one job may hold; 0 or less: no limit.
    void setMaxFilesSupported(int count) { maxFilesSupported_ = count; }
    // A job's files: one read-only section, no heads, no preview.
    void setPreviewOff(bool on) { previewOff_ = on; }
    void setShowConfirmationForHomeButton(bool on) { showConfirmationForHomeButton_ = on; }

    void back();
    void home();

    // Derived lists, in the items' order. Whether the directory takes an
    // item does not change while the list is shown (only the check does), so
    // they are made once with the items.
    const std::vector<std::shared_ptr<PrintContentSelection>>& getSupportedContent() const { return taken_; }
    const std::vector<std::shared_ptr<PrintContentSelection>>& getNotSupportedContent() const {
        return refused_;
    }
    // Bytes of the checked pending items; an item not measured yet reads its
    // file's size once.
    double getSizeOfFiles();
    // The head's state as it would be built now.
    HeadState headState() const;
    // The head's summary: "notification61"/"notification62" with the count
    // (and the limit while section 0 holds more than it) and the size.
    std::string countText(int checked) const;

    // The row's preview (its detail button); one at a time until the screen
    // shows again.
    void openPreview(const std::shared_ptr<PrintContentSelection>& item);
    // Reads and decodes a picture file off the main thread and shows it on
    // the row while the row still shows `item`.
    void loadThumbnailOfImage(const std::string& path, const std::shared_ptr<FileCell>& cell,
                              const std::shared_ptr<PrintContentSelection>& item);

    const std::vector<std::shared_ptr<PrintContentSelection>>& printContent() const { return printContent_; }
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    int maxFilesSupported() const { return maxFilesSupported_; }
    bool previewOff() const { return previewOff_; }
    bool showConfirmationForHomeButton() const { return showConfirmationForHomeButton_; }
    double sizeOfSelectedFiles() const { return sizeOfSelectedFiles_; }
    const std::shared_ptr<platform::Label>& totalSelectedLabel() const { return totalSelectedLabel_; }
    const std::shared_ptr<platform::ImageView>& totalSelectedIcon() const { return totalSelectedIcon_; }
    const std::shared_ptr<platform::TableView>& viewFilesTableView() const { return viewFilesTableView_; }
    bool didSelectRow() const { return didSelectRow_; }
    // How many times a toggle reloaded the whole table.
    int toggleReloads() const { return toggleReloads_; }
    // Thumbnail decodes asked for and not yet landed or dropped.
    int thumbnailsPending() const { return thumbnailsPending_; }

    std::size_t numberOfSectionsInTableView(platform::TableView& table) override;
    std::size_t tableViewNumberOfRowsInSection(platform::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView& table,
                                                            std::size_t section) override;
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView& table,
                                                                    std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    std::shared_ptr<PrintContentSelection> itemAt(const platform::IndexPath& ip) const;
    double headWidth() const;
    std::shared_ptr<platform::View> selectionHead();
    std::shared_ptr<platform::View> refusedHead(bool afterSelection);
    void showFileIcon(FileCell& cell, const std::shared_ptr<FileCell>& shared,
                      const std::shared_ptr<PrintContentSelection>& item, const std::string& name);
    // The checked items: counted when the view loads, then followed by the
    // toggles (nothing else changes a check while the list shows).
    int checkedCount() const;
    int countChecked() const;
    double quotaMegabytes() const;
    void splitBySupport();

    std::vector<std::shared_ptr<PrintContentSelection>> printContent_;
    std::vector<std::shared_ptr<PrintContentSelection>> taken_;
    std::vector<std::shared_ptr<PrintContentSelection>> refused_;
    std::shared_ptr<LMDirectory> directory_;
    int maxFilesSupported_ = 0;
    bool previewOff_ = false;
    bool showConfirmationForHomeButton_ = false;
    double sizeOfSelectedFiles_ = 0;
    int checked_ = 0;
    double headsBuiltWidth_ = 0;
    bool didSelectRow_ = false;
    int toggleReloads_ = 0;
    int thumbnailsPending_ = 0;
    std::shared_ptr<platform::Label> totalSelectedLabel_;
    std::shared_ptr<platform::ImageView> totalSelectedIcon_;
    std::shared_ptr<platform::TableView> viewFilesTableView_;
    // Which item each row shows now: a late thumbnail lands only on a row
    // that still shows the item it was asked for.
    std::unordered_map<const FileCell*, std::weak_ptr<PrintContentSelection>> rowItems_;
    // Thumbnails are read and decoded off the main thread, two at a time: a
    // long list asks for many, and a thread each would be a thread per row.
    // One that comes back after the screen went changes nothing.
    BackgroundAction thumbnails_{2};
};

}  // namespace lumora
