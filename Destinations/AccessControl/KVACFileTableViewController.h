#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/RefreshControl.h"
#include "Platform/UI/TableViewController.h"
#include "Services/Parsers/KVACFile.h"

namespace platform {
class Label;
}

namespace lumora {

// The files the access-control server holds for the signed-in user, sorted
// by job name, from which the user chooses several to release at a
// printer. The choice lives in the shell (kvacSelectedFiles) and is known
// by each file's guid, so it survives a refresh that brings new copies of
// the same files. Next leads to the printer choice.
//
// The list is fetched with the stored credentials on the access-control
// worker under the wait box, its reply handled on the main thread. Covered
// (a job's details pushed over it), the screen still takes the reply; taken
// away (its sheet dismissed by a job notification's home, popped) while the
// list is fetched, its wait box closes then and the late reply is dropped
// (logged).
class KVACFileTableViewController : public platform::TableViewController {
public:
    static constexpr const char* kScreenName = "KVACFileTableViewController";

    KVACFileTableViewController();
    std::string className() const override { return "KVACFileTableViewController"; }

    const std::optional<platform::Data>& data() const { return data_; }
    void setData(platform::Data data) { data_ = std::move(data); }
    bool isDeleteAfterPrintingEnabled() const { return deleteAfterPrinting_; }
    void setIsDeleteAfterPrintingEnabled(bool on) { deleteAfterPrinting_ = on; }
    const std::vector<KVACFile>& currentParseBatch() const { return rows_; }
    std::shared_ptr<platform::BarButtonItem> nextButton() const { return nextButton_; }
    std::shared_ptr<platform::RefreshControl> refreshControl() const { return refreshControl_; }
    bool isFetching() const { return fetching_; }

    // Fetches the list with these credentials.
    void authenticate(const std::string& server, const std::string& username, const std::string& password);
    void onRefresh();
    // Shows the files of a list reply: parsed, sorted by job name, in the
    // table (the list's whole work once the reply is in).
    void showFiles(platform::Data reply);
    void back();
    void next();

    // Sorts held files by job name, comparing bytes (upper case before
    // lower case); files of one name keep the server's order.
    static void sortByJobName(std::vector<KVACFile>& files);

    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void configureRefreshControl();
    void listReplied(const std::optional<platform::Data>& bytes, bool failed);
    void updateNextButton();
    void showEmptyView(bool show);
    bool isChosen(const KVACFile& file) const;

    std::optional<platform::Data> data_;
    std::vector<KVACFile> rows_;
    bool deleteAfterPrinting_ = false;
    bool fetching_ = false;
    // The fetch whose reply the screen takes; one it left behind counts no
    // more.
    std::uint64_t fetch_ = 0;
    std::shared_ptr<platform::BarButtonItem> nextButton_;
    std::shared_ptr<platform::RefreshControl> refreshControl_;
    std::shared_ptr<platform::Label> emptyView_;
    // Its requests to the access-control server, one at a time, and its
    // deferred steps: nothing reaches the screen once it went.
    BackgroundAction background_{1};
};

}  // namespace lumora
