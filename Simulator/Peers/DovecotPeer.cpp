/*
 * Sets up a standalone Dovecot over a Maildir of given messages and runs it on loopback. The
 * constructor checks the options, settles which user owns the mail, fills the folder and then
 * calls start, which picks four ports, writes them into the configuration and waits until all
 * listeners answer. A failed start is repeated with new ports, so the port numbers are final only
 * once construction has succeeded. After that, messages are added straight to the Maildir, without
 * going through the server. The destructor ends the process but leaves the folder to the caller.
 */
#include "Simulator/Peers/DovecotPeer.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Simulator/Peers/TempDir.h"

namespace lumora::peers {

namespace {

const char* const kDovecotBinary = "/usr/sbin/dovecot";

// A port of 127.0.0.1 that was free a moment ago. Dovecot binds it itself,
// so another process may take it in between: the start is retried then.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no socket for a free port");
    // The port stays 0, which asks the kernel to choose a free one; getsockname then writes its
    // choice back into this struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Gives a connected socket that the caller has to close, or -1 when nobody accepts.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool accepts(int port) {
    const int fd = connectTo(port);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// Until its authentication process is up, Dovecot greets with a "Waiting
// for authentication" line first; a client then meets two greetings. Ready
// means the clear IMAP listener greets at once with its real greeting.
bool greetsReady(int port) {
    const int fd = connectTo(port);
    if (fd < 0) return false;
    // A listener that accepts but stays silent would otherwise block recv for good, and start
    // would never get to check its deadline.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[512];
    const auto n = ::recv(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (n <= 0) return false;
    const std::string greeting(buf, static_cast<std::size_t>(n));
    // A greeting such as "* OK Dovecot ready." passes. One that arrives cut off before "ready"
    // counts as not ready, and start asks again on its next round.
    return greeting.find("Waiting") == std::string::npos && greeting.find("ready") != std::string::npos;
}

void chownTree(const std::filesystem::path& top, unsigned uid, unsigned gid) {
    // The iterator below yields only what lies under the top folder, so the top needs its own
    // call. Entries get lchown, which changes a symbolic link itself and not its target.
    [[maybe_unused]] int rc = ::chown(top.c_str(), uid, gid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        rc = ::lchown(entry.path().c_str(), uid, gid);
    }
}

}  // namespace

bool DovecotPeer::available() {
    return ::access(kDovecotBinary, X_OK) == 0;
}

DovecotPeer::DovecotPeer(Options options) : options_(std::move(options)) {
    if (!available()) throw std::runtime_error("dovecot is not installed (dovecot-imapd, dovecot-pop3d)");
    if (options_.password.find_first_of(":\r\n") != std::string::npos ||
        options_.user.find_first_of(":\r\n") != std::string::npos) {
        throw std::runtime_error("the passwd-file takes no ':' or line break in a user or password");
    }
    const bool root = ::geteuid() == 0;
    // Without root these stay the caller's own ids, and no file has to change owner.
    mailUid_ = ::geteuid();
    mailGid_ = ::getegid();
    if (root) {
        // Dovecot runs no mail process as root.
        if (const passwd* nobody = ::getpwnam("nobody")) mailUid_ = nobody->pw_uid;
        if (const group* nogroup = ::getgrnam("nogroup")) mailGid_ = nogroup->gr_gid;
        // The mail processes run as another user then, and must be able to pass through this
        // folder to reach the Maildir.
        std::filesystem::permissions(options_.folder, std::filesystem::perms(0755));
    }
    maildir_ = options_.folder / "Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(maildir_ / sub);
    // Names in time order: Dovecot gives UIDs to new files in name order.
    long stamp = 1700000000;
    for (const auto& message : options_.messages) {
        // The first message becomes 1700000000.M1P1.lumora:2,S and the second
        // 1700000001.M1P1.lumora:2,S. The numbers have equally many digits, so name order is the
        // order of options_.messages. The S flag marks a message as seen.
        const auto name = std::to_string(stamp++) + ".M1P1.lumora:2,S";
        std::filesystem::copy_file(message, maildir_ / "cur" / name);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Dovecot starts.
    std::ofstream(options_.folder / "passwd")
        << options_.user << ":{PLAIN}" << options_.password << "::::::\n";
    std::filesystem::create_directories(options_.folder / "run");
    std::filesystem::create_directories(options_.folder / "state");
    // Comes after the copying, so that the seeded messages change owner along with the folders.
    if (root) chownTree(maildir_, mailUid_, mailGid_);
    std::exception_ptr last;
    // Each attempt can wait up to 15 s, so a Dovecot that runs but never answers holds the
    // constructor for more than a minute.
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            start();
            return;
        } catch (const std::exception&) {
            last = std::current_exception();
            process_.reset();
        }
    }
    // Reached only when all five attempts threw, so there is an exception to pass on.
    std::rethrow_exception(last);
}

DovecotPeer::~DovecotPeer() {
    if (process_) process_->stop();
}

// Needs the ports, the Maildir path and the mail ids to be set, and overwrites the file of an
// earlier attempt. The "<" before the certificate and key paths tells Dovecot to read the value
// from that file. The extra configuration is written last, so a setting repeated there replaces
// the one above it.
void DovecotPeer::writeConfiguration() {
    const auto& f = options_.folder;
    const passwd* me = ::getpwuid(::geteuid());
    // Copied at once, because the record lies in static storage that a later lookup may overwrite.
    const std::string runningUser = me ? me->pw_name : "root";
    std::ofstream c(f / "dovecot.conf");
    c << "base_dir = " << (f / "run").string() << "\n"
      << "state_dir = " << (f / "state").string() << "\n"
      << "log_path = " << (f / "dovecot.log").string() << "\n"
      << "info_log_path = " << (f / "dovecot.log").string() << "\n"
      << "protocols = imap pop3\n"
      << "listen = 127.0.0.1\n"
      << "default_internal_user = " << runningUser << "\n"
      << "default_internal_group = " << (::getgrgid(::getegid()) ? ::getgrgid(::getegid())->gr_name : "root")
      << "\n"
      // The login processes refuse to run as root.
      << "default_login_user = " << (::geteuid() == 0 ? std::string("nobody") : runningUser) << "\n"
      << "first_valid_uid = " << mailUid_ << "\n"
      << "first_valid_gid = " << mailGid_ << "\n"
      << "ssl = yes\n"
      << "ssl_cert = <" << options_.certificateChainFile.string() << "\n"
      << "ssl_key = <" << options_.keyFile.string() << "\n"
      << "ssl_min_protocol = TLSv1.2\n"
      << "disable_plaintext_auth = yes\n"
      << "auth_mechanisms = plain login\n"
      << "auth_failure_delay = 0\n"
      << "mail_location = maildir:" << maildir_.string() << "\n"
      << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << (f / "passwd").string() << "\n}\n"
      << "userdb {\n  driver = static\n  args = uid=" << mailUid_ << " gid=" << mailGid_
      << " home=" << maildir_.string() << "\n}\n"
      << "service imap-login {\n  chroot =\n"
      << "  inet_listener imap {\n    address = 127.0.0.1\n    port = " << imapPort_ << "\n  }\n"
      << "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " << imapsPort_
      << "\n    ssl = yes\n  }\n}\n"
      << "service pop3-login {\n  chroot =\n"
      << "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << pop3Port_ << "\n  }\n"
      << "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " << pop3sPort_
      << "\n    ssl = yes\n  }\n}\n"
      << "service anvil {\n  chroot =\n}\n"
      << "service imap-urlauth-login {\n  chroot =\n}\n"
      << "pop3_uidl_format = %08Xu%08Xv\n"
      << options_.extraConfiguration << "\n";
}

void DovecotPeer::start() {
    imapPort_ = freeLoopbackPort();
    imapsPort_ = freeLoopbackPort();
    pop3Port_ = freeLoopbackPort();
    pop3sPort_ = freeLoopbackPort();
    writeConfiguration();
    // With -F Dovecot stays in the foreground, so it remains the direct child that PeerProcess
    // watches and signals.
    process_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{kDovecotBinary, "-F", "-c", (options_.folder / "dovecot.conf").string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        // A Dovecot that has already exited, for instance because a port was taken, fails here at
        // once without using up the deadline.
        if (!process_->isRunning()) break;
        // The greeting is checked last, as it alone can block for a second; the plain connects
        // before it fail quickly while the listeners are missing.
        if (accepts(imapsPort_) && accepts(pop3Port_) && accepts(pop3sPort_) && greetsReady(imapPort_))
            return;
        // A peer lives in real time: waiting for its sockets is a real wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string output = process_->output();
    // The next attempt uses the same run and state folders, so this Dovecot has to be gone before
    // it begins.
    process_->stop();
    throw std::runtime_error("dovecot did not start: " + output + "\n" + log());
}

void DovecotPeer::deliver(const std::string& name, const std::string& content) {
    // The message is written in tmp/ and then renamed within the same Maildir, so Dovecot cannot
    // pick up a half-written file. The name becomes part of a file name and must not contain a
    // slash.
    const auto tmp = maildir_ / "tmp" / name;
    std::ofstream(tmp, std::ios::binary) << content;
    // The owner changes before the rename, so the mail user can read the message as soon as it
    // appears in cur/.
    if (::geteuid() == 0 && ::chown(tmp.c_str(), mailUid_, mailGid_) != 0) {
        throw std::runtime_error("cannot hand the message to the mail user");
    }
    // Into cur/, unread, under a name after every seeded one: Dovecot's first
    // look at the mailbox numbers new/ before cur/, so a message put in new/
    // before anyone logged in would become the oldest by number and page in
    // last although it is the newest mail.
    static std::atomic<long> stamp{1800000000};
    // The empty flag list after ":2," means unread. For the name "a" the first file is
    // 1800000000.a:2, which sorts after the seeded names that start at 1700000000.
    std::filesystem::rename(tmp, maildir_ / "cur" / (std::to_string(stamp++) + "." + name + ":2,"));
}

std::string DovecotPeer::log() const {
    return readFile(options_.folder / "dovecot.log");
}

}  // namespace lumora::peers
