/*
 * Runs one POP3 session over the inherited socket: connect() secures the link, logs in and counts
 * the messages, and the two retrievals then work on that session. A command goes out through
 * command(), which reads one status line through readStatus(); where the reply has more lines,
 * readLines() must follow and take them up to the closing ".", or the next command would read
 * leftovers as its status. A "-ERR" becomes a MailError whose text still decides what connect()
 * does with it. Results stay in members until a later retrieval replaces them.
 */
#include "Platform/Mail/Pop3Client.h"

#include <cctype>
#include <charconv>
#include <fstream>

#include "Platform/Mail/MailError.h"

namespace platform::mail {

// The terminator is tested before the dot is stripped, so a stuffed ".." comes out as the content
// "." and does not end the reply. An empty line stays empty. The result is a view into `line` and
// lives no longer than it.
std::optional<std::string_view> pop3Unstuff(std::string_view line) {
    if (line == ".") return std::nullopt;
    if (!line.empty() && line.front() == '.') line.remove_prefix(1);
    return line;
}

namespace {

// Reads the leading digits only: "12abc" gives 12. Empty text, a negative number or one beyond 64
// bits gives nothing.
std::optional<std::int64_t> toNumber(std::string_view text) {
    std::int64_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || n < 0) return std::nullopt;
    return n;
}

// "a b c" into its first words.
std::vector<std::string_view> words(std::string_view text) {
    // The words are views into `text`, so callers keep a reply in a named string while they use
    // its words.
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        const auto end = text.find(' ', pos);
        const auto stop = end == std::string_view::npos ? text.size() : end;
        // With trailing spaces the scan stops at the end with nothing between, and no empty word
        // is added.
        if (stop > pos) out.push_back(text.substr(pos, stop - pos));
        pos = stop;
    }
    return out;
}

bool isUidl(std::string_view uid) {
    // RFC 1939: 1 to 70 characters from 0x21 to 0x7E.
    if (uid.empty() || uid.size() > 70) return false;
    for (unsigned char c : uid) {
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

Pop3Client::Pop3Client() = default;

Pop3Client::~Pop3Client() {
    // Closes without QUIT; only disconnect() says goodbye to the server.
    closeConnection();
}

std::string Pop3Client::readStatus() {
    const auto line = socket_.readLine(kMaxLine);
    onPITrail(0, cleanServerText(line));
    // The text starts after "+OK ", so "+OK 2 320" answers "2 320" and a bare "+OK" an empty
    // string.
    if (line.starts_with("+OK")) return line.size() > 4 ? line.substr(4) : std::string();
    if (line.starts_with("-ERR")) {
        const auto text = cleanServerText(line);
        onError(1, text);
        throw MailError(text);
    }
    throw MailError(kMailProtocol);
}

// `text` is what goes on the wire and `trail` what the trail event shows, so that the two can
// differ for secrets.
std::string Pop3Client::command(const std::string& text, const std::string& trail) {
    socket_.writeAll(text + "\r\n");
    onPITrail(1, trail);
    return readStatus();
}

// The sink gets each line as a view that is valid only during the call. An exception from the sink
// leaves the rest of the reply unread on the connection.
void Pop3Client::readLines(const std::function<void(std::string_view)>& sink) {
    for (;;) {
        const auto line = socket_.readLine(kMaxLine);
        const auto content = pop3Unstuff(line);
        if (!content) return;
        sink(*content);
    }
}

void Pop3Client::requireConnected() {
    if (!connected()) throw MailError(kMailNotConnected);
}

void Pop3Client::connect() {
    if (connected()) return;
    auto greeting = [&] { readStatus(); };
    try {
        // The callback handles a connection that starts in the clear: it reads the greeting, asks
        // for the capabilities and answers whether the server agreed to STLS. A refused STLS
        // throws from command().
        const bool implicit = openSecure(995, [&] {
            greeting();
            bool offered = false;
            try {
                command("CAPA", "CAPA");
                readLines([&](std::string_view line) {
                    auto w = words(line);
                    // The match does not stop the reading, because the capability list has to be
                    // consumed before STLS can be sent.
                    if (!w.empty() && (w[0] == "STLS" || w[0] == "stls")) offered = true;
                });
            } catch (const MailError& e) {
                // A server without CAPA offers no STLS either; any other
                // failure is the connection's own.
                if (!std::string(e.what()).starts_with("-ERR")) throw;
            }
            if (!offered) return false;
            command("STLS", "STLS");
            return true;
        });
        // The greeting is read once per connection: in the callback above, or here when
        // openSecure() returns true.
        if (implicit) greeting();
        try {
            // Both login commands give the trail a masked text, which keeps the account name and
            // password out of it.
            command("USER " + user_, "USER ****");
            command("PASS " + password_, "PASS ****");
        } catch (const MailError& e) {
            const std::string text = e.what();
            // Only a refusal by the server is reworded as a failed login; a timeout or a broken
            // connection keeps its own text.
            if (!text.starts_with("-ERR")) throw;
            throw MailError("LOGIN failed: " + text);
        }
        const std::string statReply = command("STAT", "STAT");
        const auto stat = words(statReply);
        // A STAT reply of "3 1200" gives 3 messages; one without a readable number counts as 0.
        messageCount_ = stat.empty() ? 0 : static_cast<int>(toNumber(stat[0]).value_or(0));
        // Set last, so requireConnected() lets no retrieval through before the login and STAT have
        // succeeded.
        connected_.store(true);
    } catch (const MailError& e) {
        closeConnection();
        onError(1, e.what());
        throw;
    }
}

void Pop3Client::disconnect() {
    // An interrupted socket gets no QUIT, and otherwise the short timeout keeps an unresponsive
    // server from holding up the close.
    if (connected() && !socket_.interrupted()) {
        try {
            socket_.setTimeout(std::chrono::seconds(2));
            command("QUIT", "QUIT");
        } catch (const MailError&) {
            // Closing anyway.
        }
    }
    closeConnection();
}

void Pop3Client::setMessageUid(const std::string& uid) {
    // A rejected UID leaves the one set earlier in place.
    if (!isUidl(uid)) throw MailError("Invalid message UID.");
    uid_ = uid;
}

void Pop3Client::retrieveHeaders() {
    requireConnected();
    const auto n = std::to_string(messageNumber_);
    // Cleared before the first command, so a failure does not leave the previous message's UID and
    // size standing.
    currentUid_.clear();
    messageSize_ = 0;
    const std::string uidlReply = command("UIDL " + n, "UIDL " + n);
    const auto uidl = words(uidlReply);
    // The reply holds the number and then the UID: "4 abc" gives "abc". An ill-formed UID leaves
    // the member empty and the retrieval goes on.
    if (uidl.size() >= 2 && isUidl(uidl[1])) currentUid_ = std::string(uidl[1]);
    const auto getSize = setting("getmessagesize");
    if (getSize == "True" || getSize == "true" || getSize == "Yes") {
        const std::string listReply = command("LIST " + n, "LIST " + n);
        const auto list = words(listReply);
        if (list.size() >= 2) messageSize_ = toNumber(list[1]).value_or(0);
    }
    command("TOP " + n + " 0", "TOP " + n + " 0");
    headers_.clear();
    bool inHeader = true;
    readLines([&](std::string_view line) {
        // Lines after the blank one are skipped but still read, up to the terminator.
        if (!inHeader) return;
        if (line.empty()) {
            inHeader = false;
            return;
        }
        // The 2 is the CRLF added back below. A header block over the limit fails here, while
        // retrieve() leaves out the lines that do not fit.
        if (headers_.size() + line.size() + 2 > kMaxHeaderBlock) throw MailError(kMailTooLong);
        headers_.append(line);
        headers_ += "\r\n";
    });
    raiseHeaders(headers_);
    onEndTransfer(0);
}

void Pop3Client::retrieve() {
    requireConnected();
    if (uid_.empty()) throw MailError("No message UID set.");
    // The number the recorded message has in this session.
    int number = 0;
    std::int64_t size = 0;
    command("UIDL", "UIDL");
    // Message numbers hold for one session only, so the whole UIDL list is searched for the
    // recorded UID. The first match counts, and the remaining lines are still consumed.
    readLines([&](std::string_view line) {
        const auto w = words(line);
        if (w.size() >= 2 && w[1] == uid_ && number == 0)
            number = static_cast<int>(toNumber(w[0]).value_or(0));
    });
    if (number == 0) throw MailError(kMailMessageGone);
    const auto n = std::to_string(number);
    const std::string listReply = command("LIST " + n, "LIST " + n);
    const auto list = words(listReply);
    if (list.size() >= 2) size = toNumber(list[1]).value_or(0);
    messageSize_ = size;
    currentUid_ = uid_;
    std::ofstream file;
    // Opened before RETR is sent, so a path that cannot be written fails with no message on its
    // way. An existing file is emptied. Without a path the body is read and only counted.
    if (!localFile_.empty()) {
        file.open(localFile_, std::ios::binary | std::ios::trunc);
        if (!file) throw MailError(kMailFileFailed);
    }
    command("RETR " + n, "RETR " + n);
    onStartTransfer(0);
    headers_.clear();
    bool inHeader = true;
    std::int64_t done = 0;
    int lastPercent = -1;
    readLines([&](std::string_view line) {
        if (inHeader) {
            if (line.empty()) {
                inHeader = false;
            } else if (headers_.size() + line.size() + 2 <= kMaxHeaderBlock) {
                headers_.append(line);
                headers_ += "\r\n";
            }
        }
        if (file.is_open()) {
            file.write(line.data(), static_cast<std::streamsize>(line.size()));
            file.write("\r\n", 2);
            if (!file) throw MailError(kMailFileFailed);
        }
        // Counts each line with its CRLF and without stuffed dots. With a size of 3000, 1500 bytes
        // give 50 percent; the cap holds when the reported size is too small, and an unknown size
        // stays at 0.
        done += static_cast<std::int64_t>(line.size() + 2);
        const int percent = size > 0 ? static_cast<int>(std::min<std::int64_t>(100, done * 100 / size)) : 0;
        // Starting from -1 makes the first line raise an event; after that one is raised only when
        // the whole percentage changes.
        if (percent != lastPercent) {
            lastPercent = percent;
            onTransfer(0, done, percent, "");
        }
    });
    if (file.is_open()) {
        // Closing flushes the buffer, so a write error such as a full disk may show only now; it
        // must be checked before the end of the transfer is reported.
        file.close();
        if (!file) throw MailError(kMailFileFailed);
    }
    raiseHeaders(headers_);
    onEndTransfer(0);
}

void Pop3Client::onMessageList(int, const std::string&, std::int64_t) {}

}  // namespace platform::mail
