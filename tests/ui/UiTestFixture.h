#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

// What screens and delegates reported, in order.
using CallLog = std::vector<std::string>;

// The calls logged so far; the log starts again empty.
inline CallLog takeLog(CallLog& log) {
    CallLog out;
    out.swap(log);
    return out;
}

// Where a view lies in the window it hangs from, as it is drawn: the origins
// of its frames added up, less the offset of each scroll view it lies in.
inline platform::Rect frameInWindow(const platform::View& view) {
    platform::Rect out = view.frame();
    for (const platform::View* v = view.superview(); v; v = v->superview()) {
        out.origin.x += v->frame().minX();
        out.origin.y += v->frame().minY();
        if (const auto* scroll = dynamic_cast<const platform::ScrollView*>(v)) {
            out.origin.x -= scroll->contentOffset().x;
            out.origin.y -= scroll->contentOffset().y;
        }
    }
    return out;
}

// A fresh application object (empty window, no alerts, state active) on a
// manual clock, for every test of the screen layer.
class UiTest : public ManualClockFixture {
protected:
    void SetUp() override {
        ManualClockFixture::SetUp();
        platform::Application::sharedApplication().reset();
    }
    void TearDown() override {
        platform::Application::sharedApplication().reset();
        ManualClockFixture::TearDown();
    }
    platform::Application& app() { return platform::Application::sharedApplication(); }
};

}  // namespace lumora::test
