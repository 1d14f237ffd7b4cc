#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Simulator/WebTestSite.h"

namespace lumora::test {

using namespace lumora::sim;

// A suite whose tests share the test site on loopback, started once.
class WebSiteSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site() = std::make_unique<WebTestSite>();
        ASSERT_TRUE(site()->start());
    }
    static void TearDownTestSuite() { site().reset(); }
    static std::unique_ptr<WebTestSite>& site() {
        static std::unique_ptr<WebTestSite> shared;
        return shared;
    }
};

}  // namespace lumora::test
