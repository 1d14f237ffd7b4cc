#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Widgets/FileCell.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SplitViewController.h"
#include "Simulator/BoxSimulator.h"
#include "Sources/CloudStorage/Box/BoxAuthenticationView.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/box/BoxShellFixture.h"
#include "tests/support/FindScreen.h"

namespace lumora::test {

using namespace lumora::sim;

struct BoxHandOff {
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::string source;
};

// The Box source opened from the dashboard over the shell, against the Box
// simulator with its sample tree. The sign-in page is answered on the
// simulator and its redirect handed to the holder, as the sheet's container
// does.
class BoxScreenTest : public BoxShellTest {
protected:
    static constexpr int kBoxIndex = 6;

    void SetUp() override {
        BoxShellTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handOffs_.push_back({items, source});
            });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        BoxShellTest::TearDown();
    }

    void launchOn(const std::string& profile = "phone480") {
        useProfile(profile);
        launch();
        holder().logoutFromBox();
    }
    // The run ends, so that the next launch starts afresh.
    void endShell() {
        waitFor([] { return platform::BoxClient::runningCount() == 0; });
        shell->applicationWillTerminate(app());
        app().reset();
        shell.reset();
    }
    void openSource() {
        ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(kBoxIndex)), platform::InputResult::Done);
        step(1);
        ASSERT_TRUE(screen());
    }
    // Launches, opens the source, signs in and waits for the root listing.
    void openSignedIn(const std::string& profile = "phone480") {
        launchOn(profile);
        openSource();
        signIn();
        ASSERT_TRUE(waitForListing());
    }
    // The source on the main navigation, or as the master of the tablet's
    // split view.
    std::shared_ptr<BoxPluginViewController> screen() const { return findScreen(shell->navControl()); }
    static std::shared_ptr<BoxPluginViewController> findScreen(
        const std::shared_ptr<platform::ViewController>& at) {
        return findScreenIn<BoxPluginViewController>(at);
    }
    static bool waitFor(const std::function<bool()>& done) { return runUntil(done); }
    bool waitForListing() {
        return waitFor([&] {
            auto s = screen();
            return s && !s->isListing();
        });
    }
    void waitForDownloads() {
        ASSERT_TRUE(waitFor([&] { return !screen()->currentDownloadingFile(); }));
        step(0.1);
    }
    void waitForThumbnails() {
        ASSERT_TRUE(waitFor([&] { return screen()->currentThumbDownloads().empty(); }));
        step(0.1);
    }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& item : screen()->itemsCollection()) names.push_back(item->name);
        return names;
    }
    std::size_t rowOf(const std::string& name) const {
        const auto& rows = screen()->itemsCollection();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->name == name) return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    void tapRow(const std::string& name) {
        auto s = screen();
        s->tableViewDidSelectRowAtIndexPath(*s->iTunesSharedTableView(), platform::IndexPath{0, rowOf(name)});
    }
    void openFolder(const std::string& name) {
        tapRow(name);
        ASSERT_TRUE(waitForListing());
    }
    std::shared_ptr<FileCellBox> cellOf(const std::string& name) const {
        return std::dynamic_pointer_cast<FileCellBox>(
            screen()->iTunesSharedTableView()->cellForRowAtIndexPath({0, rowOf(name)}));
    }
    // The preview (or the printer selection) goes; the list is on top.
    void backToList() {
        shell->navControl()->popToViewController(screen(), false);
        step(0.5);
    }
    bool shows(const std::string& text) { return app().describeScreen().find(text) != std::string::npos; }
    std::string contentPath(const std::string& path) const {
        return "/2.0/files/" + sim_.idOf(path) + "/content";
    }

    std::vector<BoxHandOff> handOffs_;
};

}  // namespace lumora::test
