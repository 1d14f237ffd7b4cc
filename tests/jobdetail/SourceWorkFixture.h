// A job's details opened by their notification over a content source whose
// work is under way: the job details' fixture with the sources' peers on
// loopback (the Dropbox and Box simulators, the web test site, a private
// Dovecot for the mail source) and an empty photo library. What reaches the
// print entry, the log's lines and the job folders are there to judge.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Inbox/InboxScreens.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Pasteboard.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/BoxSimulator.h"
#include "Simulator/DropboxSimulator.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/box/BoxShellFixture.h"
#include "tests/dropbox/DropboxScreenFixture.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/mailinbox/InboxFixture.h"
#include "tests/support/FindScreen.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {

class SourceWorkTest : public JobDetailTest {
protected:
    static constexpr int kDropboxIndex = 5;
    static constexpr int kBoxIndex = 6;

    void SetUp() override {
        JobDetailTest::SetUp();
        if (HasFatalFailure()) return;
        std::error_code ignored;
        std::filesystem::remove_all(platform::AssetsLibrary::photosFolder(), ignored);
        platform::UserDefaults::standardUserDefaults().setBool("zoomTip", true);
        platform::Pasteboard::generalPasteboard().clear();
        startDropboxForTheShell(dropbox_);
        startBoxForTheShell(box_);
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>&, const std::string& source) {
                handedFrom_.push_back(source);
            });
        logObserver_ = platform::Log::addObserver([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        platform::Log::removeObserver(logObserver_);
        dropbox_.releaseStalls();
        if (shell && shell->dropboxManager()) {
            until([&] { return shell->dropboxManager()->restClient().runningCount() == 0; });
        }
        endBoxClients(box_);
        BackgroundAction::waitForWorkInFlight(platform::seconds(120));
        mailbox_.reset();
        JobDetailTest::TearDown();
        stopDropboxForTheShell(dropbox_);
        stopBoxForTheShell(box_);
        site_.reset();
        platform::Pasteboard::generalPasteboard().clear();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("zoomTip");
    }

    // The job's notification tapped: its details open, at once, within the
    // turn of the main loop the case is in.
    void notify(const std::string& jobId) {
        storeJobAs({.jobId = jobId});
        ASSERT_TRUE(shell->showJobDetailsWithJobId(jobId));
    }
    std::string mainTop() const { return shell->navControl()->topViewController()->className(); }
    std::vector<std::string> mainStack() const {
        std::vector<std::string> names;
        for (const auto& screen : shell->navControl()->viewControllers())
            names.push_back(screen->className());
        return names;
    }
    // The job folders in Print, by name.
    static std::set<std::string> jobFolders() {
        std::set<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(JobFolders::printFolder(), error), end;
             !error && it != end; it.increment(error))
            names.insert(it->path().filename().string());
        return names;
    }
    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex_);
        return logLines_;
    }
    bool logged(const std::string& words) {
        for (const auto& line : logLines())
            if (line.find(words) != std::string::npos) return true;
        return false;
    }

    // Adds a picture of one colour to the camera roll.
    void addPhoto(const std::string& name = "photo.png") {
        const auto path = files_.path() / name;
        std::vector<std::uint8_t> rgba(40 * 30 * 4, 200);
        const auto bytes = platform::pngRepresentation(platform::Image(40, 30, 1.0, std::move(rgba)));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        auto [url, refusal] = platform::AssetsLibrary::addPhotoFile(path, "");
        ASSERT_TRUE(url) << refusal;
        step(0.1);
    }
    // The photo source's camera roll with its first `count` photos chosen:
    // the grid, pushed on a phone, in the detail pane on a tablet.
    std::shared_ptr<PhotoSourceScreen> photosChosen(const std::string& profile, int count) {
        for (int n = 0; n < count; ++n) addPhoto("photo" + std::to_string(n) + ".png");
        launchOn(profile);
        EXPECT_EQ(platform::ScreenInput::tap("Pictures"), platform::InputResult::Done);
        step(1);
        EXPECT_EQ(platform::ScreenInput::tap("Camera Roll"), platform::InputResult::Done);
        step(1);
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(platform::ScreenInput::tap("Photo " + std::to_string(n)), platform::InputResult::Done);
        return findScreen<ChoosePicturePluginDetailsViewController>();
    }

    // The Dropbox source signed in through the service's page, its root
    // listed.
    std::shared_ptr<DropboxPluginViewController> dropboxSignedIn(const std::string& profile) {
        launchOn(profile);
        EXPECT_EQ(platform::ScreenInput::tap(PluginFactory::text(kDropboxIndex)),
                  platform::InputResult::Done);
        step(1);
        auto source = findScreen<DropboxPluginViewController>();
        if (!source) return nullptr;
        source->loginPressed();
        const auto& opened = app().openedUrls();
        if (opened.empty()) return nullptr;
        const auto answer = dropbox_.answerSignIn(opened.back(), true);
        if (!answer) return nullptr;
        app().handleOpenURL(*answer);
        app().setApplicationState(platform::ApplicationState::Background);
        app().setApplicationState(platform::ApplicationState::Active);
        if (!until([&] { return !source->loadingView()->loading() && !source->filesArray().empty(); }))
            return nullptr;
        step(0.5);
        return source;
    }
    // The Box source signed in through the service's page, its root listed.
    std::shared_ptr<BoxPluginViewController> boxSignedIn(const std::string& profile) {
        launchOn(profile);
        BoxManager::sharedManager().logoutFromBox();
        EXPECT_EQ(platform::ScreenInput::tap(PluginFactory::text(kBoxIndex)), platform::InputResult::Done);
        step(1);
        auto source = findScreen<BoxPluginViewController>();
        if (!source) return nullptr;
        auto& holder = BoxManager::sharedManager();
        const auto answer = box_.answerSignIn(holder.session().authorizeURL(), true);
        if (!answer) return nullptr;
        holder.completeSignIn(*answer);
        if (!until([&] { return !source->isListing() && !source->itemsCollection().empty(); }))
            return nullptr;
        step(0.5);
        return source;
    }

    // The web source with a page of the test site loaded.
    std::shared_ptr<WebPluginViewController> webPageLoaded(const std::string& profile) {
        site_ = std::make_unique<sim::WebTestSite>();
        if (!site_->start()) return nullptr;
        launchOn(profile);
        EXPECT_EQ(platform::ScreenInput::tap("Web"), platform::InputResult::Done);
        step(1);
        auto source = findScreen<WebPluginViewController>();
        if (!source) return nullptr;
        EXPECT_EQ(platform::ScreenInput::tap(platform::localizedString("URL Address")),
                  platform::InputResult::Done);
        EXPECT_EQ(platform::ScreenInput::typeText(site_->url("/rows?n=5&h=100")),
                  platform::InputResult::Done);
        EXPECT_EQ(platform::ScreenInput::pressReturn(), platform::InputResult::Done);
        if (!pumpUntil([&] { return source->printButton()->isEnabled(); }, std::chrono::seconds(60)))
            return nullptr;
        return source;
    }
    // The clipboard source with a copied page shown.
    std::shared_ptr<ClipboardPluginViewController> pageCopied(const std::string& profile) {
        // "<h1>Copied page</h1>" as the page's bytes.
        const std::string archive =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>WebMainResource</key><dict><key>WebResourceData</key>"
            "<data>PGgxPkNvcGllZCBwYWdlPC9oMT4=</data>"
            "<key>WebResourceMIMEType</key><string>text/html</string>"
            "<key>WebResourceTextEncodingName</key><string>UTF-8</string>"
            "<key>WebResourceURL</key><string>http://example.invalid/</string></dict></dict></plist>";
        platform::Pasteboard::generalPasteboard().addItem(platform::kPasteboardTypeWebArchive,
                                                          platform::Data(archive.begin(), archive.end()));
        launchOn(profile);
        EXPECT_EQ(platform::ScreenInput::tap("Clipboard"), platform::InputResult::Done);
        step(0.5);
        auto source = findScreen<ClipboardPluginViewController>();
        if (!source || !source->needsRendering()) return nullptr;
        if (!pumpUntil([&] { return source->webView()->scrollView()->contentSize().height > 0; },
                       std::chrono::seconds(60)))
            return nullptr;
        return source;
    }

    // A message with an HTML body and a PDF part.
    static constexpr const char* kMessageWithAPart =
        "From: Desk <d@example.org>\r\nTo: ann@example.org\r\nSubject: With a part\r\n"
        "Date: Mon, 7 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n<p>See the part.</p>\r\n--XYZ\r\n"
        "Content-Type: application/pdf; name=\"Report.pdf\"\r\n"
        "Content-Disposition: attachment; filename=\"Report.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJSVFT0YK\r\n--XYZ--\r\n";

    // The inbox of `account` on the profile, its list fetched. On a tablet
    // it stands in the split view the dashboard opens for the mail source.
    std::shared_ptr<EmailPluginInboxViewController> mailInboxOpen(const std::string& profile,
                                                                  std::shared_ptr<EmailAccount> account) {
        launchOn(profile);
        auto inbox = makeEmailInbox(std::move(account), dashboard());
        if (!inbox) return nullptr;
        showInboxAsTheSourceDoes(*shell->navControl(), inbox);
        const auto wait = std::chrono::seconds(60);
        if (!BackgroundAction::waitForWorkInFlight(wait) ||
            !pumpUntil([&] { return !inbox->loading(); }, wait))
            return nullptr;
        return inbox;
    }

    // The parts screen of `message` (kMessageWithAPart), on a private
    // Dovecot reached over IMAP.
    std::shared_ptr<EmailPluginMessagePartsViewController> mailPartsOpen(
        const std::string& profile, const std::string& message = kMessageWithAPart) {
        if (!PrivateMailbox::available()) return nullptr;
        mailbox_.emplace();
        mailbox_->start({{"001.eml", message}});
        auto inbox = mailInboxOpen(profile, PrivateMailbox::account({}));
        if (!inbox) return nullptr;
        const auto wait = std::chrono::seconds(60);
        auto& table = *inbox->emailListTableView();
        inbox->tableViewDidSelectRowAtIndexPath(table, platform::IndexPath::forRow(0, 0));
        std::shared_ptr<EmailPluginMessagePartsViewController> parts;
        if (!pumpUntil(
                [&] { return (parts = findScreen<EmailPluginMessagePartsViewController>()) != nullptr; },
                wait))
            return nullptr;
        step(0.6);
        return parts;
    }

    // The screen of that class on the main stack, or in a pane of the
    // split view on top of it.
    template <class Screen>
    std::shared_ptr<Screen> findScreen() const {
        return findScreenIn<Screen>(shell->navControl());
    }

    sim::DropboxSimulator dropbox_;
    sim::BoxSimulator box_;
    std::unique_ptr<sim::WebTestSite> site_;
    std::optional<PrivateMailbox> mailbox_;
    // The sources that reached the printer selection (or the shortcut's
    // details), in order.
    std::vector<std::string> handedFrom_;

private:
    int logObserver_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

}  // namespace lumora::test
