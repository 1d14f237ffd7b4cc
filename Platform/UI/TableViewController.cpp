#include "Platform/UI/TableViewController.h"

#include <stdexcept>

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
        if (!table && !interfaceError())
            setInterfaceError(Error{"InterfaceLoader", static_cast<int>(InterfaceError::OutletType), "the first view of a table screen's file is not a table"});
    }
    if (!table) {
        table = std::make_shared<TableView>(Application::sharedApplication().screenBounds(), style_);
        setView(table);
    }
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
    if (!table->hasLoadedData()) {
        table->reloadData();
    } else if (clearsSelection_) {
        if (auto ip = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*ip, false);
    }
}

}  // namespace platform
