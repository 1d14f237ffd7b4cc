/*
 * Gives a table screen its view and answers the table's questions from ready-made cells. loadView
 * settles on one table, from the interface file or built in code, and makes the screen its data
 * source and delegate. After that, prepareToAppear starts the first load, and the table calls back
 * into the data source members, which read the static sections. A subclass with rows of its own
 * overrides those members.
 */
#include "Platform/UI/TableViewController.h"

#include <stdexcept>

#include "Platform/Foundation/Log.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceLoader.h"

namespace platform {

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

TableViewController::TableViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)), style_(TableViewStyle::Plain) {}

void TableViewController::loadView() {
    std::shared_ptr<TableView> table;
    if (!interfaceName().empty()) {
        ViewController::loadView();
        table = std::dynamic_pointer_cast<TableView>(view());
        // An error already recorded by the interface loading is kept, since it tells more than the
        // wrong view type would.
        if (!table && !interfaceError()) {
            setInterfaceError(makeInterfaceError(InterfaceError::OutletType,
                                                 "the first view of a table screen's file is not a table"));
            Log::error(LogCategory::App,
                       "interface " + interfaceName() + " not loaded: " + describeError(*interfaceError()));
        }
    }
    if (!table) {
        const Rect screen = Application::sharedApplication().screenBounds();
        table = std::make_shared<TableView>(screen, style_);
        // The screen's code asks for a table: it keeps one, with the message.
        if (interfaceError())
            table->setTableHeaderView(
                InterfaceLoader::errorView(interfaceName(), Rect::make(0, 0, screen.width(), 120)));
        setView(table);
    }
    // The screen must already be owned by a shared_ptr here; shared_from_this throws
    // std::bad_weak_ptr otherwise.
    auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
}

std::shared_ptr<TableView> TableViewController::tableView() {
    auto table = std::dynamic_pointer_cast<TableView>(view());
    if (!table) throw std::logic_error("a table screen's view is not a table");
    return table;
}

void TableViewController::prepareToAppear() {
    auto table = tableView();
    // A table not loaded yet gets its rows and no deselection; only later appearances clear the
    // selection.
    if (!table->hasLoadedData()) {
        table->reloadData();
    } else if (clearsSelection_) {
        if (auto ip = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*ip, false);
    }
}

std::size_t TableViewController::numberOfSectionsInTableView(TableView&) {
    // Without static content there is one section of zero rows, so a subclass with a single
    // section need not override this.
    return static_.empty() ? 1 : static_.size();
}

std::size_t TableViewController::tableViewNumberOfRowsInSection(TableView&, std::size_t section) {
    return section < static_.size() ? static_[section].cells.size() : 0;
}

std::shared_ptr<TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(TableView&,
                                                                                   const IndexPath& ip) {
    if (ip.section < static_.size() && ip.row < static_[ip.section].cells.size())
        return static_[ip.section].cells[ip.row];
    // The data source must answer a cell, so a path outside the static sections gets a blank one
    // instead of null.
    return std::make_shared<TableViewCell>();
}

std::optional<std::string> TableViewController::tableViewTitleForHeaderInSection(TableView&,
                                                                                 std::size_t section) {
    return section < static_.size() ? static_[section].header : std::nullopt;
}

std::optional<std::string> TableViewController::tableViewTitleForFooterInSection(TableView&,
                                                                                 std::size_t section) {
    return section < static_.size() ? static_[section].footer : std::nullopt;
}

}  // namespace platform
