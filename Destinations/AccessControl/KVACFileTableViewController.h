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
class AlertView;
class Label;
}  // namespace platform

namespace lumora {

// The files the access-control server holds for the signed-in user, sorted
// by job name, from which the user chooses several to release at a
// printer. The choice lives in the shell (kvacSelectedFiles) and is known
// by each file's guid, so it survives a refresh that brings new copies of
// the same files. Next leads to the printer choice.
//
// The list is fetched with the stored credentials on the access-control
// worker under the screen's wait box, its reply handled on the main thread.
// Covered (a job's details pushed over it), the screen has its wait box
// covered with it (the box is back if the fetch still runs when the person
// comes back) and still takes the reply; a failure is told on the screen,
// so the person meets it on coming back, before the list is asked for
// again (pull to refresh). Taken away while the list is
// fetched (its sheet dismissed by a job notification's home, popped, also
// from under what covered it, or let go), its wait box closes and the late
// reply is dropped (logged); a failure still waiting for the person goes
// too.
class KVACFileTableViewController : public platform::TableViewController {
public:
    static constexpr const char* kScreenName = "KVACFileTableViewController";

    KVACFileTableViewController();
    ~KVACFileTableViewController() override;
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
    // The screen has gone: what it had going ends with it, for the log's
    // `why`.
    void leave(const char* why);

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
    // The failure of its last fetch, told on the screen.
    std::shared_ptr<platform::AlertView> failureAlert_;
    // Its requests to the access-control server, one at a time, and its
    // deferred steps: nothing reaches the screen once it went.
    BackgroundAction background_{1};
};

}  // namespace lumora
