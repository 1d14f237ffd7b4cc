#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The table's style, while its view is not made yet.
    void setTableStyle(TableViewStyle style) { style_ = style; }

    // Static content (a storyboard's static table scene): ready cells by
    // section. While it is set, the screen answers the table from it; a
    // subclass may still override any of the data source members.
    struct StaticSection {
        std::optional<std::string> header;
        std::optional<std::string> footer;
        std::vector<std::shared_ptr<TableViewCell>> cells;
    };
    void setStaticSections(std::vector<StaticSection> sections) { static_ = std::move(sections); }
    const std::vector<StaticSection>& staticSections() const { return static_; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelection_ = on; }

    std::size_t numberOfSectionsInTableView(TableView&) override;
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t section) override;
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(TableView&, std::size_t section) override;

protected:
    void loadView() override;
    void prepareToAppear() override;

private:
    TableViewStyle style_;
    bool clearsSelection_ = true;
    std::vector<StaticSection> static_;
};

}  // namespace platform
