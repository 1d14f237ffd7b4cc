/*
 * Drives the Dropbox session and its REST client against the simulator, from sign-in through
 * listings, downloads and thumbnails to sign-out. The session loads and saves its credential
 * through two callbacks that the fixture backs with a plain optional, so a test can read or clear
 * the record between steps. One recorder is the delegate of both session and client, which puts
 * their reports into a single ordered list of events. Client requests are answered while the run
 * loop turns, so a test waits for a number of events before it reads the recorder's other fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/dropbox/DropboxTestSupport.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

using platform::DropboxRestClient;
using platform::DropboxSession;

class DropboxClientTest : public DropboxSimulatorFixture {
protected:
    void SetUp() override {
        DropboxSimulatorFixture::SetUp();
        DropboxSession::CredentialStore store;
        // load hands out what stored_ holds at the time of the call, so a test that clears stored_
        // changes what the session finds next.
        store.load = [this] { return stored_; };
        store.store = [this](const std::optional<std::string>& value) {
            stored_ = value;
            ++stores_;
            return true;
        };
        session_ = std::make_shared<DropboxSession>(configuration(), store);
        session_->setDelegate(&recorder_);
    }
    void TearDown() override {
        // The client goes first, while the simulator it talks to and the recorder it reports to
        // are still there.
        client_.reset();
        DropboxSimulatorFixture::TearDown();
    }
    // The whole sign-in as the user allows it on the service's page.
    void signIn() {
        // A failed ASSERT in this helper returns from the helper alone; the calling test runs on
        // with its next line.
        const auto page = session_->beginSignIn();
        ASSERT_TRUE(page);
        const auto answer = sim_.answerSignIn(*page, true);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(session_->handleOpenURL(*answer));
        ASSERT_TRUE(session_->isLinked());
    }
    // Made on first use, so a test of the session alone has no client. Every later call returns
    // the same one, with the recorder already set as its delegate.
    DropboxRestClient& client() {
        if (!client_) {
            client_ = std::make_unique<DropboxRestClient>(session_);
            client_->setDelegate(&recorder_);
        }
        return *client_;
    }
    // The recorder's list grows over the whole test, so n is a running total: 1 for the first
    // request, 2 for the second, not 1 again.
    bool waitForEvents(std::size_t n) {
        return runUntil([&] { return recorder_.events.size() >= n; });
    }

    // Declared ahead of session_ and so destroyed after the fixture's hold on the session, whose
    // store callbacks read and write it.
    std::optional<std::string> stored_;
    int stores_ = 0;
    std::shared_ptr<DropboxSession> session_;
    std::unique_ptr<DropboxRestClient> client_;
    DropboxRecorder recorder_;
    TempDir dir_;
};

// Only the answer to the open attempt, with its state and a code, links.
TEST_F(DropboxClientTest, SignInLinksOnlyTheAnswerToItsOwnAttempt) {
    // tamper edits the redirect link before the session sees it, and linked is the state expected
    // afterwards.
    struct Case {
        const char* name;
        bool allow;
        std::function<std::string(const std::string&)> tamper;
        bool beginAttempt;
        bool linked;
    };
    // Replaces everything from "state=" to the end: a link ending in "code=c&state=s" then ends in
    // "code=c&state=guessed", so the code is still there and the state alone is wrong.
    auto replaceState = [](const std::string& link) {
        const auto at = link.find("state=");
        return link.substr(0, at) + "state=guessed";
    };
    // The last case keeps a good code and state and adds an error: the error must win over the
    // code.
    const std::vector<Case> cases = {
        {"allowed", true, [](const std::string& l) { return l; }, true, true},
        {"denied", false, [](const std::string& l) { return l; }, true, false},
        {"wrong state", true, replaceState, true, false},
        {"no state", true, [](const std::string& l) { return l.substr(0, l.find("&state=")); }, true, false},
        {"error beside a code", true, [](const std::string& l) { return l + "&error=access_denied"; }, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record of the case before, so a link found below can come from this case's
        // answer alone.
        stored_.reset();
        const auto page = session_->beginSignIn();
        ASSERT_TRUE(page);
        // S256 means that the page carries a SHA-256 challenge, not the verifier that the code
        // exchange has to present later.
        EXPECT_NE(page->find("code_challenge_method=S256"), std::string::npos);
        const auto answer = sim_.answerSignIn(*page, c.allow);
        ASSERT_TRUE(answer);
        // True says that the link was the session's to handle, not that it linked; the refused
        // answers expect true as well.
        EXPECT_TRUE(session_->handleOpenURL(c.tamper(*answer)));
        EXPECT_EQ(session_->isLinked(), c.linked);
        // The attempt is used up: the same answer again links nothing.
        stored_.reset();
        EXPECT_TRUE(session_->handleOpenURL(*answer));
        EXPECT_FALSE(session_->isLinked());
    }
    // A link of another scheme is not the session's.
    EXPECT_FALSE(session_->handleOpenURL("lumora://activate?code=1"));
    // Path and parameters look like a real answer, but the scheme carries another app key, so the
    // session must leave the link to others.
    EXPECT_FALSE(session_->handleOpenURL("db-otherkey0000001://2/token?code=1&state=2"));
}

TEST_F(DropboxClientTest, EachAttemptHasItsOwnStateAndChallenge) {
    // The second call replaces the first attempt, so there is one open attempt at a time.
    const auto first = session_->beginSignIn();
    const auto second = session_->beginSignIn();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // The first page's answer no longer belongs to an open attempt.
    const auto answer = sim_.answerSignIn(*first, true);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(session_->handleOpenURL(*answer));
    EXPECT_FALSE(session_->isLinked());
    // With no live token on the simulator, the stale answer's code was not turned into a token
    // that nobody holds.
    EXPECT_EQ(sim_.liveTokenCount(), 0);
}

TEST_F(DropboxClientTest, SignOutRevokesFirstAndAFailedRevokeStillSignsOut) {
    // 0 stands for no scripted fault, so the revoke succeeds; 500 makes the service refuse it.
    for (const int revokeStatus : {0, 500}) {
        SCOPED_TRACE(revokeStatus);
        signIn();
        const std::string record = *stored_;
        EXPECT_EQ(sim_.liveTokenCount(), 1);
        // Drops the sign-in's requests and those of the round before, so the log below belongs to
        // this sign-out.
        sim_.clearLog();
        if (revokeStatus) sim_.scriptFault("/2/auth/token/revoke", {.status = revokeStatus});
        session_->unlinkAll();
        EXPECT_FALSE(session_->isLinked());
        EXPECT_FALSE(stored_);
        const auto revokes = sim_.requestsTo("/2/auth/token/revoke");
        ASSERT_EQ(revokes.size(), 1u);
        // The revoke has to carry the token it revokes, so it must be sent before the session
        // forgets the record.
        EXPECT_TRUE(revokes[0].authorized);
        // After a refused revoke the token lives on at the service although the session has signed
        // out: 1 live token for 500, 0 otherwise.
        EXPECT_EQ(sim_.liveTokenCount(), revokeStatus ? 1 : 0);
        // Removes the token a refused revoke left, so that it cannot add to another round's count.
        sim_.revokeAllTokens();
    }
}

TEST_F(DropboxClientTest, AListingReadsEveryPageInOrder) {
    signIn();
    sim_.setPageSize(2);
    client().loadMetadata("/");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(recorder_.events, std::vector<std::string>{"metadata"});
    std::vector<std::string> names;
    for (const auto& item : recorder_.folder->contents) names.push_back(item->filename);
    // The order is the service's own across the pages: the folders stay between and behind the
    // files as they were sent.
    EXPECT_EQ(names, (std::vector<std::string>{"Welcome.pdf", "Notes.txt", "Photos", "Photos Old",
                                               "Documents", "Empty"}));
    EXPECT_EQ(sim_.requestsTo("/2/files/list_folder").size(), 1u);
    // Six entries at two to a page make three pages: one list_folder and two continue requests.
    EXPECT_EQ(sim_.requestsTo("/2/files/list_folder/continue").size(), 2u);
    EXPECT_EQ(recorder_.folder->path, "/");
    const auto& notes = *recorder_.folder->contents[1];
    EXPECT_EQ(notes.path, "/Notes.txt");
    EXPECT_EQ(notes.totalBytes, 17);
    EXPECT_EQ(notes.humanReadableSize, "17 bytes");
    EXPECT_FALSE(notes.isDirectory);
    EXPECT_FALSE(notes.thumbnailExists);
    EXPECT_TRUE(recorder_.folder->contents[2]->isDirectory);
}

TEST_F(DropboxClientTest, ListingFailuresAndRefusedCredentials) {
    signIn();
    client().loadMetadata("/No Such Folder");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(recorder_.events.back(), "metadata failed");
    // The service answers a path it cannot find with HTTP 409, and that status reaches the
    // delegate as the error code.
    EXPECT_EQ(recorder_.error->code, 409);
    // A page after the first that fails fails the whole listing.
    sim_.setPageSize(2);
    // Two entries to a page make the root need a continue request, so the first page succeeds and
    // the fault hits the second. The entries already read must not be reported as a listing.
    sim_.scriptFault("/2/files/list_folder/continue", {.status = 500});
    client().loadMetadata("/");
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(recorder_.events.back(), "metadata failed");
    // The service no longer knows the token: only the session reports.
    sim_.revokeAllTokens();
    client().loadMetadata("/");
    ASSERT_TRUE(waitForEvents(3));
    // This is the third event itself, so no "metadata failed" came ahead of it for the same
    // request.
    EXPECT_EQ(recorder_.events.back(), "authorization failure");
    EXPECT_EQ(recorder_.userId, "dbid:simulated-user");
}

TEST_F(DropboxClientTest, ADownloadStreamsWholeToItsFile) {
    // 3 * 1024 * 1024 + 17 is 3145745 bytes, an odd size, so a transfer in even blocks ends with a
    // partial one that must be written too.
    sim_.addLargeFile("/Big/Film Notes.pdf", 3 * 1024 * 1024 + 17);
    sim_.addFile("/Fotos/Ça va.pdf", "accented");
    signIn();
    const auto dest = dir_.path() / "Film Notes.pdf";
    client().loadFile("/Big/Film Notes.pdf", dest.string());
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(recorder_.events.back(), "file");
    EXPECT_EQ(recorder_.destPath, dest.string());
    EXPECT_EQ(std::filesystem::file_size(dest), 3u * 1024 * 1024 + 17);
    EXPECT_EQ(recorder_.item->totalBytes, 3 * 1024 * 1024 + 17);
    ASSERT_FALSE(recorder_.progress.empty());
    EXPECT_DOUBLE_EQ(recorder_.progress.back(), 1.0);
    // Progress may repeat a value but must not fall back.
    EXPECT_TRUE(std::is_sorted(recorder_.progress.begin(), recorder_.progress.end()));
    // A name beyond ASCII travels escaped in the header and arrives.
    const auto accented = dir_.path() / "a.pdf";
    client().loadFile("/Fotos/Ça va.pdf", accented.string());
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(recorder_.events.back(), "file");
    EXPECT_EQ(readFile(accented), "accented");
}

TEST_F(DropboxClientTest, AFailedDownloadLeavesNoFile) {
    sim_.addLargeFile("/Big/Film.pdf", 1024 * 1024);
    signIn();
    struct Case {
        const char* name;
        DropboxSimulator::Fault fault;
        const char* path;
    };
    // The cut comes after 307200 of 1048576 bytes, when part of the body has been sent. The
    // missing file needs no scripted fault, which its times of 0 tells the loop: its path alone
    // makes the request fail.
    const std::vector<Case> cases = {
        {"cut mid-body", {.dropAfterBytes = 300 * 1024}, "/Big/Film.pdf"},
        {"server error", {.status = 500}, "/Big/Film.pdf"},
        {"missing", {.times = 0}, "/Big/None.pdf"},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault.times > 0) sim_.scriptFault("/2/files/download", c.fault);
        // n is read here before the wait below raises it: the files are film0.pdf, film1.pdf and
        // film2.pdf while the waits are for 1, 2 and 3 events.
        const auto dest = dir_.path() / ("film" + std::to_string(n) + ".pdf");
        client().loadFile(c.path, dest.string());
        ASSERT_TRUE(waitForEvents(++n));
        EXPECT_EQ(recorder_.events.back(), "file failed");
        EXPECT_FALSE(std::filesystem::exists(dest));
        // Checking the whole directory also catches a partial file left under some other name.
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    }
}

TEST_F(DropboxClientTest, ACancelledDownloadReportsNothingAndLeavesNoFile) {
    sim_.addLargeFile("/Big/Film.pdf", 1024 * 1024);
    signIn();
    sim_.scriptFault("/2/files/download", {.stall = true});
    const auto dest = dir_.path() / "film.pdf";
    client().loadFile("/Big/Film.pdf", dest.string());
    // Waits until the simulator has the request, so the cancel meets a download under way and not
    // one still to be sent.
    ASSERT_TRUE(sim_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(30)));
    client().cancelFileLoad("/Big/Film.pdf");
    ASSERT_TRUE(runUntil([&] { return client().runningCount() == 0; }));
    // The held answer is let go after the cancel, and the loop then turns for a second, so that a
    // late report or a late write would have time to show.
    sim_.releaseStalls();
    platform::RunLoop::main().runFor(platform::seconds(1));
    EXPECT_TRUE(recorder_.events.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    // Another path's cancel, or none, leaves a load alone.
    client().loadFile("/Big/Film.pdf", dest.string());
    client().cancelFileLoad("/Other.pdf");
    // An empty path must not be taken to mean every load.
    client().cancelFileLoad("");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(recorder_.events.back(), "file");
}

TEST_F(DropboxClientTest, ThumbnailsOfPicturesOnly) {
    signIn();
    const auto dest = dir_.path() / "Beach.png";
    // The sample file is Photos/Beach.png. Dropbox paths ignore case, so this spelling must find
    // it.
    client().loadThumbnail("/photos/BEACH.png", "iphone_bestfit", dest.string());
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(recorder_.events.back(), "thumbnail");
    EXPECT_EQ(readFile(dest), DropboxSimulator::samplePicture());
    const auto arg = sim_.requestsTo("/2/files/get_thumbnail").at(0).apiArg;
    // The size name "iphone_bestfit" goes to the service as w640h480.
    EXPECT_NE(arg.find("\"size\":\"w640h480\""), std::string::npos);
    client().loadThumbnail("/Welcome.pdf", "iphone_bestfit", (dir_.path() / "w.png").string());
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(recorder_.events.back(), "thumbnail failed");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "w.png"));
}

TEST_F(DropboxClientTest, NoTokenReachesTheRequestLogOrTheBrowser) {
    signIn();
    const auto token = nlohmann::json::parse(*stored_)["access_token"].get<std::string>();
    client().loadMetadata("/");
    ASSERT_TRUE(waitForEvents(1));
    // The log was not cleared after signing in, so the requests of the sign-in are searched along
    // with the listing.
    for (const auto& r : sim_.requests()) {
        EXPECT_EQ(r.body.find(token), std::string::npos) << r.path;
        EXPECT_EQ(r.apiArg.find(token), std::string::npos) << r.path;
    }
}

}  // namespace
}  // namespace lumora::test
