#pragma once

#include <gtest/gtest.h>

#include "Platform/UI/Application.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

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
