/*
 * Fetches the user's held files, shows them as a sorted list and lets the user tick those to
 * release. A fetch starts when the screen appears without a list, on a pull, or after a printing
 * that deleted files: authenticate() sends it, listReplied() ends it and showFiles() fills rows_,
 * from which the table methods draw. The ticks follow the files selected in the shell, which the
 * print screen also reads and shortens. fetching_ lets one fetch run at a time, and the counter
 * fetch_ tells a current reply from one the screen has given up.
 */
#include "Destinations/AccessControl/KVACFileTableViewController.h"

#include <algorithm>
#include <string>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Destinations/AccessControl/AccessControlTables.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Destinations/AccessControl/KVACFileTableViewCell.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"
#include "Services/Parsers/KVACParser.h"

namespace lumora {

namespace {

// Null when there is no shell, so callers test the box before they use it.
std::shared_ptr<CustomActivityView> heldFilesWaitBox() {
    auto shell = shellServices();
    return shell ? shell->activityIndicator() : nullptr;
}

// Gives a copy, empty when there is no shell: a changed choice counts only once it is handed back
// through setChosenFiles().
std::vector<KVACFile> chosenFiles() {
    auto shell = shellServices();
    return shell ? shell->kvacSelectedFiles() : std::vector<KVACFile>{};
}

void setChosenFiles(std::vector<KVACFile> files) {
    if (auto shell = shellServices()) shell->setKvacSelectedFiles(std::move(files));
}

}  // namespace

KVACFileTableViewController::KVACFileTableViewController() {
    setTitle(platform::localizedString("KV Access Control"));
}

KVACFileTableViewController::~KVACFileTableViewController() {
    // Let go while covered (popped from under a job's details): no
    // disappearance told it that it went.
    leave("let go");
}

void KVACFileTableViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    AppAdditions::setBackButton(*this, [this] { back(); });
    nextButton_ = platform::BarButtonItem::withTitle(
        platform::localizedString("Next"), platform::BarButtonItemStyle::Done, [this](auto&) { next(); });
    nextButton_->setEnabled(false);
    navigationItem().rightBarButtonItem = nextButton_;
    configureRefreshControl();
    // A new list starts with nothing chosen. This belongs to loading and not to appearing, so that
    // the choice outlives a visit to the printer and print screens.
    setChosenFiles({});
    emptyView_ = std::make_shared<platform::Label>();
    emptyView_->setText(platform::localizedString("hint137"));
    emptyView_->setNumberOfLines(0);
    emptyView_->setTextAlignment(platform::TextAlignment::Center);
    emptyView_->setFrame(platform::Rect::make(0, 0, tableView()->bounds().width(), 80));
    showEmptyView(true);
    deleteAfterPrinting_ = false;
}

void KVACFileTableViewController::configureRefreshControl() {
    refreshControl_ = std::make_shared<platform::RefreshControl>();
    refreshControl_->setAttributedTitle(platform::localizedString("Pull to refresh"));
    refreshControl_->addAction(platform::ControlEventValueChanged,
                               [this](platform::Control&) { onRefresh(); });
    refreshControl_->setFrame(
        platform::Rect::make(0, 0, tableView()->bounds().width(), platform::RefreshControl::kHeight));
    tableView()->setTableHeaderView(refreshControl_);
}

void KVACFileTableViewController::showEmptyView(bool show) {
    // With rows, an empty footer keeps separator lines off below the last.
    tableView()->setTableFooterView(show ? std::static_pointer_cast<platform::View>(emptyView_)
                                         : std::make_shared<platform::View>());
}

void KVACFileTableViewController::viewWillLayoutSubviews() {
    TableViewController::viewWillLayoutSubviews();
    accesscontrol::keepTableBelowBars(*tableView(), topLayoutGuideLength());
}

void KVACFileTableViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Raised by the print screen just before it returns here, and cleared first so that one return
    // causes one fetch. onRefresh() sets fetching_, which keeps the viewDidAppear() that follows
    // from sending a second request.
    if (deleteAfterPrinting_) {
        // The released files were deleted on the server.
        deleteAfterPrinting_ = false;
        onRefresh();
        return;
    }
    updateNextButton();
    // The print screen takes each released file out of the choice (all of
    // them after a whole batch, some after a partial one): the ticks follow
    // the choice as it is now.
    for (const auto& cell : tableView()->visibleCells()) {
        // The path can be empty and its row can lie past the end of rows_, so both are checked
        // before rows_ is indexed; a cell that fails either check gets no tick.
        const auto ip = tableView()->indexPathForCell(*cell);
        const bool ticked = ip && ip->row < rows_.size() && isChosen(rows_[ip->row]);
        cell->setAccessoryType(ticked ? platform::TableViewCellAccessoryType::Checkmark
                                      : platform::TableViewCellAccessoryType::None);
        cell->setAccessoryView(nullptr);
    }
}

void KVACFileTableViewController::viewDidAppear(bool animated) {
    TableViewController::viewDidAppear(animated);
    // Coming back to a list already received, or to a fetch still out, sends nothing. If the first
    // fetch failed, data_ is still empty, so a later appearance tries again once the alert has
    // been closed.
    if (data_ || fetching_) return;
    // A failure that waited for the person is read first: a new fetch's
    // box would stand in front of it. Pull to refresh tries again.
    if (failureAlert_ && failureAlert_->isShowing()) return;
    const auto stored = accesscontrol::storedCredentials();
    authenticate(stored.server, stored.username, stored.password);
}

void KVACFileTableViewController::viewDidDisappear(bool animated) {
    TableViewController::viewDidDisappear(animated);
    // A screen pushed on top also leads here, but this one then stays in the hierarchy and keeps
    // its fetch; only a real removal gives it up.
    if (!isInWindowHierarchy()) leave("taken away");
}

// Called from the destructor, from viewDidDisappear() and from the reply handler, so it can run
// more than once for one departure. Clearing fetching_ and emptying failureAlert_ leaves a second
// call nothing to do.
void KVACFileTableViewController::leave(const char* why) {
    if (fetching_) {
        platform::Log::info(
            platform::LogCategory::App,
            std::string("the held files were ") + why +
                " while their list was fetched: the wait box closed, the reply will be dropped");
        fetching_ = false;
        // Moves the counter past the number the pending reply carries. A fetch sent as number 1
        // then finds fetch_ at 2 and is dropped, and the next fetch becomes number 3.
        ++fetch_;
        if (refreshControl_) refreshControl_->endRefreshing();
        if (auto box = heldFilesWaitBox()) box->closeFor(*this);
    }
    if (auto alert = std::exchange(failureAlert_, nullptr); alert && alert->isShowing()) {
        platform::Log::info(platform::LogCategory::App,
                            std::string("the held files were ") + why + ": their failure is dropped unseen");
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
}

// With a fetch already out, the spinner and title still change but authenticate() returns at once;
// the running fetch's listReplied() then resets both.
void KVACFileTableViewController::onRefresh() {
    if (refreshControl_) {
        refreshControl_->beginRefreshing();
        refreshControl_->setAttributedTitle(platform::localizedString("Refreshing..."));
    }
    const auto stored = accesscontrol::storedCredentials();
    authenticate(stored.server, stored.username, stored.password);
}

void KVACFileTableViewController::authenticate(const std::string& server, const std::string& username,
                                               const std::string& password) {
    if (fetching_) return;
    fetching_ = true;
    // The box is shown on behalf of this screen, so each way a fetch can end, listReplied() or
    // leave(), has to close it with closeFor(*this).
    if (auto box = heldFilesWaitBox()) {
        box->setMessage(platform::localizedString("hint128"));
        box->showFor(selfAs<platform::ViewController>());
    }
    // The counter is raised while the reply handler is being built, so mine keeps this request's
    // own number although fetch_ may move on before the answer comes.
    accesscontrol::authenticate(
        background_, accesscontrol::Credentials{server, username, password},
        // Kept while the reply is handled: it may close the screen.
        [this, mine = ++fetch_](const AccessControlReply& reply) {
            auto keep = selfAs<KVACFileTableViewController>();
            // Popped from under what covered it, the screen heard no
            // disappearance: the reply finds it gone.
            if (mine == fetch_ && !isInWindowHierarchy()) leave("taken away");
            // One test catches both a fetch given up earlier and a screen found gone just now,
            // since the leave() above has raised fetch_ in that case. That works because fetching_
            // stays true until listReplied() runs; with it already cleared, leave() would not
            // touch the counter.
            if (mine != fetch_) {
                platform::Log::info(platform::LogCategory::App,
                                    "the held files' list answered a screen that was taken away: dropped");
                return;
            }
            listReplied(reply.bytes, reply.error.has_value());
        },
        // The screen closed its wait box as it went.
        {});
}

// Files named "b", "A" and "a" come out as "A", "a", "b". The stable sort is what keeps two files
// of the same name in the order they arrived; a plain std::sort could swap them from one refresh
// to the next.
void KVACFileTableViewController::sortByJobName(std::vector<KVACFile>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const KVACFile& a, const KVACFile& b) { return a.jobName() < b.jobName(); });
}

// Runs only for the current fetch, with the screen still in the hierarchy. fetching_ is cleared on
// success and failure alike, otherwise no later fetch could start. A failure leaves data_ and
// rows_ untouched, so a list received earlier stays in the table.
void KVACFileTableViewController::listReplied(const std::optional<platform::Data>& bytes, bool failed) {
    fetching_ = false;
    if (refreshControl_) {
        refreshControl_->endRefreshing();
        refreshControl_->setAttributedTitle(platform::localizedString("Pull to refresh"));
    }
    if (failed) {
        // Held in a member so that viewDidAppear() can see whether it is still unread and leave()
        // can take it down with the screen. It needs no delegate, as nothing depends on its
        // button.
        failureAlert_ = std::make_shared<platform::AlertView>(
            platform::localizedString("Connection Error"), platform::localizedString("notification13"),
            std::weak_ptr<platform::AlertViewDelegate>{}, "Ok", std::vector<std::string>{});
        // Told on the screen: covered, the person meets it on coming back.
        failureAlert_->setScreen(selfAs<platform::ViewController>());
        failureAlert_->show();
    } else {
        showFiles(bytes.value_or(platform::Data{}));
    }
    if (auto box = heldFilesWaitBox()) box->closeFor(*this);
}

// data_ is set even when the reply cannot be parsed: the list is then empty, the hint shows, and
// viewDidAppear() does not ask again, though a pull does. Parsing and sorting must come before
// reloadData(), because the table reads its row count and cells from rows_.
void KVACFileTableViewController::showFiles(platform::Data reply) {
    data_ = std::move(reply);
    KVACParser parser;
    rows_ = parser.parseFiles(*data_).value_or(std::vector<KVACFile>{});
    sortByJobName(rows_);
    showEmptyView(rows_.empty());
    tableView()->reloadData();
}

bool KVACFileTableViewController::isChosen(const KVACFile& file) const {
    const auto chosen = chosenFiles();
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](const KVACFile& f) { return f.guid() == file.guid(); });
}

std::size_t KVACFileTableViewController::tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) {
    return rows_.size();
}

std::shared_ptr<platform::TableViewCell> KVACFileTableViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<KVACFileTableViewCell>(
        table.dequeueReusableCellWithIdentifier(KVACFileTableViewCell::kReuseIdentifier));
    // Reached when the table has no cell to reuse, or when the one it offers is of another type
    // and the cast gives null.
    if (!cell) cell = std::make_shared<KVACFileTableViewCell>();
    const auto& file = rows_.at(ip.row);
    cell->configureWithFile(file);
    cell->setAccessoryView(nullptr);
    // Set in both cases, not only for chosen files, because a reused cell still carries the tick
    // of the row it showed before.
    cell->setAccessoryType(isChosen(file) ? platform::TableViewCellAccessoryType::Checkmark
                                          : platform::TableViewCellAccessoryType::None);
    return cell;
}

std::optional<double> KVACFileTableViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return KVACFileTableViewCell::kRowHeight;
}

void KVACFileTableViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& ip) {
    // Ignores a tap whose row no longer exists, as after a refresh that brought a shorter list.
    if (ip.row >= rows_.size()) return;
    const KVACFile file = rows_[ip.row];
    auto cell = table.cellForRowAtIndexPath(ip);
    auto chosen = chosenFiles();
    const bool marked = cell && cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark;
    if (marked) {
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
        // By guid: two files of one job name stay apart. Only a choice made
        // before a refresh that changed the guid falls back to the name.
        auto it = std::find_if(chosen.begin(), chosen.end(),
                               [&](const KVACFile& f) { return f.guid() == file.guid(); });
        if (it == chosen.end()) {
            it = std::find_if(chosen.begin(), chosen.end(),
                              [&](const KVACFile& f) { return f.jobName() == file.jobName(); });
        }
        if (it != chosen.end()) chosen.erase(it);
    } else {
        chosen.push_back(file);
        if (cell) cell->setAccessoryType(platform::TableViewCellAccessoryType::Checkmark);
    }
    // Until here only the local copy has changed. It must be stored before updateNextButton(),
    // which reads the choice from the shell again: removing the last file disables Next, adding
    // the first enables it.
    setChosenFiles(std::move(chosen));
    table.deselectRowAtIndexPath(ip, true);
    updateNextButton();
}

void KVACFileTableViewController::updateNextButton() {
    if (nextButton_) nextButton_->setEnabled(!chosenFiles().empty());
}

void KVACFileTableViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Next is disabled while nothing is chosen, but the method is public, so the choice is checked
// here as well. The files are not passed on: the print screen takes them from the shell.
void KVACFileTableViewController::next() {
    if (chosenFiles().empty()) return;
    auto screen = ScreenCatalogue::shared().make("KVACPrinterSelectionTableViewController");
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

}  // namespace lumora
