#pragma once

#include <memory>
#include <string>

#include "Platform/UI/Control.h"

namespace platform {

class Label;

// The pull-to-refresh control of a table: a strip above the rows showing
// its title. A pull (on this headless screen: a tap on the strip) starts
// refreshing and reports a value change; the owner ends the refreshing when
// its reload is done. Pulling again while refreshing does nothing.
class RefreshControl : public Control {
public:
    static constexpr double kHeight = 32;

    RefreshControl();
    std::string className() const override { return "RefreshControl"; }

    const std::string& attributedTitle() const { return title_; }
    void setAttributedTitle(std::string title);
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }

    // The user's pull.
    bool pull();
    bool handleTap() override { return pull(); }
    void layoutSubviews() override;

protected:
    std::string defaultAccessibilityLabel() const override { return title_; }

private:
    std::string title_;
    bool refreshing_ = false;
    std::shared_ptr<Label> label_;
};

}  // namespace platform
