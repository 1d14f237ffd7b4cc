#pragma once

#include <string>

#include "Platform/UI/Control.h"

namespace platform {

class ViewClassRegistry;

// A row of dots, one per page. A tap moves to the next page (value
// changed); with hidesForSinglePage it is not shown while there is at most
// one page.
class PageControl : public Control {
public:
    PageControl() = default;
    explicit PageControl(Rect frame) : Control(frame) {}
    std::string className() const override { return "PageControl"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    // Kept within 0 .. pages - 1.
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool on);
    // Shown: not hidden, and not a single page that hides itself.
    bool isHiddenForSinglePage() const { return hidesForSingle_ && pages_ <= 1; }

    bool handleTap() override;

protected:
    std::string describeContent() const override;

private:
    void updateHidden();

    int pages_ = 0;
    int current_ = 0;
    bool hidesForSingle_ = false;
    bool hiddenBySinglePage_ = false;
};

}  // namespace platform
