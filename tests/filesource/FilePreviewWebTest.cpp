// The preview of a file the browser shows: only the first finished load
// counts, a wide page is zoomed out where it is, to half size at most, a file that
// cannot be shown gives the empty state and still prints, a re-targeted Next
// waits for its list, and a shared page reaches nothing but itself.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPicture.h"
#include "tests/support/WebPreviewFixture.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {
namespace {

// Answers every path and remembers which were asked for.
class CountingServer {
public:
    // The catch-all pattern is registered before listening starts, so even the first request is
    // recorded. The handler captures this, so the object must stay put while the server runs.
    CountingServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Requests are handled on the server's own threads while the test thread reads the
                // list through paths(), so both sides take the mutex.
                std::lock_guard lk(mutex_);
                paths_.push_back(req.path);
            }
            res.set_content("<p>reached</p>", "text/html");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    // Stopping comes first: it ends the listening loop that the thread runs. Joining before that
    // would wait forever, and destroying a thread that is still joinable would terminate the
    // program.
    ~CountingServer() {
        server_.stop();
        thread_.join();
    }
    CountingServer(const CountingServer&) = delete;
    CountingServer& operator=(const CountingServer&) = delete;
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, so the caller can inspect it while further requests
    // arrive.
    std::vector<std::string> paths() {
        std::lock_guard lk(mutex_);
        return paths_;
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<std::string> paths_;
    int port_ = 0;
    std::thread thread_;
};

// Whether the picture holds a pixel close to the colour.
bool holdsColour(const platform::Image& image, int r, int g, int b) {
    const auto& px = image.rgba();
    // Steps through whole RGBA pixels; the bound i + 3 leaves out an incomplete last one, and an
    // empty picture gives false. Alpha is not compared.
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        // Each channel must differ by less than 30, which leaves room for blending and rounding.
        // Looking for 255, 0, 0, a pixel of 226, 29, 29 counts and one of 225, 0, 0 does not.
        // White does not pass for red, since its green and blue are 255 away.
        if (std::abs(px[i] - r) < 30 && std::abs(px[i + 1] - g) < 30 && std::abs(px[i + 2] - b) < 30)
            return true;
    }
    return false;
}

class FilePreviewWebTest : public WebPreviewFixture {
protected:
    void SetUp() override {
        WebPreviewFixture::SetUp();
        // Next opens the printer selection from the catalogue.
        registerApplicationScreens();
        // The watcher is set on the class, not on one preview, and captures this fixture. TearDown
        // therefore replaces it with an empty one, or a later hand-over would call into a
        // destroyed test.
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                // One entry per item, file name and source parted by a space, as in "gone.html
                // ITUNESSHARED".
                for (const auto& item : items) handedOn.push_back(item->fileName() + " " + source);
            });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        WebPreviewFixture::TearDown();
    }
    std::shared_ptr<iTunesSharedPluginPreviewView> show(const std::filesystem::path& file,
                                                        const std::string& name) {
        auto preview = std::make_shared<iTunesSharedPluginPreviewView>();
        preview->loadContentFileName(file, name);
        stack->nav->pushViewController(preview, false);
        return preview;
    }
    // Waits out the load the preview started.
    static bool settled(iTunesSharedPluginPreviewView& preview) {
        // Either outcome ends the wait, the page loaded or the empty state shown, so a true result
        // alone does not mean success: tests check isLoaded() afterwards.
        return settledLoad([&] { return preview.isLoaded() || !preview.emptyView()->isHidden(); },
                           *preview.webView());
    }

    std::vector<std::string> handedOn;
};

TEST_F(FilePreviewWebTest, AWidePageIsZoomedOutToHalfSizeAtMostAndANarrowOneIsNot) {
    for (const auto& c : pageWidthCases()) {
        SCOPED_TRACE(c.name);
        auto preview = show(write(c.name, "<html><body>" + c.body + "</body></html>"), c.name);
        ASSERT_TRUE(settled(*preview));
        EXPECT_TRUE(preview->isLoaded());
        EXPECT_TRUE(preview->emptyView()->isHidden());
        EXPECT_TRUE(preview->webView()->showsFileAlone());
        // Fitted where it is: no load follows.
        platform::RunLoop::main().runFor(platform::milliseconds(300));
        EXPECT_FALSE(preview->webView()->isLoading());
        EXPECT_EQ(preview->wideFits(), c.fits);
        EXPECT_EQ(preview->contentScaleFactor(), c.scale);
        expectShownAcross(c, *preview->webView());
        ASSERT_TRUE(preview->navigationItem().rightBarButtonItem);
        EXPECT_TRUE(preview->navigationItem().rightBarButtonItem->isEnabled());
        // Back to the root, so that the next case pushes its preview onto the same starting stack.
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

// The file is written and then removed, which gives a well-formed path with nothing behind it.
// Next must still be tappable although isLoaded() stays false.
TEST_F(FilePreviewWebTest, AFileTheViewCannotShowGivesTheEmptyStateAndStillPrints) {
    const auto gone = write("gone.html", "<p>soon removed</p>");
    std::filesystem::remove(gone);
    auto preview = show(gone, "gone.html");
    ASSERT_TRUE(settle([&] { return !preview->emptyView()->isHidden(); }));
    EXPECT_TRUE(preview->webView()->isHidden());
    EXPECT_FALSE(preview->isLoaded());
    ASSERT_TRUE(preview->navigationItem().rightBarButtonItem->tap());
    platform::RunLoop::main().runFor(platform::milliseconds(100));
    // Compares the whole list, so a second hand-over from the one tap would fail as well as none.
    EXPECT_EQ(handedOn, (std::vector<std::string>{"gone.html ITUNESSHARED"}));
}

TEST_F(FilePreviewWebTest, ARetargetedNextWaitsForItsListAndSendsItsAction) {
    platform::Application::sharedApplication().setDeviceProfile(
        *platform::DeviceState::profileNamed("tablet"));
    int listPrints = 0;
    auto preview = std::make_shared<iTunesSharedPluginPreviewView>();
    preview->loadContentFileName(write("page.html", "<p>page</p>"), "page.html");
    // Given before the push, so the button is already re-targeted when the load finishes. In the
    // width test, where no target is set, the finished load leaves Next enabled.
    preview->setNextTargetAndSelector([&] { ++listPrints; });
    stack->nav->pushViewController(preview, false);
    ASSERT_TRUE(settled(*preview));
    EXPECT_TRUE(preview->isLoaded());
    auto next = preview->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isEnabled()) << "a finished load does not enable the list's Next";
    EXPECT_FALSE(next->tap()) << "a disabled button does not act";
    EXPECT_EQ(listPrints, 0);
    // The test plays the list's part here by enabling the button itself; the same tap that was
    // refused above now runs the action once.
    next->setEnabled(true);
    ASSERT_TRUE(next->tap());
    EXPECT_EQ(listPrints, 1);
    EXPECT_TRUE(handedOn.empty()) << "the list prints, not the preview";
}

TEST_F(FilePreviewWebTest, ASharedPageReadsNothingButItselfAndRunsNoScript) {
    CountingServer server;
    // A red picture in the application's private Library.
    const auto secret = platform::FileManagerPaths::libraryDirectory() / "secret-picture.png";
    {
        // Starts as 6400 zero bytes, transparent black; the loop sets red and alpha to 255, giving
        // opaque pure red.
        std::vector<std::uint8_t> red(40 * 40 * 4, 0);
        for (std::size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255;
            red[i + 3] = 255;
        }
        const auto png = platform::pngRepresentation(platform::Image(40, 40, 1.0, std::move(red)));
        ASSERT_TRUE(png);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the picture is complete on disk before the page refers to it.
        std::ofstream(secret, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // Only the blue block belongs to the page itself. Everything else would leave a trace if it
    // worked: a fetched address appears in the server's paths, while the private picture or the
    // script's background would put red on the screen.
    const std::string page =
        "<html><head><meta name=viewport content='width=device-width'></head>"
        "<body style='margin:0;background:#fff'>"
        "<div style='width:80px;height:80px;background:#00f'></div>"
        "<img src='file://" +
        secret.string() +
        "' width=120 height=120>"
        "<img src='" +
        server.url("/tracker.png") +
        "' width=10 height=10>"
        "<iframe src='" +
        server.url("/frame") +
        "' width=50 height=50></iframe>"
        "<iframe src='file://" +
        secret.string() +
        "' width=50 height=50></iframe>"
        "<link rel=stylesheet href='" +
        server.url("/style.css") +
        "'>"
        "<script>document.body.style.background='#f00';fetch('" +
        server.url("/script") +
        "');</script>"
        "</body></html>";
    auto preview = show(write("shared.html", page), "shared.html");
    ASSERT_TRUE(settled(*preview));
    ASSERT_TRUE(preview->isLoaded());
    EXPECT_EQ(preview->wideFits(), 0);
    // Requests from frames or scripts may come after the load has finished, so the server gets
    // half a second before its list is expected to be empty.
    platform::RunLoop::main().runFor(platform::milliseconds(500));
    EXPECT_TRUE(server.paths().empty()) << "no request beyond the file itself";
    auto picture = currentPageImage(*preview->webView());
    ASSERT_TRUE(picture);
    // Guards the next check: a blank picture would hold no red either, so the blue block has to be
    // found first.
    EXPECT_TRUE(holdsColour(*picture, 0, 0, 255)) << "the file itself shows";
    EXPECT_FALSE(holdsColour(*picture, 255, 0, 0)) << "neither the private picture nor the script's colour";
    std::filesystem::remove(secret);
}

}  // namespace
}  // namespace lumora::test
