// The screen catalogue: the one place a name becomes a screen, for the
// storyboards, the dashboard, the shell and the runner alike.
#include <gtest/gtest.h>

#include "App/Kit/NotBuiltViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TableViewController.h"
#include "tests/widgets/WidgetsFixture.h"

namespace lumora::test {
namespace {

class ScreenCatalogueTest : public WidgetsTest {};

TEST_F(ScreenCatalogueTest, ANameNobodyRegisteredGivesTheNotBuiltScreenOfThatName) {
    ScreenCatalogue catalogue;
    auto screen = catalogue.make("SelectPrinterViewController");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "SelectPrinterViewController");
    EXPECT_TRUE(std::dynamic_pointer_cast<NotBuiltViewController>(screen));
    EXPECT_FALSE(catalogue.makeAs<platform::TableViewController>("SelectPrinterViewController"));
}

TEST_F(ScreenCatalogueTest, TheFirstRegistrationOfANameStays) {
    ScreenCatalogue catalogue;
    int made = 0;
    EXPECT_TRUE(catalogue.add("Probe", [&](const ScreenRequest& request) {
        ++made;
        return std::make_shared<platform::ViewController>(request.interface);
    }));
    EXPECT_FALSE(catalogue.add("Probe", [](const ScreenRequest&) { return nullptr; }));
    EXPECT_FALSE(catalogue.add("", [](const ScreenRequest&) { return nullptr; }));
    EXPECT_FALSE(catalogue.add("Empty", nullptr));

    auto screen = catalogue.make("Probe", {"SomeInterface"});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(screen->interfaceName(), "SomeInterface");
    EXPECT_EQ(catalogue.names(), std::vector<std::string>{"Probe"});
}

// Every screen the application registers is made under its own name, and
// the storyboards' scenes come from the catalogue too.
TEST_F(ScreenCatalogueTest, EveryRegisteredScreenIsMadeUnderItsNameAndStoryboardsAskTheCatalogue) {
    registerApplicationScreens();
    auto& catalogue = ScreenCatalogue::shared();
    for (const char* name :
         {"KVTermsOfUseViewController", "ServiceSelectionTableViewController",
          "RequestActivationViewController", "ActivateAppViewController",
          "VerifyHostnameEnterpriseViewController", "AboutViewController", "DashBoardViewController",
          "MoreViewController", "EmailPluginChooseProviderViewController",
          "EmailPluginConfigProviderViewController", "EmailPluginListProviderViewController",
          "EmailPluginInboxViewController"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(catalogue.contains(name));
        auto screen = catalogue.make(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), name);
        EXPECT_FALSE(std::dynamic_pointer_cast<NotBuiltViewController>(screen));
    }

    auto loaded = platform::Storyboard::loadText(R"({"initialScene": "a", "scenes": [
        {"identifier": "a", "class": "AboutViewController"},
        {"identifier": "b", "class": "UnwrittenSceneViewController"}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    EXPECT_EQ(loaded.storyboard->instantiateInitialViewController()->className(), "AboutViewController");
    auto later = loaded.storyboard->instantiateViewControllerWithIdentifier("b");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->className(), "UnwrittenSceneViewController");
    EXPECT_TRUE(std::dynamic_pointer_cast<NotBuiltViewController>(later));
}

}  // namespace
}  // namespace lumora::test
