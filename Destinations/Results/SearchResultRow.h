#pragma once

#include <memory>

#include "Platform/UI/ResizableImage.h"

namespace platform {
class TableView;
}  // namespace platform

namespace lumora {

class SearchResultCell;
class Service;

// The seven row backgrounds a list of services loads once, when its view
// loads.
struct ResultRowBackgrounds {
    platform::ResizableImage normal;
    platform::ResizableImage selected;
    platform::ResizableImage premium;
    platform::ResizableImage enterprise;
    platform::ResizableImage pull;
    platform::ResizableImage pullSelected;
    platform::ResizableImage airprint;

    // The application's pictures ("list_bkg_NORMAL_", ...).
    static ResultRowBackgrounds load();
};

// Which list a row is in: premium services stand out only among the nearby
// and the keyword search's ones; a row of any list but the nearby one takes
// touches exclusively.
enum class ResultList { Nearby, Shortcuts, Search, Enterprise };

// What the row's display directory makes of it.
enum class ResultRowKind { Ordinary, Enterprise, Wifi };

// How a list of services fills a row for one service (the select-printer
// screen's nearby and shortcut lists, and the lists built like them).
//
// Threads: the main thread, over services of the main data context (the
// caller holds the lock under which saved data is merged, when it has one).
class SearchResultRow {
public:
    SearchResultRow() = delete;

    static constexpr double kRowHeight = 76;
    // The description's label grows with its text up to this height.
    static constexpr double kDescriptionMaxHeight = 30;

    // A reused row of the table, or a new one from the interface file (with
    // the disclosure indicator, and off the nearby list exclusive touch),
    // filled for the service; nothing when the interface file fails.
    static std::shared_ptr<SearchResultCell> cellForService(platform::TableView& table,
                                                            const std::shared_ptr<Service>& service,
                                                            ResultList list,
                                                            const ResultRowBackgrounds& backgrounds);

    // Fills the row: name, description (the Wi-Fi text for a local-network
    // printer), distance, status icon, and the backgrounds of its kind.
    static void fill(SearchResultCell& cell, const std::shared_ptr<Service>& service, ResultList list,
                     const ResultRowBackgrounds& backgrounds);

    static ResultRowKind kindOf(const std::shared_ptr<Service>& service);
    // Whether the row shows the service's distance: a finite GeoDistance
    // above 0, location use authorised, and not a Wi-Fi row.
    static bool showsDistance(const std::shared_ptr<Service>& service, ResultRowKind kind);
};

}  // namespace lumora
