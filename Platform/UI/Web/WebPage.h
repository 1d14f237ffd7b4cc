#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Web/DevToolsConnection.h"
#include "Platform/UI/Web/WebAuthenticationChallenge.h"
#include "Platform/UI/Web/WebLoadHearing.h"
#include "Platform/UI/Web/WebNavigationHearing.h"
#include "Platform/UI/Web/WebPageLoad.h"
#include "Platform/UI/Web/WebPdfPrinter.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace platform {

// What a page reports to its view, on the main thread.
class WebPageClient {
public:
    virtual ~WebPageClient() = default;
    virtual bool pageShouldStart(const UrlRequest& request, WebViewNavigationType type) = 0;
    virtual void pageDidStart() = 0;
    virtual void pageDidFinish(Size contentSize) = 0;
    virtual void pageDidFail(const Error& error) = 0;
    // The browser measured the page shown anew (after a change of the
    // view's layout): its content size and the place it shows (nothing
    // when the view scrolled it since), in the view's points.
    virtual void pageDidMeasure(Size contentSize, std::optional<Point> offset) {
        (void)contentSize;
        (void)offset;
    }
    // A server asks for a user name and a password, which no stored
    // credential answers (see WebAuthenticationChallenge).
    virtual void pageDidReceiveAuthenticationChallenge(
        std::shared_ptr<WebAuthenticationChallenge> challenge) {
        challenge->performDefaultHandling();
    }
};

// What a script run in a page gave back.
struct ScriptAnswer {
    // Its value as text; nothing when it threw, no page is shown or the
    // browser did not answer in time.
    std::optional<std::string> value;
    // The browser did not answer within WebPage::answerLimit().
    bool timedOut = false;
};

// One page (target) of the shared browser, the protocol side of a web view.
// Main thread only; what arrives from the browser is handed over to the
// main thread here, except the decisions on a page's own resources, which
// the reader answers at once (so a page never waits on the screens).
//
// Local files: a page may read only the one file its view was asked to
// show; every other file address is refused, for the page and its frames.
class WebPage : public std::enable_shared_from_this<WebPage> {
public:
    // The address a document given as data without a base address is
    // served at (the view reports it as "about:blank").
    static constexpr const char* kBlankDataUrl = "http://blank.invalid/";

    explicit WebPage(WebPageClient& client);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    void loadRequest(const UrlRequest& request);
    void loadData(Data data, const std::string& contentType, const std::string& baseUrl);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    // From the browser's last word on the page's history (asked at each
    // load's end and each navigation inside a page), without waiting.
    bool canGoBack() const;
    bool canGoForward() const;
    // From the call that asks for a load until its end is told.
    bool isLoading() const { return load_.isLoading() || ending_ != nullptr; }
    // The address of the page shown (or being shown), "" before any.
    const std::string& currentUrl() const { return currentUrl_; }

    // The page's layout: view size in points, pixels per point, whether
    // the page is laid out as on a phone (wide pages scaled to fit), and the
    // zoom it is shown at (points per CSS pixel: below 1 the page is laid
    // out wider than the view and drawn at the view's size; measures, taps
    // and scrolling are in the view's points throughout).
    void setViewport(Size size, double scale, bool scalesPageToFit, double zoom = 1);
    // The page's picture for a drawing, at the viewport's size and scale:
    // a new one is asked for and waited for answerLimit() at most (one asked
    // and not yet answered is waited for rather than asked again), else the
    // newest picture of the page and layout shown now stays. Nothing while
    // there is none: before the first load's end, or when the pictures
    // taken show the page before its load's end or another layout (the view
    // then shows its background).
    std::shared_ptr<Image> capture();
    // Where the page is scrolled in the picture capture() gives, in the
    // view's points: a view scrolled since draws it moved by the
    // difference, so that a drag moves what it shows at once, whether or
    // not the browser draws the page anew.
    Point pictureScroll() const { return pictureScroll_; }
    // Where the elements the page pins to its screen (position: fixed)
    // were when that picture was asked, in the view's points from its
    // corner: a drag does not move them on the page. Empty when there are
    // none, or the browser has not told them for the page and layout
    // pictured (see WebPagePinned.cpp).
    std::vector<Rect> picturePinned() const;
    // Whether the picture is of the page and layout shown now and taken
    // since the page last ended a load, changed its layout or the scale it
    // is shown at, scrolled or took the user's hands, whether or not the
    // page changed itself again since (a page that never rests); so
    // too when no picture can be taken (no page shown, a load under way, the
    // browser gone), but for a page the browser has yet to tell whether the
    // user's hands took it away: its picture comes once it has told. Once
    // drawn or asked this, the page asks for a picture
    // by itself at each of those changes and each the page makes itself
    // (one at a time), without waiting; asked here, it asks when it has
    // none asked.
    bool hasCurrentPicture();
    // No load under way, no navigation waiting for its answer, and none
    // that the browser says the page started and whose document it has not
    // asked for yet (a link followed, a form sent: see WebNavigationHearing),
    // nor one a link's script may still start (see tap).
    bool isSettled() const;
    // A challenge handed to the client is open: the load waits for a person.
    bool waitsForSignIn() const;
    // The page's content as drawn, in the view's points: its size in CSS
    // pixels times the scale the browser shows it at (below 1 when, laid out
    // as on a phone, a wide page is shrunk to fit) and the view's zoom. From
    // the browser's last measure, asked at each load's end and each change
    // of the layout, without waiting; nothing before the first.
    std::optional<Size> contentSize() const;
    // The page's own size in CSS pixels, whatever it is drawn at.
    std::optional<Size> pageSize() const;
    // Waits until the deadline at most for the newest measure asked (at a
    // load's end, a change of the layout, a size the page told) and takes
    // it: the page's size and the scale of the layout the browser shows
    // now. Whether one was taken.
    bool awaitLayout(std::chrono::steady_clock::time_point deadline);
    // Scrolls the page to an offset in the view's points.
    void scrollTo(Point offset);
    // A script's value, waited for answerLimit() at most.
    ScriptAnswer evaluate(const std::string& script);
    // The longest the main thread waits for the browser's answer to a
    // script or a picture: a silent browser is that call's failure. The
    // user's hands wait as long (a tap's wait for a new layout included)
    // for an answer that refuses them, and are taken when none came by
    // then. Tests lengthen it (setAnswerLimit;
    // zero or less puts the default back). Any thread.
    static constexpr std::chrono::milliseconds kAnswerLimit{500};
    static std::chrono::milliseconds answerLimit();
    static void setAnswerLimit(std::chrono::milliseconds limit);
    // The shown page's printer (see WebPdfPrinter); nothing before a page
    // was shown or when its browser is gone.
    std::optional<WebPdfPrinter> printer() const;

    // The user's hands, sent after whatever the view asked of the page
    // before (the browser takes its commands in order); a tap after a
    // change of the layout first waits, within answerLimit(), for the
    // browser to show the new layout (its measure), so that it lands where
    // the view draws the page, and past it goes with the newest scale
    // known. Not taken only when the browser is gone or answers with an
    // error, never for an answer that is late. Until the browser has told
    // whether a tap or the return key started a navigation, one may be
    // coming (the page is not settled; see askAfterHands). A tap on a link
    // to another document of which the browser says nothing (its script
    // took the click over) may be followed by the script a moment later:
    // that is awaited for kLinkFollowLimit at most.
    bool tap(Point point);
    static constexpr std::chrono::seconds kLinkFollowLimit{2};
    bool insertText(const std::string& text);
    bool pressReturn();

    // A file shown alone (a file shared from outside): its scripts do not
    // run, and every request but the file's own is refused, the page's
    // frames, resources and links to other addresses included.
    void setShowsFileAlone(bool on);
    bool showsFileAlone() const;

    // The view is going: nothing more is reported.
    void detach() { client_ = nullptr; }

private:
    // The name of the view's own script world in each document (the page
    // size's script, the question after a tap): the page's scripts neither
    // see nor change what runs there.
    static constexpr const char* kViewWorld = "lumora-view";
    struct Shared;  // what the reader thread reads
    // A load's end, waiting for the browser's last answers.
    struct Ending {
        std::optional<Error> error;
        Size size;
        int waiting = 0;  // answers still awaited
        std::shared_ptr<Timer> limit;
    };
    bool ensureTarget(std::optional<Error>& error);
    void dropTarget();
    void navigate(const std::string& url, WebViewNavigationType type, double timeout,
                  const std::string& referrer = {});
    void sendNavigate(const std::string& url, int generation, const std::string& referrer = {});
    // The windows the page opens (see WebPageWindows.cpp). A page the
    // person's tap opens for another window is shown here, asked for as the
    // window asked for it (its method, headers and body); a window the page
    // opens by itself shows nothing, and no window stays open.
    struct WindowRequest {
        std::string url;
        std::string method;
        DevToolsConnection::Json headers;  // as Fetch.continueRequest takes them
        std::optional<std::string> body;   // base64
    };
    // The request a window paused (Fetch's `request`), to be sent again.
    static WindowRequest windowRequestOf(const DevToolsConnection::Json& request);
    // Main thread, once the page has its target: its windows are heard.
    void hearWindows();
    // Main thread: the browser said the page opens a window.
    void windowOpenHeard();
    // Main thread: window `target`, held by `session`, goes on to ask for
    // its page, or is closed when it asks for none in time.
    void windowOpened(const std::string& session, const std::string& target);
    // Main thread: the window asked for its page (and was closed).
    void windowAsked(const std::string& target, WindowRequest asked);
    void closeWindows();
    // The main frame's document asked for by the view: when it is a
    // window's page, the delegate hears the window's request and the browser
    // sends it (`overrides`, for Fetch.continueRequest).
    void takeWindowRequest(UrlRequest& request, DevToolsConnection::Json& overrides);
    // Tells the view what the load machine answered.
    void report(const WebPageLoad::Report& report);
    // A load's end waiting for the browser is told before anything newer,
    // at once: the page it leaves behind has nothing more to say (and the
    // browser answers nothing of it while a newer document waits for us).
    void tellEndNow();
    void tellEnd();
    // A navigation the browser says nothing of (neither asks for its
    // document nor, for one it loads without asking, ends it) fails once
    // the browser has said nothing at all for the silence limit, counted
    // from the ask or its last word: a browser busy with other work goes on
    // talking, and answers in its turn.
    void watchSilence(int generation);
    void scheduleSilenceCheck(int generation, Duration after);
    void checkSilence(int generation);
    // The started network load fails when its document is heard of no
    // more for its request's time-out; once the document has arrived, the
    // load is finished when each request it still waits for has ended or
    // was itself not heard of for that long (what stayed silent is left
    // out; see WebLoadHearing).
    void watchNetwork(const std::string& loaderId, double timeout);
    void scheduleNetworkCheck(Duration after);
    void checkNetwork();
    void stopWatchingNetwork();
    void applyViewport();
    // Tells the browser the view's screen (applyViewport's last), without
    // waiting: pictures and taps wait for its answer.
    void stateScreen();
    // A new document of the main frame took the page's place.
    void documentCommitted();
    // Whether the browser answered the last change of the viewport, waiting
    // at most answerLimit() for it.
    bool screenAnswered();
    // Whether the browser took the user's hands (`sent`, in order): an
    // answer of the last awaited until the deadline at most. A picture of
    // the page after them is wanted.
    bool handsTaken(const std::vector<std::shared_ptr<DevToolsConnection::Pending>>& sent,
                    std::chrono::steady_clock::time_point deadline);
    // Asks the page, without waiting: the answer is taken on the main
    // thread, unless the page was replaced meanwhile.
    void askPage(const std::string& method,
                 std::function<void(WebPage&, const DevToolsConnection::Reply&)> take);
    // The page's layout metrics asked for without waiting: `take` gets the
    // answer on the main thread. The newest asked is kept until taken.
    void askLayoutMetrics(std::function<void(WebPage&, const DevToolsConnection::Reply&)> take);
    // The browser's measures and history, kept for the questions the view
    // answers at once; `then` runs once the measures are taken.
    void askMeasures(std::function<void(WebPage&)> then = {});
    // The document shown tells its size as it changes from now on (see
    // WebPageSizeChanges.cpp), at each word of `Runtime.bindingCalled`.
    void hearPageSize();
    void pageSizeTold(const DevToolsConnection::Json& params);
    // A size told other than the one measured: the page is fitted,
    // measured and pictured anew, one measure at a time.
    void followPageSize();
    void takeMeasures(const DevToolsConnection::Reply& layoutMetrics);
    // The measures kept are of no page shown any more (a load ended, the
    // browser went).
    void forgetMeasures();
    void askHistory();
    void takeHistory(const DevToolsConnection::Reply& history);
    // Points of the view per CSS pixel of the page.
    double pointsPerPixel() const;
    // A length of the page in the view's points, on the screen's pixels.
    double pointsOf(double pixels) const;
    void applyScriptSetting();
    // What the browser says of a navigation the page started changed (see
    // WebNavigationHearing): one coming that it says no more of for the
    // silence limit is given up; once none is, what the hands did shows on
    // the page that stayed.
    void navigationHeard();
    // The same, from the reader: on the main thread, for the page's session.
    // Reader thread: a frame the browser attached to the page's session
    // (or a frame's), shown in a page process of its own, is heard into
    // `hearing` and let run; `heardEnd` when it ends something the load
    // waited for. Its session is forgotten when it goes.
    static void hearFrame(const std::weak_ptr<DevToolsConnection>& conn,
                          const DevToolsConnection::Json& params, const std::shared_ptr<Shared>& shared,
                          const std::shared_ptr<WebLoadHearing>& hearing,
                          const std::function<void()>& heardEnd);
    static void forgetFrame(const std::weak_ptr<DevToolsConnection>& conn,
                            const DevToolsConnection::Json& params, const std::shared_ptr<Shared>& shared);
    static void navigationHeardOn(std::weak_ptr<WebPage> page, std::string session);
    // Sends the hands' last command (`method`, `params`): once the browser
    // answers it, a question is asked of the page (after a `tap`, whether it
    // was on a link), whose answer says whether a navigation is coming, or
    // may be (see WebNavigationHearing); until it comes, or the browser goes
    // silent, one may be.
    std::shared_ptr<DevToolsConnection::Pending> askAfterHands(const std::string& method,
                                                               DevToolsConnection::Json params, bool tap);
    void watchQuestions();
    void onEvent(const std::string& method, const DevToolsConnection::Json& params);
    void onDocumentPaused(const DevToolsConnection::Json& params);
    void onAuthRequired(const DevToolsConnection::Json& params);
    void onDocumentResponse(const DevToolsConnection::Json& params);
    // The load ended: the delegate is told once the browser handed over
    // the page's cookies (and, for a page shown, its size), or failed to
    // within the silence limit.
    void finishLoad(std::optional<Error> error);
    void failSoon(Error error);
    // In a file shown alone, the main frame's document asked for by the
    // page itself (a refresh, a form, a script): answered with "no content",
    // so that the page stays where it is and nothing goes out.
    bool keepsDocument(const std::string& requestId, bool mainFrame, bool redirect);
    std::optional<int> historyStep(int direction) const;
    void goToHistoryEntry(int direction);

    WebPageClient* client_;
    std::shared_ptr<Shared> shared_;
    // What the reader hears of the page's requests, for the network watch.
    std::shared_ptr<WebLoadHearing> hearing_;
    // And of the navigations the page starts by itself, until the road of
    // its loads takes them; with the limits on how long one is awaited.
    std::shared_ptr<WebNavigationHearing> navigations_ = std::make_shared<WebNavigationHearing>();
    std::shared_ptr<Timer> navigationTimer_;
    std::shared_ptr<Timer> followTimer_;
    std::shared_ptr<Timer> questionTimer_;
    // The follow whose limit runs (WebNavigationHearing::followAwaited).
    std::uint64_t followTimed_ = 0;
    std::shared_ptr<DevToolsConnection> conn_;
    std::string targetId_;
    std::string sessionId_;
    // Every load's road: see WebPageLoad.
    WebPageLoad load_;
    std::shared_ptr<Timer> silenceTimer_;
    // When the navigation watched for silence was asked for, in real time.
    std::chrono::steady_clock::time_point silenceSince_;
    std::shared_ptr<Ending> ending_;
    // The network load watched for quiet, and how long it may be quiet.
    std::optional<std::string> networkLoader_;
    double networkTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    std::shared_ptr<Timer> networkTimer_;
    // The challenge the view holds: while it is open, the page waits for a
    // person, not for the network.
    std::weak_ptr<WebAuthenticationChallenge> openChallenge_;
    // The time-out of the request last given (a reload asks it again).
    double requestTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    // A redirect the delegate allowed at its response: its request is not
    // asked about again.
    std::optional<std::string> decidedRedirect_;
    std::optional<WebViewNavigationType> pageNavigation_;
    // The main frame shows the browser's own page for a document that
    // failed, until the next load starts.
    bool errorPageShown_ = false;
    std::string currentUrl_;
    bool haveLoaded_ = false;
    Size viewSize_;
    double viewScale_ = 1;
    bool mobile_ = false;
    double zoom_ = 1;
    std::optional<std::tuple<int, int, double, bool>> appliedViewport_;
    double appliedZoom_ = 1;
    // The browser's last measure of the page: its content in CSS pixels and
    // the scale it shows it at (laid out as on a phone).
    std::optional<Size> pageSize_;
    double pageScale_ = 1;
    // The part of the page the browser lays out (its layout viewport), in
    // CSS pixels: what window.scrollTo moves.
    Size pageLayout_;
    // Where the part shown starts, in CSS pixels.
    Point pageOffset_;
    // How many times the view scrolled the page: a measure asked before
    // the last scroll says nothing of where the page is.
    int scrolls_ = 0;
    // Where the browser shows the page, in the view's points: where the
    // view last scrolled it, or where the browser last measured it when the
    // view did not scroll it since.
    Point shownScroll_;
    // The browser measured the page at an offset with no scroll of the
    // view since: the pictures asked since the view's last scroll show it
    // there.
    void pageShownAt(Point offset);
    // The browser's last word on the history: its entries' ids, the blank
    // page every target starts with left out, and the current one's index.
    std::vector<int> historyIds_;
    int historyIndex_ = -1;
    // What a picture shows: the page as of its last load's end, in one
    // layout of the browser's screen (its size, scale and the page's scale).
    struct PictureOf {
        int page = 0;
        int layout = 0;
        bool operator==(const PictureOf&) const = default;
    };
    struct AskedPicture {
        std::shared_ptr<DevToolsConnection::Pending> reply;
        PictureOf of;
        int changes = 0;  // pictureChanges_ when it was asked
        // Where the browser showed the page when it was asked, and the
        // view's scrolls by then.
        Point scroll;
        int scrolls = 0;
    };
    PictureOf shownNow() const { return {pagesEnded_, layouts_}; }
    // A page is shown, settled, in a browser that lives.
    bool mayTakePicture() const;
    bool pictureIsCurrent() const;
    // Something a picture shows changed: a new one is asked for. The
    // page's own changes (`byThePage`, a size it told) are pictured as
    // often, but a picture is current without them.
    void pictureWanted(bool byThePage = false);
    // Asks for a picture unless one of what is shown now is asked already.
    void askPicture();
    // The asked picture, once answered: kept when it shows what is shown now.
    void takePicture();
    // Shows the page as far out as the browser lets it: laid out as on a
    // phone, the whole of its width, down to the browser's smallest scale.
    void fitPage();
    // The page was drawn, or a picture of it waited for: from then on it
    // asks for pictures by itself.
    bool pictured_ = false;
    // Load ends, changes of the layout, and of either or a scroll, so far.
    int pagesEnded_ = 0;
    int layouts_ = 0;
    int pictureChanges_ = 0;
    // pictureChanges_ as of the last change that was not the page's own:
    // a current picture has seen it.
    int pictureChangesNeeded_ = 0;
    // The newest picture asked for and not yet taken.
    std::optional<AskedPicture> pictureAsked_;
    // The newest picture taken, what it shows, and the changes it has seen.
    std::shared_ptr<Image> picture_;
    PictureOf pictureOf_;
    int pictureChangesSeen_ = -1;
    Point pictureScroll_;
    int pictureScrolls_ = 0;
    // What the browser last gave no picture of.
    std::optional<AskedPicture> pictureRefused_;
    // Asks, ahead of a picture and in the view's own script world, where
    // the elements pinned to the page's screen are (see WebPagePinned.cpp).
    void askPinned();
    void takePinned(PictureOf of, const DevToolsConnection::Reply& reply);
    // The view's script world in the document shown (its execution
    // context), for the page's load end it was made after; asked once.
    struct PinnedWorld {
        int page = 0;
        int context = 0;  // 0: asked, not yet made
    };
    std::optional<PinnedWorld> pinnedWorld_;
    // The pinned elements' rectangles last told, in the page's CSS pixels
    // from the corner of what it shows, and what was shown then.
    struct Pinned {
        PictureOf of;
        std::vector<Rect> rects;
    };
    std::optional<Pinned> pinned_;
    // The newest measure of the page asked for (at a load's end, a change
    // of the layout, a change the page made), until its answer is taken.
    std::shared_ptr<DevToolsConnection::Pending> measuresAsked_;
    // The measure asked when the page last told a new size, the size it
    // told last (in CSS pixels) and the last one followed.
    std::shared_ptr<DevToolsConnection::Pending> sizeMeasureAsked_;
    std::optional<Size> sizeTold_;
    std::optional<Size> sizeFollowed_;
    // When a size told was last followed, and the follow put off until
    // kSizeFollowGap after it.
    static constexpr Duration kSizeFollowGap = milliseconds(200);
    std::optional<MonoTime> sizeFollowedAt_;
    std::shared_ptr<Timer> sizeFollowTimer_;
    // The browser's answer to the view's last change of the page's screen:
    // until it came, the browser may place a mouse on the screen before.
    std::shared_ptr<DevToolsConnection::Pending> viewportAsked_;
    // Credentials given per challenged request: a request asked again
    // after one was given had it refused.
    std::map<std::string, int> credentialsGiven_;
    // The windows open, by target: their session and the limit on their
    // asking for a page. The window whose page the view is asked for now,
    // and the limit on awaiting one a tap opened.
    struct OpenWindow {
        std::string session;
        std::shared_ptr<Timer> limit;
    };
    std::map<std::string, OpenWindow> windows_;
    std::optional<WindowRequest> windowRequest_;
    std::shared_ptr<Timer> windowTimer_;
    std::uint64_t windowTimed_ = 0;
};

// The platform's error for a failed page load (URLErrorDomain) from the
// browser's error text ("net::ERR_CONNECTION_REFUSED").
Error webLoadError(const std::string& browserErrorText);
// Says in the log why a page's load failed, as its view is told.
void logLoadFailure(const Error& error);

}  // namespace platform
