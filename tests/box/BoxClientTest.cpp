/*
 * Runs the Box client and its session against a simulated Box service, through sign-in, token
 * renewal and revocation, paged listings, downloads and thumbnails. A request's callbacks fill a
 * shared outcome on the client's thread, while the test waits in runUntil for that outcome to
 * finish, or for a session notice to be counted, before it checks anything. The session is one
 * shared object, so tokens and expiry times carry over from step to step and the order of steps
 * matters. Simulator faults are scripted before the request they are meant to hit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "tests/box/BoxTestSupport.h"
#include "tests/support/TempDir.h"

namespace lumora::test {
namespace {

using platform::BoxClient;
using platform::BoxItemKind;
using platform::BoxItemPtr;
using platform::BoxSession;

// Sent as one comma-separated list; the listing test looks for this exact text in the query of the
// first page request.
constexpr const char* kBoxListingFields =
    "type,id,sequence_id,etag,name,created_at,modified_at,description,size,path_collection,shared_link,"
    "folder_upload_email,parent,item_status,item_collection";

std::string boxReadAll(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, so pictures can be compared too. A file that cannot
    // be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What one request reported, written on the client's thread.
struct BoxOutcome {
    // Guards the fields below while callbacks write them and the test thread polls finished().
    std::mutex mutex;
    // Set last, after a callback has stored its results, so a test that sees it true can go on to
    // read them.
    bool done = false;
    bool succeeded = false;
    std::vector<BoxItemPtr> items;
    std::string fileId;
    // Starts at -1 so that a reported total of 0, as for an empty file, differs from no report at
    // all.
    std::int64_t total = -1;
    std::optional<platform::Error> error;
    // Pairs of total and received bytes, in the order the client reported them.
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;

    void succeed() {
        std::lock_guard lock(mutex);
        done = succeeded = true;
    }
    void fail(const platform::Error& e) {
        std::lock_guard lock(mutex);
        error = e;
        done = true;
    }
    bool finished() {
        std::lock_guard lock(mutex);
        return done;
    }
};

class BoxClientTest : public BoxSimulatorFixture {
protected:
    BoxSession& session() { return BoxSession::shared(); }

    // Lists a folder and waits for the end of the request. The callbacks hold the outcome by
    // shared pointer, so it outlives this call even if the wait gives up first. The wait is
    // checked with EXPECT because ASSERT needs a function returning void.
    std::shared_ptr<BoxOutcome> list(const std::string& folderId) {
        auto out = std::make_shared<BoxOutcome>();
        client_.folderItems(
            folderId, kBoxListingFields,
            [out](std::vector<BoxItemPtr> items) {
                {
                    // The inner block releases the mutex before succeed() locks it again;
                    // std::mutex is not recursive, so holding it across that call would hang the
                    // client's thread.
                    std::lock_guard lock(out->mutex);
                    out->items = std::move(items);
                }
                out->succeed();
            },
            [out](const platform::Error& e) { out->fail(e); });
        EXPECT_TRUE(runUntil([out] { return out->finished(); }));
        return out;
    }
    // Starts a download and by default waits for its end. The expected size is what a listing
    // gave, and without one no size is demanded. With wait false the call returns while the
    // transfer runs, and request_ is the handle to cancel it.
    std::shared_ptr<BoxOutcome> download(const std::string& fileId, const std::filesystem::path& dest,
                                         std::optional<std::int64_t> expected = std::nullopt,
                                         bool wait = true) {
        auto out = std::make_shared<BoxOutcome>();
        request_ = client_.downloadFile(
            fileId, dest, expected,
            [out](const std::string& id, std::int64_t total) {
                {
                    std::lock_guard lock(out->mutex);
                    out->fileId = id;
                    out->total = total;
                }
                out->succeed();
            },
            [out](const platform::Error& e) { out->fail(e); },
            [out](std::int64_t total, std::int64_t received) {
                std::lock_guard lock(out->mutex);
                out->progress.emplace_back(total, received);
            });
        if (wait) {
            EXPECT_TRUE(runUntil([out] { return out->finished(); }));
        }
        return out;
    }
    // Lists whatever lies directly in the folder, under any name, so a partial file left under a
    // temporary name there would show as well.
    std::vector<std::string> filesIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    }

    BoxClient client_{BoxSession::shared()};
    platform::BoxRequestPtr request_;
    TempDir dir_;
};

// Only the redirect answering the open attempt, with its state and a code
// and no error, signs in; each attempt is used up by its first answer.
TEST_F(BoxClientTest, SignInGrantsOnlyTheAnswerToItsOwnAttempt) {
    // One altered sign-in answer: whether the user allows access, how the redirect is changed
    // before the session sees it, and whether the session may end up signed in.
    struct Case {
        const char* name;
        bool allow;
        std::function<std::string(const std::string&)> tamper;
        bool authenticated;
    };
    auto same = [](const std::string& l) { return l; };
    const std::vector<Case> cases = {
        {"allowed", true, same, true},
        {"denied", false, same, false},
        {"wrong state", true,
         [](const std::string& l) {
             // Replaces everything from the state up to the code, which relies on the state coming
             // first in the answer. The code stays genuine, so the state alone causes the refusal.
             return l.substr(0, l.find("state=")) + "state=guessed&" + l.substr(l.find("code="));
         },
         false},
        {"no state", true,
         [](const std::string& l) { return l.substr(0, l.find('?') + 1) + l.substr(l.find("code=")); },
         false},
        {"error beside a code", true, [](const std::string& l) { return l + "&error=access_denied"; }, false},
        {"another scheme", true, [](const std::string& l) { return "lumora" + l.substr(l.find(':')); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier row may have left, so isAuthorized() below reflects this row's
        // answer.
        session().setAccessToken("");
        session().setAccessTokenExpiration({});
        // Asking for the page address opens the attempt, and its state is what the answer must
        // bring back.
        const auto page = session().authorizeURL();
        EXPECT_NE(page.find("state="), std::string::npos);
        const auto answer = sim_.answerSignIn(page, c.allow);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(session().isRedirectURL(*answer));
        // The grant ends on another thread and is heard as a notice, so the count is taken before
        // it starts.
        const auto before = notices_.count();
        session().performAuthorizationCodeGrant(c.tamper(*answer));
        ASSERT_TRUE(runUntil([&] { return notices_.count() == before + 1; }));
        EXPECT_EQ(notices_.last(), c.authenticated ? platform::kBoxSessionDidBecomeAuthenticated
                                                   : platform::kBoxSessionDidReceiveAuthenticationError);
        EXPECT_EQ(session().isAuthorized(), c.authenticated);
        // The same answer again finds no attempt.
        session().setAccessTokenExpiration({});
        // This is the untouched answer, not the altered one. Even where the first try was refused
        // for its alteration, the genuine redirect now comes too late, because the attempt is
        // already spent.
        session().performAuthorizationCodeGrant(*answer);
        ASSERT_TRUE(runUntil([&] { return notices_.count() == before + 2; }));
        EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveAuthenticationError);
        EXPECT_FALSE(session().isAuthorized());
    }
    // Two attempts: the first page's answer no longer counts.
    const auto first = session().authorizeURL();
    // A second page address replaces the open attempt, so the first page's state no longer matches
    // although the service allowed that sign-in.
    const auto second = session().authorizeURL();
    EXPECT_NE(first, second);
    const auto before = notices_.count();
    session().performAuthorizationCodeGrant(*sim_.answerSignIn(first, true));
    ASSERT_TRUE(runUntil([&] { return notices_.count() == before + 1; }));
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveAuthenticationError);
}

TEST_F(BoxClientTest, RenewalUsesEachRefreshTokenOnceAndRetriesARefusedToken) {
    signIn();
    // Kept to show that the renewal replaces it, and to play it back later as a spent token.
    const auto firstRefresh = session().refreshToken();
    // The service forgot the access token: the request renews it once and
    // goes through.
    sim_.expireAccessTokens();
    const auto listed = list("0");
    EXPECT_TRUE(listed->succeeded);
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidRefreshTokens);
    EXPECT_NE(session().refreshToken(), firstRefresh);
    // One live token means the renewal used up the old one when it handed out the new one.
    EXPECT_EQ(sim_.liveRefreshTokenCount(), 1);
    // The spent refresh token is refused: the renewal fails and is reported.
    session().setRefreshToken(firstRefresh);
    session().setAccessTokenExpiration({});
    // The cleared expiry forces a renewal before the listing, and that renewal has just the spent
    // token to offer.
    const auto refused = list("0");
    EXPECT_FALSE(refused->succeeded);
    EXPECT_EQ(notices_.last(), platform::kBoxSessionDidReceiveRefreshError);
    // An expired access token is renewed before the request; two requests
    // at once renew it once.
    signIn();
    session().setAccessTokenExpiration({});
    // The renewals above went to the token address too; without clearing the log they would count
    // towards the single one expected below.
    sim_.clearLog();
    auto a = std::make_shared<BoxOutcome>();
    auto b = std::make_shared<BoxOutcome>();
    // Both requests start before either is waited for, which list() could not do, so they meet the
    // expired token together.
    for (const auto& out : {a, b})
        client_.folderItems(
            "0", kBoxListingFields, [out](std::vector<BoxItemPtr>) { out->succeed(); },
            [out](const platform::Error& e) { out->fail(e); });
    ASSERT_TRUE(runUntil([&] { return a->finished() && b->finished(); }));
    EXPECT_TRUE(a->succeeded && b->succeeded);
    EXPECT_EQ(sim_.requestsTo("/oauth2/token").size(), 1u);
    // Refresh tokens must not appear in the query of any logged request.
    for (const auto& r : sim_.requests()) EXPECT_EQ(r.query.find("refresh_token=R"), std::string::npos);
}

// The result comes back directly, with no notice to wait for. After the scripted 500 the service
// still holds the grant, which is why one live token remains and the call has to return false.
TEST_F(BoxClientTest, RevokeEndsTheGrantAndAFailureSaysSo) {
    signIn();
    EXPECT_TRUE(session().revokeTokens());
    EXPECT_EQ(sim_.liveRefreshTokenCount(), 0);
    signIn();
    sim_.scriptFault("/oauth2/revoke", {.status = 500});
    EXPECT_FALSE(session().revokeTokens());
    EXPECT_EQ(sim_.liveRefreshTokenCount(), 1);
}

TEST_F(BoxClientTest, AListingReadsEveryPageWithTheItemsDescribed) {
    // 57 entries at 25 a page come as 25, 25 and 7, so the last page is a partial one.
    for (int i = 0; i < 57; ++i) sim_.addFile("/Many/file" + std::to_string(i) + ".txt", "x");
    signIn();
    const auto many = list(sim_.idOf("/Many"));
    ASSERT_TRUE(many->succeeded);
    // Stops the test here on a wrong count, since front() and back() need a non-empty list.
    ASSERT_EQ(many->items.size(), 57u);
    EXPECT_EQ(many->items.front()->name, "file0.txt");
    // The service's order is kept across pages; sorted by name, file9.txt would come last.
    EXPECT_EQ(many->items.back()->name, "file56.txt");
    // Pages of at most 25 entries: three requests.
    EXPECT_EQ(sim_.requestsTo("/2.0/folders/" + sim_.idOf("/Many") + "/items").size(), 3u);
    const auto requests = sim_.requestsTo("/2.0/folders/" + sim_.idOf("/Many") + "/items");
    EXPECT_NE(requests.front().query.find(std::string("fields=") + kBoxListingFields), std::string::npos);

    const auto documents = list(sim_.idOf("/Photos"));
    ASSERT_TRUE(documents->succeeded);
    ASSERT_EQ(documents->items.size(), 3u);
    const auto& beach = *documents->items[0];
    EXPECT_EQ(beach.kind, BoxItemKind::File);
    EXPECT_EQ(beach.size, static_cast<std::int64_t>(BoxSimulator::samplePicture().size()));
    // The offset in the text counts: 11:22:33 at eight hours behind UTC is 19:22:33 UTC.
    EXPECT_EQ(beach.modifiedAt, 1772479353);  // 2026-03-02T11:22:33-08:00
    ASSERT_TRUE(beach.parent);
    EXPECT_EQ(beach.parent->id, sim_.idOf("/Photos"));
    EXPECT_EQ(beach.parent->name, "Photos");
    // The path runs from the root folder, whose id is 0, down to the containing folder, and leaves
    // out the item itself.
    ASSERT_EQ(beach.pathCollection.size(), 2u);
    EXPECT_EQ(beach.pathCollection[0].first, "0");
    EXPECT_EQ(beach.pathCollection[1].first, sim_.idOf("/Photos"));
    EXPECT_EQ(documents->items[2]->kind, BoxItemKind::Folder);
    const auto links = list(sim_.idOf("/Documents"));
    ASSERT_EQ(links->items.size(), 3u);
    EXPECT_EQ(links->items[2]->kind, BoxItemKind::WebLink);

    // A page that fails fails the listing; so does one cut short.
    for (const BoxSimulator::Fault& fault :
         {BoxSimulator::Fault{.status = 500}, BoxSimulator::Fault{.dropAfterBytes = 40}}) {
        // The folder needs three pages, and one bad answer must fail the whole listing instead of
        // returning the entries read so far.
        sim_.scriptFault("/2.0/folders/" + sim_.idOf("/Many") + "/items", fault);
        EXPECT_FALSE(list(sim_.idOf("/Many"))->succeeded);
    }
    EXPECT_FALSE(list("424242")->succeeded);
}

TEST_F(BoxClientTest, ADownloadFollowsTheRedirectAndStreamsWholeToItsFile) {
    // 3145745 bytes: the odd 17 leave a short last piece whatever power-of-two block size above 16
    // the transfer uses.
    const auto big = sim_.addLargeFile("/Big/Film Notes.pdf", 3 * 1024 * 1024 + 17);
    const auto empty = sim_.addFile("/Empty.txt", "");
    signIn();
    const auto dest = dir_.path() / "Film Notes.pdf";
    const auto out = download(big, dest, 3 * 1024 * 1024 + 17);
    ASSERT_TRUE(out->succeeded);
    EXPECT_EQ(out->fileId, big);
    EXPECT_EQ(out->total, 3 * 1024 * 1024 + 17);
    EXPECT_EQ(std::filesystem::file_size(dest), 3u * 1024 * 1024 + 17);
    ASSERT_FALSE(out->progress.empty());
    EXPECT_EQ(out->progress.back(),
              std::make_pair(std::int64_t{3 * 1024 * 1024 + 17}, std::int64_t{3 * 1024 * 1024 + 17}));
    // Pairs compare by total first and then by received bytes, so with a steady total this shows
    // that progress does not run backwards.
    EXPECT_TRUE(std::is_sorted(out->progress.begin(), out->progress.end()));
    // The content came from the download address the service redirected to.
    EXPECT_EQ(sim_.requestsTo("/dl/").size(), 1u);
    // An empty file is a whole file.
    const auto none = download(empty, dir_.path() / "Empty.txt", 0);
    ASSERT_TRUE(none->succeeded);
    // The outcome starts at -1, so 0 proves that the size was really reported.
    EXPECT_EQ(none->total, 0);
    EXPECT_EQ(std::filesystem::file_size(dir_.path() / "Empty.txt"), 0u);
}

TEST_F(BoxClientTest, AFailedCancelledOrShortDownloadLeavesNoFile) {
    const auto id = sim_.addLargeFile("/Big/Film.pdf", 1024 * 1024);
    signIn();
    struct Case {
        const char* name;
        std::string path;
        BoxSimulator::Fault fault;
        std::optional<std::int64_t> expected;
    };
    // The dropped body ends after 300000 of 1048576 bytes. The third row has no fault: its
    // transfer is whole but one byte short of the expected 1048577. Two 401 answers are needed in
    // the last row, because a single one is met by a renewal and a second try.
    const std::vector<Case> cases = {
        {"server error", "/2.0/files/", {.status = 500}, std::nullopt},
        {"dropped mid-body", "/dl/", {.dropAfterBytes = 300000}, std::nullopt},
        {"shorter than the listing said", "/dl/", {}, 1024 * 1024 + 1},
        {"refused twice", "/2.0/files/", {.status = 401, .times = 2}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault.status || c.fault.dropAfterBytes) sim_.scriptFault(c.path, c.fault);
        const auto out = download(id, dir_.path() / "Film.pdf", c.expected);
        EXPECT_FALSE(out->succeeded);
        EXPECT_TRUE(filesIn(dir_.path()).empty());
        // A fault that was not used up must not reach the next row, and the new sign-in gives that
        // row fresh tokens.
        sim_.clearFaults();
        signIn();
    }
    // Refused once: renewed, sent again, whole.
    sim_.scriptFault("/2.0/files/", {.status = 401});
    EXPECT_TRUE(download(id, dir_.path() / "Film.pdf")->succeeded);
    // The finished file goes away, so the empty folder checked at the end speaks for the cancelled
    // download alone.
    std::filesystem::remove(dir_.path() / "Film.pdf");
    // Cancelled while the body is held: nothing reported, nothing left.
    sim_.scriptFault("/dl/", {.stall = true});
    const auto out = download(id, dir_.path() / "Film.pdf", std::nullopt, false);
    ASSERT_TRUE(sim_.waitForRequestTo("/dl/", 3, std::chrono::seconds(30)));
    // Cancelled before the stall is lifted, so the rest of the body arrives for a request that has
    // already been given up.
    request_->cancel();
    sim_.releaseStalls();
    // Waiting until no request runs makes the next check meaningful: an unfinished outcome then
    // means nothing was reported, not that the report is still on its way.
    ASSERT_TRUE(runUntil([] { return BoxClient::runningCount() == 0; }));
    EXPECT_FALSE(out->finished());
    EXPECT_TRUE(filesIn(dir_.path()).empty());
}

// Names the service gives become one file inside the folder they go to.
TEST_F(BoxClientTest, ServiceNamesStayInsideTheirFolder) {
    // 304 bytes, more than the 255 that common file systems allow for one name.
    const std::string longName = std::string(300, 'n') + ".pdf";
    // The length 7 is passed because a plain literal would end at its embedded null character.
    for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("a\0b.pdf", 7),
                                    longName, std::string("../../etc/passwd")}) {
        // The names are labelled by length, 2, 3, 7, 304 and 16, as one holds a null character and
        // another is very long.
        SCOPED_TRACE(name.size());
        const auto path = BoxClient::destinationIn(dir_.path(), name);
        EXPECT_EQ(path.parent_path(), dir_.path());
        // The parent check alone would let this through: the folder followed by .. still has the
        // folder as its parent path.
        EXPECT_NE(path.filename(), "..");
        EXPECT_LE(path.filename().string().size(), 255u);
        EXPECT_EQ(path.filename().string().find('\0'), std::string::npos);
    }
    // Such a file downloads into its folder.
    const auto id = sim_.addFile("/Odd/" + longName, "odd");
    signIn();
    // The same name gives a path inside the folder whose shortened file name the download can
    // create.
    const auto dest = BoxClient::destinationIn(dir_.path(), longName);
    ASSERT_TRUE(download(id, dest)->succeeded);
    EXPECT_EQ(boxReadAll(dest), "odd");
}

TEST_F(BoxClientTest, ThumbnailsOfImagesAtTheAskedSize) {
    signIn();
    const auto beach = sim_.idOf("/Photos/Beach.png");
    for (const int size : {32, 64}) {
        SCOPED_TRACE(size);
        auto out = std::make_shared<BoxOutcome>();
        // The size is part of the file name, so the second round cannot pass by reading the first
        // round's picture.
        const auto dest = dir_.path() / (beach + "-" + std::to_string(size));
        client_.downloadThumbnail(
            beach, dest, size, [out](const std::string&) { out->succeed(); },
            [out](const platform::Error& e) { out->fail(e); });
        ASSERT_TRUE(runUntil([out] { return out->finished(); }));
        EXPECT_TRUE(out->succeeded);
        // The simulator returns the same picture for both sizes, so the size asked for shows in
        // the request's query and not in the bytes.
        EXPECT_EQ(boxReadAll(dest), BoxSimulator::samplePicture());
        EXPECT_NE(sim_.requests().back().query.find("min_width=" + std::to_string(size)), std::string::npos);
    }
    // A document has none; a cut one leaves no file.
    sim_.scriptFault("/2.0/files/" + beach + "/thumbnail", {.dropAfterBytes = 10});
    // The fault is scripted for the picture's address, so the document's request fails without it
    // and leaves it for the second round. Both rounds use the same target name, which must not
    // exist after either.
    for (const auto& id : {sim_.idOf("/Notes.txt"), beach}) {
        auto out = std::make_shared<BoxOutcome>();
        client_.downloadThumbnail(
            id, dir_.path() / "t", 64, [out](const std::string&) { out->succeed(); },
            [out](const platform::Error& e) { out->fail(e); });
        ASSERT_TRUE(runUntil([out] { return out->finished(); }));
        EXPECT_FALSE(out->succeeded);
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "t"));
    }
}

}  // namespace
}  // namespace lumora::test
