// The screen catalogue: the one place a name becomes a screen, for the
// storyboards, the dashboard, the shell and the runner alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TableViewController.h"
#include "tests/widgets/WidgetsFixture.h"

namespace lumora::test {
namespace {

class ScreenCatalogueTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        token_ = platform::Log::addObserver([this](const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override {
        platform::Log::removeObserver(token_);
        WidgetsTest::TearDown();
    }
    // How many error lines of the application name `name`.
    int errorsNaming(const std::string& name) const {
        int count = 0;
        for (const auto& line : logged_) {
            if (line.find(" error [app] ") != std::string::npos && line.find(name) != std::string::npos)
                ++count;
        }
        return count;
    }

private:
    int token_ = 0;
    std::vector<std::string> logged_;
};

TEST_F(ScreenCatalogueTest, ANameNobodyRegisteredGivesNoScreenAndAnErrorInTheLog) {
    ScreenCatalogue catalogue;
    EXPECT_EQ(catalogue.make("SelectPrinterViewController"), nullptr);
    EXPECT_EQ(errorsNaming("SelectPrinterViewController"), 1);
    EXPECT_FALSE(catalogue.makeAs<platform::TableViewController>("SelectPrinterViewController"));
    EXPECT_EQ(errorsNaming("SelectPrinterViewController"), 2);
    // A name taken away again is no longer made.
    catalogue.add("Probe", [](const ScreenRequest&) { return std::make_shared<platform::ViewController>(); });
    EXPECT_TRUE(catalogue.make("Probe"));
    catalogue.replace("Probe", nullptr);
    EXPECT_EQ(catalogue.make("Probe"), nullptr);
    EXPECT_EQ(errorsNaming("Probe"), 1);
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
    }

    auto loaded = platform::Storyboard::loadText(R"({"initialScene": "a", "scenes": [
        {"identifier": "a", "class": "AboutViewController"},
        {"identifier": "b", "class": "UnwrittenSceneViewController"}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    EXPECT_EQ(loaded.storyboard->instantiateInitialViewController()->className(), "AboutViewController");
    EXPECT_EQ(loaded.storyboard->instantiateViewControllerWithIdentifier("b"), nullptr);
    EXPECT_EQ(errorsNaming("UnwrittenSceneViewController"), 1);
}

// The screen names the application asks the catalogue for, read from its
// sources: the first argument of every make/makeAs call (a literal, each
// branch of a choice, or a named constant), the storyboards' scene classes
// and the dashboard's content sources.
std::set<std::string> screenNamesTheApplicationUses() {
    const std::filesystem::path root = std::filesystem::path(LUMORA_SOURCE_RESOURCES).parent_path();
    // Each file's text with its name without extension (a class's header
    // is named for the class).
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* folder : {"App", "Sources", "Destinations", "Jobs", "Email"}) {
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            texts.emplace_back(entry.path().stem().string(), text.str());
        }
    }
    const std::regex literal(R"re("([^"\\]*)")re");
    const std::regex constantDefinition(R"re(\b(k\w+)\s*=\s*"([^"]*)")re");
    const std::regex constantUse(R"re((?:(\w+)::)?\b(k\w+)\b)re");
    const std::regex call(R"re(\.make(As<[\w:]+>)?\()re");
    // Constant name -> (file, value).
    std::multimap<std::string, std::pair<std::string, std::string>> constants;
    for (const auto& [file, text] : texts) {
        for (std::sregex_iterator it(text.begin(), text.end(), constantDefinition), end; it != end; ++it)
            constants.emplace((*it)[1].str(), std::make_pair(file, (*it)[2].str()));
    }
    std::set<std::string> names;
    for (const auto& [file, text] : texts) {
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            // The first argument: up to a comma or the closing bracket at its depth.
            std::size_t at = static_cast<std::size_t>(it->position() + it->length());
            std::string first;
            for (int depth = 0; at < text.size(); ++at) {
                const char c = text[at];
                if (depth == 0 && (c == ',' || c == ')')) break;
                depth += (c == '(' || c == '{') ? 1 : (c == ')' || c == '}') ? -1 : 0;
                first += c;
            }
            bool named = false;
            for (std::sregex_iterator l(first.begin(), first.end(), literal), none; l != none; ++l) {
                names.insert((*l)[1].str());
                named = true;
            }
            if (named) continue;
            for (std::sregex_iterator u(first.begin(), first.end(), constantUse), none; u != none; ++u) {
                // `Class::kName` is the one its class's header defines.
                const std::string owner = (*u)[1].str();
                auto [from, to] = constants.equal_range((*u)[2].str());
                for (; from != to; ++from) {
                    if (owner.empty() || from->second.first == owner) names.insert(from->second.second);
                }
            }
        }
    }
    static const std::set<std::string> platformScenes = {"ViewController", "TableViewController",
                                                         "NavigationController"};
    for (const auto& entry : std::filesystem::directory_iterator(root / "Resources" / "Storyboards")) {
        std::ifstream in(entry.path());
        const auto storyboard = nlohmann::json::parse(in);
        for (const auto& scene : storyboard.at("scenes")) {
            const auto name = scene.at("class").get<std::string>();
            if (platformScenes.count(name) == 0) names.insert(name);
        }
    }
    for (const auto& name : PluginFactory::screenNames()) names.insert(name);
    return names;
}

TEST_F(ScreenCatalogueTest, EveryScreenNameTheApplicationUsesIsRegistered) {
    registerApplicationScreens();
    const auto names = screenNamesTheApplicationUses();
    // Each way a name is written is read: a literal, a named constant, a
    // storyboard scene and a content source's detail pane.
    for (const char* seen :
         {"AboutViewController", "KVACPrintViewController", "ServiceSelectionTableViewController",
          "iTunesSharedPluginPreviewView", "WiFiPrinterDetailsViewController"}) {
        EXPECT_EQ(names.count(seen), 1u) << seen;
    }
    auto& catalogue = ScreenCatalogue::shared();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(catalogue.contains(name));
        EXPECT_TRUE(catalogue.make(name));
    }
    EXPECT_EQ(errorsNaming("no screen is registered"), 0);
}

}  // namespace
}  // namespace lumora::test
