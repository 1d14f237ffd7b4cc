#pragma once

#include <memory>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// A screen that is a table: its view is a TableView (made by default, or
// the first object of its interface file, which must be one) whose data
// source and delegate are the screen itself. The table loads its rows the
// first time the screen appears; with clearsSelectionOnViewWillAppear (the
// default) each appearance clears the selection.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
    explicit TableViewController(std::string interfaceName);
    std::string className() const override { return "TableViewController"; }

    std::shared_ptr<TableView> tableView();
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t) override { return 0; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return std::make_shared<TableViewCell>();
    }

protected:
    void loadView() override;
    void prepareToAppear() override;

private:
    TableViewStyle style_;
    bool clearsSelection_ = true;
};

}  // namespace platform
