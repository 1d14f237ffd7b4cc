/*
 * Serves a local web page through which a browser drives the application, and answers the page's
 * requests. The HTTP handlers run on the server's threads, while the session may be used on the
 * main thread only, so each of them hands its session work to onMain and waits for the text or PNG
 * bytes to send back. The page asks for a version number again and again and loads the picture
 * anew when that number differs; taps, text and commands go out as POST requests whose answer it
 * shows as text. start() comes first, and stop(), which the destructor also calls, ends the
 * serving.
 */
#include "tools/lumora-app/BrowserFace.h"

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/ClipCommands.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/DropboxCommands.h"
#include "tools/lumora-app/FileCommands.h"
#include "tools/lumora-app/PointerInput.h"

namespace lumora::app {

namespace {

// The script relies on the text the handlers send. A mail line is cut at ", link ", seven
// characters, so what follows becomes the address for an "open" command; changing that wording
// loses the button. Clicks are scaled from the drawn size to the picture's: 50 pixels into a
// picture 400 wide but drawn 200 wide gives x=100. Wheel turns within 80 ms are added up, so three
// events of 3 lines each, at 16 points a line, go out as one /scroll with dy=144.0.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>KV Lumora</title>
<style>
body { font-family: sans-serif; background: #e5e8e8; margin: 16px; }
#screen { border: 1px solid #999; cursor: pointer; display: block; }
#side { margin-left: 16px; }
#mailbox { background: #fff; padding: 8px; font-size: 12px; max-width: 520px; }
#mails li { margin: 4px 0; word-break: break-all; }
#clipboard { background: #fff; padding: 8px; font-size: 12px; max-width: 520px; margin-top: 8px; }
#camera, #signin { background: #fff; padding: 8px; font-size: 12px; max-width: 520px; margin-top: 8px; }
#signinpage { word-break: break-all; }
#files { background: #fff; padding: 8px; font-size: 12px; max-width: 520px; margin-top: 8px; }
pre { font-size: 11px; background: #fff; padding: 8px; max-height: 600px; overflow: auto; }
button, input { margin: 2px; }
</style></head>
<body><div style="display:flex">
<div><img id="screen" src="/screen.png?v=0" alt="screen"></div>
<div id="side">
<div><button id="back">Back</button><button id="rotate">Rotate</button>
<button id="bg">Background</button><button id="fg">Foreground</button></div>
<div><input id="text" placeholder="text for the field being edited"><button id="type">Type</button>
<button id="ret">Return</button></div>
<div><input id="command" placeholder="command (help lists them)"><button id="run">Run</button></div>
<pre id="out"></pre>
<div id="mailbox"><b>Mail from the cloud service</b><ul id="mails"><li>none yet</li></ul></div>
<div id="camera"><b>The camera</b> (the QR scanner sees this picture from its next scan)<br>
<input type="file" id="camerafile" accept="image/png,image/jpeg"><button id="camerause">Show to the camera</button>
<button id="cameranone">No camera</button></div>
<div id="signin"><b>Dropbox sign-in</b> (the page the application opened in the browser)
<div id="signinpage">none open</div>
<div><button id="signinallow" disabled>Allow</button><button id="signindeny" disabled>Deny</button></div></div>
<div id="files"><b>Shared files</b> (the Documents folder: open the source again to see a new file)<br>
<input type="file" id="upload"><button id="share">Upload</button></div>
<div id="clipboard"><b>The device's clipboard</b> (as another app copied it; the clipboard source reads it when opened)
<div><input id="cliptext" placeholder="text to copy"><button id="copytext">Copy text</button></div>
<div><input type="file" id="clipfile"><select id="clipkind"><option>png</option><option>jpeg</option>
<option>gif</option><option>jpeg2000</option><option>image</option><option>pdf</option><option>webarchive</option>
</select><button id="copyfile">Copy file</button><button id="clipclear">Clear</button></div></div></div></div>
<script>
let version = 0;
const img = document.getElementById('screen');
const out = document.getElementById('out');
async function post(path, body) {
  const r = await fetch(path, {method: 'POST', body: body || ''});
  out.textContent = await r.text();
  poll();
}
async function poll() {
  try {
    const v = parseInt(await (await fetch('/version')).text());
    if (v !== version) { version = v; img.src = '/screen.png?v=' + v; }
  } catch (e) {}
}
// The size of the last picture shown: while a new one loads the image has
// no natural size, and a click then must still land where the user saw it.
let shown = {w: 0, h: 0};
img.addEventListener('load', () => {
  shown = {w: img.naturalWidth, h: img.naturalHeight};
  img.width = shown.w;
  img.height = shown.h;
});
// A pointer's place on the screen, in points (the picture is one pixel per point).
function pointOf(ev) {
  const r = img.getBoundingClientRect();
  if (!shown.w || !r.width || !r.height) return null;
  return {x: (ev.clientX - r.left) * shown.w / r.width, y: (ev.clientY - r.top) * shown.h / r.height};
}
img.addEventListener('click', ev => {
  const p = pointOf(ev);
  if (p) post('/tap?x=' + p.x.toFixed(1) + '&y=' + p.y.toFixed(1));
});
// The wheel scrolls what lies under the pointer; the turns of one burst go
// as one move.
let wheel = null;
img.addEventListener('wheel', ev => {
  ev.preventDefault();
  const p = pointOf(ev);
  if (!p) return;
  const unit = ev.deltaMode === 1 ? 16 : ev.deltaMode === 2 ? shown.h : 1;
  if (!wheel) {
    wheel = {x: p.x, y: p.y, dx: 0, dy: 0};
    setTimeout(() => {
      const w = wheel;
      wheel = null;
      post('/scroll?x=' + w.x.toFixed(1) + '&y=' + w.y.toFixed(1) + '&dx=' + w.dx.toFixed(1) +
           '&dy=' + w.dy.toFixed(1));
    }, 80);
  }
  wheel.dx += ev.deltaX * unit;
  wheel.dy += ev.deltaY * unit;
}, {passive: false});
document.getElementById('back').onclick = () => post('/command', 'back');
document.getElementById('rotate').onclick = () => post('/rotate');
document.getElementById('bg').onclick = () => post('/command', 'app bg');
document.getElementById('fg').onclick = () => post('/command', 'app fg');
document.getElementById('type').onclick = () => post('/type', document.getElementById('text').value);
document.getElementById('ret').onclick = () => post('/command', 'return');
document.getElementById('run').onclick = () => post('/command', document.getElementById('command').value);
document.getElementById('copytext').onclick = () =>
  post('/clipboard?kind=text', document.getElementById('cliptext').value);
document.getElementById('copyfile').onclick = () => {
  const file = document.getElementById('clipfile').files[0];
  if (file) post('/clipboard?kind=' + document.getElementById('clipkind').value, file);
};
document.getElementById('clipclear').onclick = () => post('/command', 'clip clear');
fetch('/describe').then(r => r.text()).then(t => out.textContent = t);
// A file of this computer into the application's shared Documents folder.
document.getElementById('share').onclick = () => {
  const file = document.getElementById('upload').files[0];
  if (file) post('/share?name=' + encodeURIComponent(file.name), file);
};
// Each mail the simulator sent: its code, and its link to open in the application.
let mailCount = -1;
async function pollMails() {
  try {
    const lines = (await (await fetch('/mails')).text()).split('\n').filter(l => l);
    if (lines.length === mailCount) return;
    mailCount = lines.length;
    const list = document.getElementById('mails');
    list.textContent = '';
    if (!lines.length) { const li = document.createElement('li'); li.textContent = 'none yet'; list.appendChild(li); }
    for (const line of lines) {
      const li = document.createElement('li');
      const cut = line.indexOf(', link ');
      li.textContent = cut < 0 ? line : line.substring(0, cut) + ' ';
      if (cut >= 0) {
        const link = line.substring(cut + 7);
        const open = document.createElement('button');
        open.textContent = 'Open the link';
        open.title = link;
        open.onclick = () => post('/command', 'open ' + link);
        li.appendChild(open);
      }
      list.appendChild(li);
    }
  } catch (e) {}
}
// A picture of this computer for the QR scanner's camera.
document.getElementById('camerause').onclick = () => {
  const file = document.getElementById('camerafile').files[0];
  if (file) post('/camera', file);
};
document.getElementById('cameranone').onclick = () => post('/command', 'qr none');
// The Dropbox sign-in page waiting for the user's answer, if any.
let signinShown = null;
async function pollSignIn() {
  try {
    const page = (await (await fetch('/signin')).text()).trim();
    if (page === signinShown) return;
    signinShown = page;
    document.getElementById('signinpage').textContent =
      page ? 'KV Lumora asks for your Dropbox files: ' + page : 'none open';
    document.getElementById('signinallow').disabled = !page;
    document.getElementById('signindeny').disabled = !page;
  } catch (e) {}
}
document.getElementById('signinallow').onclick = () => post('/command', 'signin allow');
document.getElementById('signindeny').onclick = () => post('/command', 'signin deny');
setInterval(poll, 400);
setInterval(pollMails, 1000);
setInterval(pollSignIn, 1000);
</script></body></html>
)PAGE";

// A little over what the Documents folder takes from the page (64 MiB), so
// a larger file is refused by shareFileBytes with its reason.
constexpr std::size_t kLargestUpload = 65ULL * 1024 * 1024;

// Runs on the main thread and answers what it printed.
template <class Fn>
std::string onMain(Fn&& fn) {
    // The main thread fills this local while the calling server thread waits inside
    // dispatchSyncMain. That wait is what lets fn, and the lambdas passed in, capture the request
    // and other locals by reference; with an asynchronous dispatch they would be gone by the time
    // the work ran.
    std::string result;
    platform::dispatchSyncMain([&] { result = fn(); });
    return result;
}

}  // namespace

// Only stores its arguments: there is no server and no port is taken until start().
BrowserFace::BrowserFace(AppSession& session, int port) : session_(session), port_(port) {}

// Serving is stopped before the picture folder is removed, so new requests do not arrive while the
// files go away.
BrowserFace::~BrowserFace() {
    stop();
    // The folder name stays empty until a first picture has been shown to the camera, and then
    // there is nothing to remove.
    if (!cameraFolder_.empty()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor; the
        // folder is then simply left behind.
        std::filesystem::remove_all(cameraFolder_, ignored);
    }
}

// Registers the routes first, then binds, then listens, so the first request accepted already
// finds its handler. Answers false when the port cannot be bound, for instance because another
// process holds it; no thread is started in that case.
bool BrowserFace::start() {
    server_ = std::make_unique<httplib::Server>();
    auto& s = *server_;
    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPage, "text/html; charset=utf-8");
    });
    s.Get("/screen.png", [this](const httplib::Request&, httplib::Response& res) {
        // Picture addresses differ by their v parameter, but the answer is whatever the screen
        // shows now and not the version named there, so a stored copy could be wrong for its
        // address.
        res.set_header("Cache-Control", "no-store");
        res.set_content(onMain([this] { return session_.screenPng(); }), "image/png");
    });
    s.Get("/version", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(onMain([this] {
                            // Looking for changes first lets this poll, sent every 400 ms by an
                            // open page, notice what the application did by itself, such as a
                            // finished download. Without it the number would be read before such a
                            // change was seen.
                            session_.checkChanges();
                            return std::to_string(session_.screenVersion());
                        }),
                        "text/plain");
    });
    s.Get("/mails", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(onMain([this] {
                            // New mails enter mailsSeen() when changes are checked, so the check
                            // has to come before the list is read. No mails give an empty body,
                            // which the page shows as "none yet".
                            session_.checkChanges();
                            std::string lines;
                            for (const auto& mail : session_.mailsSeen()) lines += mail + "\n";
                            return lines;
                        }),
                        "text/plain; charset=utf-8");
    });
    s.Get("/describe", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(onMain([this] { return session_.describe(); }), "text/plain; charset=utf-8");
    });
    s.Get("/targets", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(onMain([this] { return session_.targetFrames(); }), "text/plain; charset=utf-8");
    });
    // Coordinates arrive as decimal text in points of the screen, such as x=120.5. A missing or
    // unreadable one becomes 0, since atof answers 0 for text that holds no number.
    s.Post("/tap", [this](const httplib::Request& req, httplib::Response& res) {
        const double x = std::atof(req.get_param_value("x").c_str());
        const double y = std::atof(req.get_param_value("y").c_str());
        res.set_content(onMain([&] {
                            const bool tapped = session_.tapAt(platform::Point{x, y});
                            // Running "show" as a command puts the new screen into the session's
                            // own output too, so someone following the terminal sees what the
                            // browser did. The page gets its own copy from describe() below, after
                            // a line of explanation if the tap hit nothing.
                            session_.execute("show");
                            return (tapped ? std::string() : "nothing there takes a tap\n") +
                                   session_.describe();
                        }),
                        "text/plain; charset=utf-8");
    });
    s.Post("/scroll", [this](const httplib::Request& req, httplib::Response& res) {
        // Reads one query parameter as a number, with 0 for a missing one, so a request that gives
        // only dy scrolls straight up or down. The four values are read here, before the work
        // moves to the main thread.
        const auto number = [&req](const char* name) { return std::atof(req.get_param_value(name).c_str()); };
        const platform::Point at{number("x"), number("y")};
        const double dx = number("dx");
        const double dy = number("dy");
        res.set_content(onMain([&] {
                            const bool scrolled = session_.scrollAt(at, dx, dy);
                            session_.execute("show");
                            return (scrolled ? std::string() : std::string(kNothingScrolls) + "\n") +
                                   session_.describe();
                        }),
                        "text/plain; charset=utf-8");
    });
    s.Post("/type", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(onMain([&] {
                            // The request body is the text itself, not a form field, so characters
                            // such as & and = arrive unchanged. An empty answer from
                            // typeIntoFocused means success; otherwise its message goes above the
                            // description.
                            const auto error = session_.typeIntoFocused(req.body);
                            return (error.empty() ? std::string() : error + "\n") + session_.describe();
                        }),
                        "text/plain; charset=utf-8");
    });
    s.Post("/rotate", [this](const httplib::Request&, httplib::Response& res) {
        // The page sends no orientation, so the face remembers the last one it asked for and turns
        // to the other: two presses in a row send the two different commands. A rotate command
        // typed by the user does not pass here and leaves this flag as it was.
        landscape_ = !landscape_;
        const std::string command = landscape_ ? "rotate landscape" : "rotate portrait";
        res.set_content(onMain([&] {
                            session_.execute(command);
                            return session_.describe();
                        }),
                        "text/plain; charset=utf-8");
    });
    s.Post("/command", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(onMain([&] {
                            // Quitting belongs to the terminal: the page keeps the session.
                            if (req.body.rfind("quit", 0) == 0)
                                return std::string("quit is for the terminal\n");
                            // What the command printed, its errors and help's text
                            // included; a check that held printed nothing.
                            const auto printed = session_.executeCollecting(req.body);
                            // Commands that print nothing would leave the page's text blank, so it
                            // gets the current description instead; this is how pressing Back
                            // shows the screen it led to.
                            return printed.empty() ? session_.describe() : printed;
                        }),
                        "text/plain; charset=utf-8");
    });
    // The clipboard panel: the bytes of a text or a file, put on the
    // pasteboard as the kind chosen beside them.
    s.Post("/clipboard", [](const httplib::Request& req, httplib::Response& res) {
        const auto kind = req.get_param_value("kind");
        res.set_content(onMain([&] {
                            // The body is copied byte for byte, so pictures and PDFs with zero
                            // bytes in them keep their full length. A returned text is the reason
                            // for a refusal, while none means the pasteboard took the data.
                            const auto error =
                                addToPasteboard(kind, platform::Data(req.body.begin(), req.body.end()));
                            return error ? *error + "\n"
                                         : "on the clipboard: " + std::to_string(req.body.size()) +
                                               " bytes as " + kind + "\n";
                        }),
                        "text/plain; charset=utf-8");
    });
    // The page's upload: the bytes land in Documents under a safe name.
    s.set_payload_max_length(kLargestUpload);
    // The payload limit set just above holds for the whole server, not for this route alone. A
    // file of 64.5 MiB still gets here and is refused with a reason the page can show, while one
    // of 70 MiB is turned away by the server before this handler runs.
    s.Post("/share", [this](const httplib::Request& req, httplib::Response& res) {
        const auto name = req.get_param_value("name");
        res.set_content(onMain([&] {
                            const auto refusal = shareFileBytes(name, req.body);
                            return refusal ? "file not added: " + *refusal + "\n"
                                           : "shared " + name + "\n" + session_.describe();
                        }),
                        "text/plain; charset=utf-8");
    });
    // The camera panel: the picture goes to a file of the face's own, which
    // the camera is then given as `qr FILE` gives it.
    s.Post("/camera", [this](const httplib::Request& req, httplib::Response& res) {
        // showToCamera runs a session command and changes the face's picture counter and folder,
        // so the whole call belongs on the main thread.
        res.set_content(onMain([&] { return showToCamera(req.body); }), "text/plain; charset=utf-8");
    });
    // The sign-in panel: the page waiting for an answer ("" when none).
    s.Get("/signin", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        // The page polls this once a second and enables Allow and Deny only while the text is not
        // empty, so having no sign-in page must give an empty body and not a message.
        res.set_content(onMain([this] { return waitingSignInPage(session_).value_or(""); }),
                        "text/plain; charset=utf-8");
    });
    // Binding to the loopback address keeps the page reachable from this computer only. It is done
    // here on the caller's thread, apart from listening, so that a failure can be returned to the
    // caller.
    if (!s.bind_to_port("127.0.0.1", port_)) return false;
    // listen_after_bind blocks until the server is stopped, hence a thread of its own. It is
    // detached, so start() returns at once and nothing joins it later.
    platform::Runtime::startThread("lumora-app.http", [&s] { s.listen_after_bind(); }).detach();
    return true;
}

// Answers the text for the page: a confirmation, or the reason why the camera did not get the
// picture. An empty body, as from a request without a file, is refused before any folder is made.
std::string BrowserFace::showToCamera(const std::string& bytes) {
    if (bytes.empty()) return "no picture\n";
    if (cameraFolder_.empty()) {
        std::error_code error;
        auto folder = std::filesystem::temp_directory_path(error);
        if (error) return "no folder for the picture: " + error.message() + "\n";
        // Process id and port together keep runners working side by side out of each other's
        // pictures: process 4242 on port 8080 uses lumora-app-camera-4242-8080.
        folder /= "lumora-app-camera-" + std::to_string(::getpid()) + "-" + std::to_string(port_);
        std::filesystem::create_directories(folder, error);
        if (error) return "no folder for the picture: " + error.message() + "\n";
        // Kept only once the folder exists, so after a failure the next picture tries again from
        // the start.
        cameraFolder_ = folder;
    }
    // A new name for each picture: the camera reads its file when a scan
    // starts, never one half written.
    const auto file = cameraFolder_ / ("picture-" + std::to_string(++cameraPictures_));
    // The number is used up even when this write fails, so the next attempt gets another name. The
    // camera keeps its earlier picture then, because the qr command below is not reached.
    if (const auto error = platform::AtomicFile::write(file, bytes)) {
        return "picture not kept: " + platform::describeError(*error) + "\n";
    }
    // Quoting keeps a path with spaces together as one word of the command line. The command is
    // silent when it succeeds, so anything it prints is passed on in place of the confirmation.
    const auto printed = session_.executeCollecting("qr " + quoted(file.string()));
    return printed.empty() ? "the camera sees the picture (" + std::to_string(bytes.size()) + " bytes)\n"
                           : printed;
}

void BrowserFace::stop() {
    // The server is missing when start() was never called. The call closes the listening socket,
    // which makes listen_after_bind return and its thread end.
    if (server_) server_->stop();
}

}  // namespace lumora::app
