// Which program a browser start runs: the one $LUMORA_CHROMIUM names, else
// Debian's browser itself rather than the launcher script the PATH finds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Web/BrowserProcess.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

TEST(BrowserProcessTest, TheBrowserItselfStartsUnlessAnotherProgramIsNamed) {
    const std::filesystem::path browser = platform::BrowserProcess::kDebianChromium;
    if (!std::filesystem::exists(browser)) GTEST_SKIP() << "no Debian chromium on this machine";
    TempDir dir;
    // A launcher first on the PATH, as Debian's is: it notes that it ran,
    // then starts the browser.
    const auto launcher = dir.path() / "chromium";
    const auto ran = dir.path() / "launcher-ran";
    std::ofstream(launcher) << "#!/bin/sh\n: > '" << ran.string() << "'\nexec " << browser.string()
                            << " \"$@\"\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const struct {
        const char* name;
        bool named;
        bool launcherRuns;
    } cases[] = {
        {"nothing named: the browser itself, though the PATH finds a launcher first", false, false},
        {"the launcher named", true, true},
    };
    auto& shared = platform::WebBrowser::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        environment.set("PATH", dir.path().string() + ":" + std::getenv("PATH"));
        environment.set("LUMORA_CHROMIUM",
                        c.named ? std::optional<std::string>(launcher.string()) : std::nullopt);
        std::filesystem::remove(ran);
        shared.shutDown();
        std::optional<platform::Error> error;
        auto conn = shared.connection(error);
        ASSERT_TRUE(conn) << (error ? error->description : "");
        // The browser answers: whatever ran before it has run.
        EXPECT_TRUE(conn->call("Browser.getVersion", platform::DevToolsConnection::Json::object()).ok());
        EXPECT_EQ(std::filesystem::exists(ran), c.launcherRuns);
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(conn->pid()) + "/exe"), browser);
        conn.reset();
        shared.shutDown();
    }
}

// A page's handler holds the connection for as long as it runs; when the
// browser ends, everything else may let the connection go meanwhile, and it
// then goes on the reader itself, which cannot wait for itself to end.
TEST(BrowserProcessTest, AConnectionWhoseLastOwnerIsAHandlerEndsWithoutItsReaderWaitingForItself) {
    std::optional<platform::Error> error;
    auto process = platform::BrowserProcess::start(error);
    ASSERT_TRUE(process) << (error ? error->description : std::string());
    auto conn = platform::DevToolsConnection::shared(std::move(*process));
    std::weak_ptr<platform::DevToolsConnection> weak = conn;
    std::promise<void> held;
    std::promise<void> droppedElsewhere;
    std::promise<bool> returned;
    auto dropped = droppedElsewhere.get_future().share();
    conn->send("Browser.getVersion", platform::DevToolsConnection::Json::object(), {},
               [weak, &held, dropped, &returned](const platform::DevToolsConnection::Reply&) {
                   {
                       auto live = weak.lock();
                       held.set_value();
                       dropped.wait();
                   }
                   returned.set_value(weak.expired());
               });
    ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    conn.reset();
    droppedElsewhere.set_value();
    auto done = returned.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(done.get());
}

}  // namespace
}  // namespace lumora::test
