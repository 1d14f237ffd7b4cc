#include "Platform/UI/Web/BrowserProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "Platform/Foundation/Log.h"

extern char** environ;

namespace platform {

namespace {

// Descriptors above the standard ones and the two the browser expects, so
// that placing a pipe end on 3 or 4 in the child never meets another of them.
constexpr int kFirstFreeFd = 10;

Error posixError(int code, const std::string& what) {
    return Error{kPosixErrorDomain, code, what + ": " + std::strerror(code)};
}

int lifted(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    ::close(fd);
    return high;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::string BrowserProcess::executable() {
    const char* custom = std::getenv("LUMORA_CHROMIUM");
    if (custom && *custom) return custom;
    // What the launcher would end by running; the flags it adds that matter
    // here are among flags().
    if (::access(kDebianChromium, X_OK) == 0) return kDebianChromium;
    return "chromium";
}

bool BrowserProcess::isKeyHash(const std::string& text) {
    // 32 bytes are 43 characters of the base64 alphabet and one "=", so a
    // hash can neither end the flag's list nor start another flag.
    if (text.size() != 44 || text.back() != '=') return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alphabet) return false;
    }
    return true;
}

std::vector<std::string> BrowserProcess::flags(const std::vector<std::string>& trustedKeys) {
    std::vector<std::string> f = {
        "--headless",
        "--remote-debugging-pipe",  // the protocol on fds 3 and 4; no port is opened
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-sync",
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--password-store=basic",
        "--use-mock-keychain",
        "--mute-audio",
        "--hide-scrollbars",
        // A failed page is not loaded again behind the view's back: the
        // browser's own retry of a network error (after 1, 5, 30 s and on)
        // is a switch of its own, not a feature.
        "--disable-auto-reload",
        // A page shown again after "back" is loaded again, so the view hears
        // of it.
        "--disable-features=BackForwardCache,Translate,MediaRouter,OptimizationHints",
    };
    // As Debian's launcher adds them: no hyperlink auditing pings, and the
    // browser's shared memory in the temporary folder where /dev/shm holds
    // too little for it (a container's), since it crashes when that runs out.
    f.push_back("--disable-pings");
    struct statvfs shm {};
    constexpr unsigned long long kShmTheBrowserNeeds = 4080218931ULL;  // the launcher's 3.8 GB
    if (::statvfs("/dev/shm", &shm) != 0 ||
        static_cast<unsigned long long>(shm.f_bavail) * shm.f_frsize < kShmTheBrowserNeeds)
        f.push_back("--disable-dev-shm-usage");
    // Chromium refuses to run its sandbox as root; anywhere else it keeps it.
    if (::geteuid() == 0) f.push_back("--no-sandbox");
    std::string keys;
    for (const auto& key : trustedKeys) {
        if (!isKeyHash(key)) continue;
        if (!keys.empty()) keys += ",";
        keys += key;
    }
    // Trust by key only: certificate errors in general are never ignored.
    if (!keys.empty()) f.push_back("--ignore-certificate-errors-spki-list=" + keys);
    return f;
}

std::optional<BrowserProcess> BrowserProcess::start(std::optional<Error>& error,
                                                    const std::vector<std::string>& trustedKeys) {
    BrowserProcess p;
    std::error_code ec;
    std::string templ = (std::filesystem::temp_directory_path(ec) / "lumora-browser-XXXXXX").string();
    if (ec) templ = "/tmp/lumora-browser-XXXXXX";
    if (!::mkdtemp(templ.data())) {  // made 0700
        error = posixError(errno, "browser profile folder");
        return std::nullopt;
    }
    p.profile_ = templ;

    int toBrowser[2];
    int fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0) {
        error = posixError(errno, "browser pipe");
        return std::nullopt;
    }
    if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        error = posixError(errno, "browser pipe");
        ::close(toBrowser[0]);
        ::close(toBrowser[1]);
        return std::nullopt;
    }
    int childIn = lifted(toBrowser[0]);
    p.commandFd_ = lifted(toBrowser[1]);
    p.replyFd_ = lifted(fromBrowser[0]);
    int childOut = lifted(fromBrowser[1]);

    std::vector<std::string> args = {executable()};
    for (auto& f : flags(trustedKeys)) args.push_back(std::move(f));
    args.push_back("--user-data-dir=" + p.profile_.string());
    args.push_back("about:blank");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    // dup2 onto another number clears close-on-exec on the copy only.
    ::posix_spawn_file_actions_adddup2(&actions, childIn, 3);
    ::posix_spawn_file_actions_adddup2(&actions, childOut, 4);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &none);
    short spawnFlags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK;
    ::posix_spawnattr_setflags(&attr, spawnFlags);
    const int rc = ::posix_spawnp(&p.pid_, argv[0], &actions, &attr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    closeFd(childIn);
    closeFd(childOut);
    if (rc != 0) {
        p.pid_ = -1;
        error = posixError(rc, "cannot start " + args[0]);
        return std::nullopt;
    }
    return std::optional<BrowserProcess>(std::move(p));
}

BrowserProcess::BrowserProcess(BrowserProcess&& other) noexcept
    : pid_(other.pid_),
      commandFd_(other.commandFd_),
      replyFd_(other.replyFd_),
      profile_(std::move(other.profile_)) {
    other.pid_ = -1;
    other.commandFd_ = -1;
    other.replyFd_ = -1;
    other.profile_.clear();
}

BrowserProcess::~BrowserProcess() {
    end();
}

void BrowserProcess::end() {
    closeFd(commandFd_);
    closeFd(replyFd_);
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (!profile_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(profile_, ec);
        if (ec) Log::warning(LogCategory::App, "browser profile folder not removed: " + ec.message());
        profile_.clear();
    }
}

}  // namespace platform
