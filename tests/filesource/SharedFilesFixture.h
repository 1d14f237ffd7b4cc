/*
 * Gives the shared-files tests a Documents folder they can fill, a launched app with the source
 * open, and ways to read the result. A test first writes files with share() or sharePdf(), then
 * calls openSource(), then finds the screens through list() and preview(), which hide the
 * difference between the phone's screen stack and the tablet's split view. Every hand-off to the
 * print entry lands in handOffs through a watcher set in SetUp. The files copied for printing are
 * checked on disk through jobFolders() and contentsOf().
 */
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Files/iTunesSharedPluginViewController.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

// One hand-off to the print entry, as the runner's watcher hears it.
struct HandOff {
    // Shared pointers, so the items stay readable after the screen that made them is gone.
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::string source;
};

// The shared-files source opened from the dashboard on a device profile,
// over a Documents folder the test fills.
class SharedFilesTest : public ShellTest {
protected:
    // The source's place in PluginFactory; openSource() taps the dashboard entry by the text found
    // there.
    static constexpr int kSharedFilesIndex = 3;

    // Documents is emptied and made again, while the print folder is only removed. A test that
    // wants the print folder to exist beforehand has to create it.
    void SetUp() override {
        ShellTest::SetUp();
        std::error_code ignored;
        // The error code keeps a removal that fails from throwing; the creation below takes none,
        // so a Documents folder that cannot be made stops the test.
        std::filesystem::remove_all(documents(), ignored);
        std::filesystem::create_directories(documents());
        std::filesystem::remove_all(JobFolders::printFolder(), ignored);
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handOffs.push_back({items, source});
            });
    }
    void TearDown() override {
        // The watcher holds this fixture's address, so it has to be cleared before the fixture is
        // destroyed.
        AppAdditions::setPrintEntryWatcher({});
        ShellTest::TearDown();
    }

    static std::filesystem::path documents() { return platform::FileManagerPaths::documentsDirectory(); }

    // A file in Documents with the given bytes.
    static std::filesystem::path share(const std::string& name, const std::string& bytes = "shared bytes") {
        const auto path = documents() / name;
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A PDF of `pages` pages, 200 x 300 points, in Documents.
    static std::filesystem::path sharePdf(const std::string& name, int pages = 2) {
        const auto path = documents() / name;
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 300);
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < pages; ++i) {
            cairo_set_source_rgb(cr, 0, 0, 0.6);
            cairo_rectangle(cr, 20, 20, 160, 60);
            cairo_fill(cr);
            // Ends the current page. Without it all the rectangles would be drawn onto one page,
            // whatever `pages` says.
            cairo_show_page(cr);
        }
        // The context holds a reference to the surface, so it goes first; dropping the surface's
        // last reference then finishes the PDF on disk.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return path;
    }

    // Launches on the profile past the terms and opens the source.
    void openSource(const std::string& profile) {
        // Stored before launch(), so that the terms are already accepted when the app starts.
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(profile);
        launch();
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // with a null list().
        ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(kSharedFilesIndex)),
                  platform::InputResult::Done);
        step(1);
        ASSERT_TRUE(list());
    }
    // The list: the top screen on phones, the master pane's root on tablets.
    std::shared_ptr<iTunesSharedPluginViewController> list() const {
        auto top = shell->navControl()->topViewController();
        if (auto split = std::dynamic_pointer_cast<PluginSplitViewController>(top)) {
            auto master =
                std::dynamic_pointer_cast<platform::NavigationController>(split->masterViewController());
            return master ? std::dynamic_pointer_cast<iTunesSharedPluginViewController>(
                                master->viewControllers().front())
                          : nullptr;
        }
        // Searches the whole stack rather than only its top, so the list is still found while
        // another screen is pushed above it. Null means the source is not open.
        for (const auto& screen : shell->navControl()->viewControllers())
            if (auto found = std::dynamic_pointer_cast<iTunesSharedPluginViewController>(screen))
                return found;
        return nullptr;
    }
    // The preview shown: pushed on phones, in the detail pane on tablets.
    std::shared_ptr<iTunesSharedPluginPreviewView> preview() const {
        auto top = shell->navControl()->topViewController();
        if (auto split = std::dynamic_pointer_cast<PluginSplitViewController>(top)) {
            auto detail =
                std::dynamic_pointer_cast<platform::NavigationController>(split->detailViewController());
            return detail
                       ? std::dynamic_pointer_cast<iTunesSharedPluginPreviewView>(detail->topViewController())
                       : nullptr;
        }
        // On phones only the top screen counts, so this is null while the list itself is on top.
        return std::dynamic_pointer_cast<iTunesSharedPluginPreviewView>(top);
    }
    // The job folders in Print now.
    static std::vector<std::filesystem::path> jobFolders() {
        std::vector<std::filesystem::path> out;
        std::error_code error;
        // With the error code, a missing print folder reads as an empty range, so "no jobs" and
        // "no folder yet" both give an empty result.
        for (const auto& entry : std::filesystem::directory_iterator(JobFolders::printFolder(), error))
            out.push_back(entry.path());
        return out;
    }
    static std::string contentsOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty string, not an error.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::vector<std::string> bannerTexts() {
        std::vector<std::string> texts;
        // Banners without a label are skipped, so the result can be shorter than the number of
        // banners.
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel()) texts.push_back(banner->notificationLabel()->text());
        return texts;
    }
    // Taps the row of that file.
    static void choose(const std::string& name) {
        ASSERT_EQ(platform::ScreenInput::tap(name), platform::InputResult::Done) << name;
    }

    // Grows by one entry for each hand-off and is never cleared, so the last entry is the newest.
    std::vector<HandOff> handOffs;
};

}  // namespace lumora::test
