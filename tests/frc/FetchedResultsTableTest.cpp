// A table kept in step by a fetched-results controller: each batch the
// controller reports goes to the table as one batch of row updates, and the
// table's count check catches a data source that answers other counts.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Store/SaveNotification.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/frc/FrcTestSupport.h"
#include "tests/ui/TableTestSource.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {
namespace {

using platform::FetchedResultsChangeType;
using platform::FetchedResultsController;
using platform::IndexPath;
using platform::TableView;

// A list screen's two roles: the table's rows come from the controller, and
// the controller's changes go to the table in one batch. `frozenCount`, when
// set, is the count it answers whatever the controller holds: a data source
// that lies.
class JobRows : public platform::TableViewDataSource, public platform::FetchedResultsControllerDelegate {
public:
    std::shared_ptr<FetchedResultsController> controller;
    std::weak_ptr<TableView> table;
    std::optional<std::size_t> frozenCount;

    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t section) override {
        if (frozenCount) return *frozenCount;
        if (!controller) return 0;
        const auto sections = controller->sections();
        return section < sections.size() ? sections[section].numberOfObjects() : 0;
    }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                            const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Job");
        if (!cell)
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "Job");
        cell->textLabel().setText(jobIdOf(controller->objectAtIndexPath(ip)));
        return cell;
    }

    void controllerWillChangeContent(FetchedResultsController&) override { table.lock()->beginUpdates(); }
    void controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(
        FetchedResultsController&, const std::shared_ptr<platform::ManagedObject>&,
        const std::optional<IndexPath>& from, FetchedResultsChangeType type,
        const std::optional<IndexPath>& to) override {
        auto t = table.lock();
        switch (type) {
            case FetchedResultsChangeType::Insert:
                t->insertRowsAtIndexPaths({*to});
                break;
            case FetchedResultsChangeType::Delete:
                t->deleteRowsAtIndexPaths({*from});
                break;
            case FetchedResultsChangeType::Move:
                t->deleteRowsAtIndexPaths({*from});
                t->insertRowsAtIndexPaths({*to});
                break;
            case FetchedResultsChangeType::Update:
                t->reloadRowsAtIndexPaths({*from});
                break;
        }
    }
    void controllerDidChangeContent(FetchedResultsController&) override { table.lock()->endUpdates(); }
};

class FetchedResultsTableTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        token_ = platform::SaveNotificationCenter::shared().addObserver(
            [this](const platform::SaveNotification& n) {
                if (n.coordinator == store.main->persistentStoreCoordinator() &&
                    n.context != store.main.get())
                    reports_.push_back(n);
            });
        for (const auto& [id, minutes] :
             std::vector<std::pair<std::string, int>>{{"J1", 1}, {"J2", 2}, {"J3", 3}})
            ids[id] = addJob(*store.main, id, minutes)->objectId();
        ASSERT_TRUE(store.main->save());
        rows = std::make_shared<JobRows>();
        rows->controller = std::make_shared<FetchedResultsController>(jobsNewestFirst(), store.main);
        rows->controller->setDelegate(rows);
        ASSERT_TRUE(rows->controller->performFetch());
        table = std::make_shared<TableView>(platform::Rect::make(0, 0, 320, 480),
                                            platform::TableViewStyle::Plain);
        rows->table = table;
        table->setDataSource(rows);
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        screen->view()->addSubview(table);
        table->reloadData();
    }
    void TearDown() override {
        platform::SaveNotificationCenter::shared().removeObserver(token_);
        UiTest::TearDown();
    }
    // A task's save, merged into the main context (on this, the main thread).
    void land(const std::function<void(platform::ManagedObjectContext&)>& change) {
        auto worker = store.context();
        change(*worker);
        ASSERT_TRUE(worker->save());
        auto reports = std::exchange(reports_, {});
        for (const auto& n : reports) store.main->mergeChangesFromContextDidSaveNotification(n);
    }
    std::shared_ptr<JobInfo> job(platform::ManagedObjectContext& c, const std::string& id) {
        return c.objectWithId<JobInfo>(ids.at(id));
    }
    std::vector<std::string> rowsShown() { return shownTexts(*table); }

    StoreFixture store;
    std::map<std::string, platform::ObjectId> ids;
    std::shared_ptr<JobRows> rows;
    std::shared_ptr<TableView> table;
    std::shared_ptr<platform::ViewController> screen;

private:
    platform::SaveNotificationCenter::Token token_ = 0;
    std::vector<platform::SaveNotification> reports_;
};

TEST_F(FetchedResultsTableTest, MergedChangesReachTheTableAsOneBatchEach) {
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"J3", "J2", "J1"}));
    land([&](platform::ManagedObjectContext& c) {
        ids["J4"] = addJob(c, "J4", 4)->objectId();
        c.deleteObject(job(c, "J2"));
        job(c, "J1")->setTimestamp(minute(9));
        job(c, "J3")->setStatusCode(4);
    });
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"J1", "J4", "J3"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3u);
}

TEST_F(FetchedResultsTableTest, TheCountCheckCatchesADataSourceThatLies) {
    rows->frozenCount = 3;  // as before the change, whatever the controller holds
    try {
        land([&](platform::ManagedObjectContext& c) { addJob(c, "J4", 4); });
        ADD_FAILURE() << "a count that ignores the insert was taken";
    } catch (const std::logic_error& e) {
        const std::string what = e.what();
        for (const char* part : {"invalid number of rows in section 0", "after the update (3)",
                                 "before the update (3)", "(1 inserted, 0 deleted)"})
            EXPECT_NE(what.find(part), std::string::npos) << what;
    }
    // Refused whole: the table shows the rows it had, and a reload with the
    // true count shows the new ones.
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"J3", "J2", "J1"}));
    rows->frozenCount.reset();
    table->reloadData();
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"J4", "J3", "J2", "J1"}));

    // A count that runs ahead of the rows reported is caught the same way;
    // after the true count the next merge goes through.
    rows->frozenCount = 6;
    EXPECT_THROW(land([&](platform::ManagedObjectContext& c) { addJob(c, "J5", 5); }), std::logic_error);
    rows->frozenCount.reset();
    table->reloadData();
    EXPECT_NO_THROW(land([&](platform::ManagedObjectContext& c) { c.deleteObject(job(c, "J1")); }));
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"J5", "J4", "J3", "J2"}));
}

}  // namespace
}  // namespace lumora::test
