#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/Application.h"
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
