/*
 * Keeps the settings, opens the connection under the TLS rules, and splits header blocks into
 * events. openSecure drops the old connection, checks mode, credentials and host, then lets
 * socket_ connect and start TLS, either at once or after the protocol's upgrade step. It leaves
 * connected_ false, so a secured connection does not yet count as logged in. The event methods
 * have empty bodies, so a subclass overrides just those it wants.
 */
#include "Platform/Mail/MailSession.h"

#include <cctype>

#include "Platform/Mail/MailError.h"

namespace platform::mail {

namespace {

std::string canonicalName(std::string_view name) {
    std::string out;
    for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

MailSession::MailSession() = default;
MailSession::~MailSession() = default;

// Text without '=' is a query, and an unset name answers "". The split is at the first '=', so
// "A=b=c" stores "b=c" under "a". The value is kept as given even where the number taken from it
// is capped or replaced.
std::string MailSession::config(std::string_view text) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return setting(canonicalName(text));
    const auto name = canonicalName(text.substr(0, eq));
    const std::string value(text.substr(eq + 1));
    settings_[name] = value;
    if (name == "inbuffersize") {
        try {
            const auto size = std::stoul(value);
            // The cap is 1 << 24, or 16777216 bytes. Text that is no number goes to the socket as
            // 0, which it turns into its own default of 65536.
            socket_.setChunkSize(size > (1u << 24) ? (1u << 24) : size);
        } catch (const std::exception&) {
            socket_.setChunkSize(0);
        }
    } else if (name == "timeout") {
        try {
            timeoutSeconds_ = std::stoi(value);
        } catch (const std::exception&) {
            // Zero makes timeoutDuration() fall back to 60 seconds, so an unreadable value never
            // removes the limit.
            timeoutSeconds_ = 0;
        }
    }
    return {};
}

std::string MailSession::setting(const std::string& name) const {
    const auto it = settings_.find(name);
    return it == settings_.end() ? std::string() : it->second;
}

void MailSession::setMailServer(const std::string& host) {
    // 253 characters is the longest DNS name in text form. Colons and brackets are let through for
    // IPv6 literals. On a refusal host_ keeps its former value.
    bool ok = !host.empty() && host.size() <= 253;
    for (unsigned char c : host) {
        ok = ok && (std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_' || c == '[' || c == ']');
    }
    if (!ok) throw MailError(kMailInvalidHost);
    host_ = host;
}

std::chrono::milliseconds MailSession::timeoutDuration() const {
    return std::chrono::seconds(timeoutSeconds_ > 0 ? timeoutSeconds_ : 60);
}

void MailSession::interrupt() {
    socket_.interrupt();
}

void MailSession::checkCredential(const std::string& text) {
    // The explicit length 3 keeps the NUL in the search set; without it the string would end
    // before that character. A CR or LF inside a credential would end the command line early and
    // turn the rest into another command.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw MailError(kMailBadCredential);
}

std::string MailSession::cleanServerText(std::string_view text) {
    std::string out;
    // The cut to 200 bytes comes before the filter, so the result can be shorter. Bytes from 0x80
    // up pass, which keeps non-ASCII text.
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    }
    return out;
}

bool MailSession::openSecure(int tlsPort, const std::function<bool()>& upgrade) {
    closeConnection();
    // In mode 0 the port decides: with a tlsPort of 993, port 993 means implicit TLS and port 143
    // means the upgrade. Mode 1 is implicit on any port.
    const bool implicit = sslStartMode_ == 1 || (sslStartMode_ == 0 && port_ == tlsPort);
    if (sslStartMode_ < 0 || sslStartMode_ > 2) throw MailError(kMailNotSecure);
    checkCredential(user_);
    checkCredential(password_);
    if (host_.empty()) throw MailError(kMailInvalidHost);
    // An interrupt left from an earlier operation would make open() fail at its first check. One
    // that arrives after this line ends the new attempt.
    socket_.clearInterrupt();
    socket_.open(host_, port_, timeoutDuration());
    if (implicit) {
        socket_.startTls(host_);
    }
    if (!implicit) {
        // The upgrade step has to read the server's whole answer, because startTls() refuses to
        // begin while clear bytes are still buffered.
        if (!upgrade()) throw MailError(kMailNoStartTls);
        socket_.startTls(host_);
    }
    bool accept = true;
    // startTls() has already raised if the trust store refused the chain, so accept starts as true
    // and the handler can only turn it into a refusal.
    onSSLServerAuthentication(host_, "", "OK", 0, accept);
    if (!accept) throw MailError(kMailUntrusted);
    onConnectionStatus("Remote host connection complete.", 0, "Connected to " + host_ + ".");
    return implicit;
}

void MailSession::closeConnection() {
    socket_.close();
    connected_.store(false);
}

void forEachHeader(std::string_view block,
                   const std::function<void(const std::string&, const std::string&)>& each) {
    std::string field, value;
    // A field is handed over only when the next one starts or the block ends, since until then a
    // folded line may still extend its value.
    auto flush = [&] {
        if (!field.empty()) each(field, value);
        field.clear();
        value.clear();
    };
    std::size_t pos = 0;
    while (pos < block.size()) {
        auto end = block.find('\n', pos);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        // "Subject: one" followed by an indented "two" gives the value "one two". With no field
        // open there is nothing to extend, and the line is read as a new one.
        if ((line.front() == ' ' || line.front() == '\t') && !field.empty()) {
            value += ' ';
            auto rest = line;
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            value += rest;
            continue;
        }
        flush();
        const auto colon = line.find(':');
        // A line with no colon or no name is dropped. The flush before it has already closed the
        // previous field, so later folded lines cannot attach to that one.
        if (colon == std::string_view::npos || colon == 0) continue;
        field.assign(line.substr(0, colon));
        auto rest = line.substr(colon + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        value.assign(rest);
    }
    flush();
}

void MailSession::raiseHeaders(std::string_view block) {
    forEachHeader(block,
                  [this](const std::string& field, const std::string& value) { onHeader(field, value); });
}

void MailSession::onConnectionStatus(const std::string&, int, const std::string&) {}
void MailSession::onSSLServerAuthentication(const std::string&, const std::string&, const std::string&, int,
                                            bool&) {}
void MailSession::onTransfer(int, std::int64_t, int, const std::string&) {}
void MailSession::onStartTransfer(int) {}
void MailSession::onEndTransfer(int) {}
void MailSession::onHeader(const std::string&, const std::string&) {}
void MailSession::onError(int, const std::string&) {}
void MailSession::onPITrail(int, const std::string&) {}

}  // namespace platform::mail
