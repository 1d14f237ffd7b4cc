/*
 * Speaks IMAP over one socket: each operation sends a tagged command, reads replies until the
 * tagged end and hands the untagged ones to a callback. readReply gathers a reply with its
 * literals, and can divert the body of a fetched section to a file or to text_ while it arrives.
 * Connect first, then open a mailbox and set a message set or UID before fetching. Results go out
 * through the on... callbacks and the fields that the last fetch filled; failures are thrown as
 * MailError.
 */
#include "Platform/Mail/ImapClient.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>

#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/MailError.h"

namespace platform::mail {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

// "{123}" or "{123+}" at the end of a line: the literal's size.
std::optional<std::uint64_t> literalSize(std::string_view line, std::size_t& open) {
    // A literal announces its byte count at the end of a line: in "BODY[TEXT] {123}" open becomes
    // 11 and digits "123".
    if (line.empty() || line.back() != '}') return std::nullopt;
    open = line.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    auto digits = line.substr(open + 1, line.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
    // Nineteen digits always fit 64 bits; twenty might not.
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return n;
}

// "* 12 FETCH (...": other untagged replies (EXISTS, EXPUNGE) pass by.
bool isFetchReply(const std::string& wire) {
    // The search starts after "* ", so in "* 12 FETCH (" it finds the space at 4 and compares the
    // seven characters from there. The first 32 characters are enough for any message number, and
    // a large body is not copied for it.
    const auto head = upper(std::string_view(wire).substr(0, std::min<std::size_t>(wire.size(), 32)));
    const auto at = head.find(' ', 2);
    return at != std::string::npos && head.compare(at, 7, " FETCH ") == 0;
}

// Checks the characters, not the grammar. The set goes into the command unquoted, so blanks and
// line ends must not get in. "1:5,9" and "1:*" pass.
bool isSequenceSet(std::string_view set) {
    if (set.empty() || set.size() > 1000) return false;
    for (char c : set) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != ':' && c != ',' && c != '*') return false;
    }
    return true;
}

std::string addressText(const std::vector<ImapAddress>& list) {
    std::string out;
    for (const auto& a : list) {
        if (!out.empty()) out += ", ";
        const auto name = a.name ? decodeEncodedWords(*a.name) : std::string();
        if (name.empty()) {
            out += a.address();
        } else {
            out += name + " <" + a.address() + ">";
        }
    }
    return out;
}

}  // namespace

namespace {

// Undoes a part's transfer encoding chunk by chunk, so a large part never
// has to be held to be decoded. Encodings other than base64 and
// quoted-printable (7bit, 8bit, binary, unknown) pass unchanged.
class TransferDecoder {
public:
    // The GMime state is set up only for the two encodings that need decoding, so step and flush
    // may be called only while active() is true.
    explicit TransferDecoder(const std::string& encoding) {
        const auto kind = g_mime_content_encoding_from_string(encoding.c_str());
        active_ = kind == GMIME_CONTENT_ENCODING_BASE64 || kind == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        if (active_) g_mime_encoding_init_decode(&state_, kind);
    }
    bool active() const { return active_; }
    // The decoded bytes of the next chunk (valid until the next call).
    std::string_view step(const char* bytes, std::size_t n) {
        // The first size is GMime's upper bound for the output, the second what it wrote. A group
        // split between two chunks waits in state_ for the next call.
        out_.resize(g_mime_encoding_outlen(&state_, n));
        out_.resize(g_mime_encoding_step(&state_, bytes, n, out_.data()));
        return out_;
    }
    // Gives out what the state still holds; call it once, after the last chunk. It overwrites the
    // buffer that the last step returned.
    std::string_view flush() {
        static const char nothing = 0;
        out_.resize(g_mime_encoding_outlen(&state_, 0) + 8);
        out_.resize(g_mime_encoding_flush(&state_, &nothing, 0, out_.data()));
        return out_;
    }

private:
    GMimeEncoding state_{};
    bool active_ = false;
    std::string out_;
};

}  // namespace

// Where a fetched section goes while it arrives.
struct ImapClient::Stream {
    std::string section;
    std::ofstream* file = nullptr;
    // Set once a literal has gone to this stream. Later literals of the command then stay in the
    // reply, and fetchSection knows that the text is already stored.
    bool used = false;
    TransferDecoder* decoder = nullptr;
};

ImapClient::ImapClient() = default;

// Closes without LOGOUT; disconnect is the way to say goodbye to the server first.
ImapClient::~ImapClient() {
    closeConnection();
}

// The types are 0 for To, 1 for Cc and 2 for Bcc, as reportFetch stores them; -1 means that there
// is no such recipient.
int ImapClient::messageRecipientType(int i) const {
    return i >= 0 && i < messageRecipientCount() ? recipients_[static_cast<std::size_t>(i)].type : -1;
}

std::string ImapClient::messageRecipientName(int i) const {
    return i >= 0 && i < messageRecipientCount() ? recipients_[static_cast<std::size_t>(i)].name
                                                 : std::string();
}

std::string ImapClient::messageRecipientAddress(int i) const {
    return i >= 0 && i < messageRecipientCount() ? recipients_[static_cast<std::size_t>(i)].address
                                                 : std::string();
}

// Tells the error callback and then throws, so it does not return and callers need no else branch.
// Code that throws MailError directly skips the callback.
void ImapClient::failed(const std::string& text) {
    onError(1, text);
    throw MailError(text);
}

// Returns one whole reply. A line that ends in a literal's size is followed by that many raw bytes
// and then by the rest of the reply, so the loop goes on until a line ends without one: "* 1 FETCH
// (BODY[TEXT] {5}", five bytes, then ")".
std::string ImapClient::readReply(Stream* stream) {
    std::string wire;
    for (;;) {
        std::string line = socket_.readLine(kMaxLine);
        std::size_t open = 0;
        const auto size = literalSize(line, open);
        if (!size) {
            wire += line;
            wire += "\r\n";
            if (wire.size() > kMaxReply) throw MailError(kMailTooLong);
            return wire;
        }
        std::string_view prefix(line.data(), open);
        while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
        // The request says BODY.PEEK[...], but the server answers with BODY[...], so that is the
        // name to look for just before the size.
        const std::string wanted = "BODY[" + upper(stream ? stream->section : std::string()) + "]";
        const bool streamed = stream && !stream->used && upper(prefix).ends_with(wanted);
        if (streamed) {
            stream->used = true;
            std::uint64_t done = 0;
            const std::uint64_t total = *size;
            int lastPercent = -1;
            onStartTransfer(0);
            auto keep = [&](std::string_view bytes) {
                if (stream->file) {
                    stream->file->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                    if (!*stream->file) throw MailError(kMailFileFailed);
                } else {
                    // The limit guards memory, so it holds for text_ and not for a file.
                    if (text_.size() + bytes.size() > kMaxLiteral) throw MailError(kMailTooLong);
                    text_.append(bytes);
                }
            };
            const bool decoding = stream->decoder && stream->decoder->active();
            socket_.readExact(total, [&](const char* bytes, std::size_t n) {
                keep(decoding ? stream->decoder->step(bytes, n) : std::string_view(bytes, n));
                done += n;
                // Counts the bytes received, before decoding, and reports only a changed
                // percentage: 512 of 2048 gives 25, and more bytes within the same percent stay
                // silent.
                const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    onTransfer(0, static_cast<std::int64_t>(done), percent, "");
                }
            });
            // Must come after the last chunk and before the transfer is reported as ended, or the
            // decoder's last bytes would be missing.
            if (decoding) keep(stream->decoder->flush());
            onEndTransfer(0);
            // The diverted bytes are replaced by an empty literal, so the parser still sees a
            // well-formed reply and the body is not held a second time.
            wire.append(line, 0, open);
            wire += "{0}\r\n";
        } else {
            // Tested before any byte is read, so an announced size can't make the reply grow past
            // the limit first.
            if (*size > kMaxLiteral) throw MailError(kMailTooLong);
            wire += line;
            wire += "\r\n";
            socket_.readExact(*size, [&](const char* bytes, std::size_t n) { wire.append(bytes, n); });
        }
        // Checked after every literal as well, because a reply made of many small ones does not
        // reach the check at its end until it is complete.
        if (wire.size() > kMaxReply) throw MailError(kMailTooLong);
    }
}

// Sends one command and returns when its tagged OK arrives. `trail` is logged in place of the
// command, which lets LOGIN hide the password. `untagged` runs while the replies are still coming
// in, so it must not send another command on this connection.
void ImapClient::command(const std::string& text, const std::string& trail,
                         const std::function<void(const std::string&)>& untagged, Stream* stream) {
    char tag[16];
    // Tags run from A0001 to A9999 and go on with A0000. One command at a time is open, so reuse
    // is harmless.
    std::snprintf(tag, sizeof tag, "A%04d", ++tagCounter_ % 10000);
    socket_.writeAll(std::string(tag) + " " + text + "\r\n");
    onPITrail(1, std::string(tag) + " " + trail);
    // A reply the caller could not use fails the command only once the
    // command's tagged end is read: the connection stays in step for the
    // next one.
    std::exception_ptr unusable;
    for (;;) {
        const std::string wire = readReply(stream);
        // Only the first line is logged, not the literals that follow it.
        onPITrail(0, cleanServerText(wire.substr(0, wire.find('\r'))));
        if (wire.starts_with("* ")) {
            if (untagged && !unusable) {
                try {
                    untagged(wire);
                } catch (const MailError&) {
                    unusable = std::current_exception();
                }
            }
            continue;
        }
        if (wire.starts_with(std::string(tag) + " ")) {
            if (unusable) std::rethrow_exception(unusable);
            std::string_view rest(wire);
            rest.remove_prefix(std::strlen(tag) + 1);
            rest = rest.substr(0, rest.find('\r'));
            if (startsWithNoCase(rest, "OK")) return;
            // NO and BAD both end here, and the server's own words become the error text.
            throw MailError(cleanServerText(rest));
        }
        // Neither untagged nor ours: a continuation request or a foreign tag means that the two
        // sides are out of step.
        throw MailError(kMailProtocol);
    }
}

// Opens the connection, reads the greeting, moves to TLS where needed and logs in; does nothing
// when already connected. Any MailError on the way closes the connection, is reported once and is
// thrown on.
void ImapClient::connect() {
    if (connected()) return;
    auto greeting = [&] {
        const auto line = socket_.readLine(kMaxLine);
        onPITrail(0, cleanServerText(line));
        if (!startsWithNoCase(line, "* OK") && !startsWithNoCase(line, "* PREAUTH")) {
            throw MailError(cleanServerText(line.empty() ? std::string(kMailProtocol) : line));
        }
    };
    // The old list is dropped first. A reply that can't be parsed leaves it empty, which then
    // counts as no STARTTLS.
    auto readCapabilities = [&] {
        capabilities_.clear();
        command("CAPABILITY", "CAPABILITY", [&](const std::string& wire) {
            if (!startsWithNoCase(wire, "* CAPABILITY ")) return;
            auto values = parseImapValues(wire);
            if (!values) return;
            for (const auto& v : *values) {
                if (auto s = v.string()) capabilities_.push_back(upper(*s));
            }
        });
    };
    try {
        const bool implicit = openSecure(993, [&] {
            greeting();
            readCapabilities();
            if (std::find(capabilities_.begin(), capabilities_.end(), "STARTTLS") == capabilities_.end())
                return false;
            command("STARTTLS", "STARTTLS", nullptr);
            return true;
        });
        // The server greets once. The callback above reads the greeting before STARTTLS; with
        // implicit TLS it is still waiting to be read here.
        if (implicit) greeting();
        const auto user = imapQuoted(user_);
        const auto password = imapQuoted(password_);
        // Both must be expressible as quoted strings before anything of the login is sent.
        if (!user || !password) throw MailError(kMailBadCredential);
        try {
            command("LOGIN " + *user + " " + *password, "LOGIN ****", nullptr);
        } catch (const MailError& e) {
            const std::string text = e.what();
            // Connection failures keep their exact text, so they can still be told apart from a
            // refused login.
            if (text == kMailInterrupted || text == kMailTimedOut || text == kMailConnectionLost) throw;
            throw MailError("LOGIN failed: " + text);
        }
        // Set only after the login, so the operations that test connected() refuse to run before
        // it.
        connected_.store(true);
    } catch (const MailError& e) {
        closeConnection();
        onError(1, e.what());
        throw;
    }
}

// LOGOUT is a courtesy: it gets two seconds, its failure is ignored and an interrupted socket
// skips it. The connection is closed in each case.
void ImapClient::disconnect() {
    if (connected() && !socket_.interrupted()) {
        try {
            socket_.setTimeout(std::chrono::seconds(2));
            command("LOGOUT", "LOGOUT", nullptr);
        } catch (const MailError&) {
            // Closing anyway.
        }
    }
    closeConnection();
}

void ImapClient::selectMailbox() {
    const auto name = imapQuoted(mailbox_);
    if (!name) failed(kMailProtocol);
    // The server reports the size as "* 42 EXISTS": the third value names the reply and the second
    // is the count. Other untagged replies are ignored.
    command("SELECT " + *name, "SELECT " + *name, [&](const std::string& wire) {
        auto values = parseImapValues(wire);
        if (values && values->size() >= 3 && upper((*values)[2].text) == "EXISTS") {
            messageCount_ = std::atoi((*values)[1].text.c_str());
        }
    });
}

// Like selectMailbox, but EXAMINE opens the mailbox read-only.
void ImapClient::examineMailbox() {
    if (!connected()) failed(kMailNotConnected);
    const auto name = imapQuoted(mailbox_);
    if (!name) failed(kMailProtocol);
    command("EXAMINE " + *name, "EXAMINE " + *name, [&](const std::string& wire) {
        auto values = parseImapValues(wire);
        if (values && values->size() >= 3 && upper((*values)[2].text) == "EXISTS") {
            messageCount_ = std::atoi((*values)[1].text.c_str());
        }
    });
}

void ImapClient::setMessageSet(const std::string& set) {
    if (!isSequenceSet(set)) throw MailError("Invalid message set.");
    messageSet_ = set;
}

void ImapClient::setMessageUid(const std::string& uid) {
    // UIDs are 32-bit numbers, at most 4294967295, hence ten digits. Digits alone also keep the
    // UID from altering the command it is pasted into.
    if (uid.empty() || uid.size() > 10 || uid.find_first_not_of("0123456789") != std::string::npos) {
        throw MailError("Invalid message UID.");
    }
    uid_ = uid;
}

void ImapClient::requireUid() const {
    if (uid_.empty()) throw MailError("No message UID set.");
}

// Publishes one message. The UID, the unreadable mark and the recipients are stored before any
// callback runs, so handlers can query them; the parts are reported before the message itself. The
// next message overwrites these fields, so a handler has to take what it needs.
void ImapClient::reportFetch(const ImapFetch& fetch) {
    currentUid_ = fetch.uid.value_or("");
    partsUnreadable_ = fetch.bodyStructureUnreadable;
    recipients_.clear();
    if (fetch.envelope) {
        const auto& e = *fetch.envelope;
        auto add = [&](const std::vector<ImapAddress>& list, int type) {
            for (const auto& a : list) {
                recipients_.push_back(
                    {type, a.name ? decodeEncodedWords(*a.name) : std::string(), a.address()});
            }
        };
        add(e.to, 0);
        add(e.cc, 1);
        add(e.bcc, 2);
    }
    for (const auto& p : fetch.parts) {
        onMessagePart(p.partId, static_cast<std::int64_t>(p.size), p.contentType,
                      p.fileName ? decodeEncodedWords(*p.fileName) : std::string(), p.encoding, p.parameters,
                      p.multipartMode, p.contentId.value_or(""), p.disposition.value_or(""));
    }
    if (fetch.envelope) {
        const auto& e = *fetch.envelope;
        std::string subject = e.subject.value_or("");
        // Only the subject depends on this setting; names of people and files are decoded
        // regardless.
        const auto autoDecode = upper(setting("autodecodesubject"));
        if (autoDecode == "YES" || autoDecode == "TRUE") subject = decodeEncodedWords(subject);
        onMessageInfo(e.messageId.value_or(""), subject, e.date.value_or(""), addressText(e.from), "",
                      static_cast<std::int64_t>(fetch.size.value_or(0)));
    }
}

// Addresses messages by sequence number and reports each one as its reply arrives, in the server's
// order. If the command fails later, the messages already reported stay reported.
void ImapClient::fetchMessageInfo() {
    if (!connected()) failed(kMailNotConnected);
    if (messageSet_.empty()) failed("No message set.");
    command("FETCH " + messageSet_ + " (UID RFC822.SIZE ENVELOPE BODYSTRUCTURE)", "FETCH " + messageSet_,
            [&](const std::string& wire) {
                if (!isFetchReply(wire)) return;
                // An item that cannot be read at all names no message to
                // list; the ones after it are still read and listed.
                auto fetch = parseImapFetch(wire);
                if (fetch && fetch->envelope) reportFetch(*fetch);
            });
}

// Fetches one section of the message with uid_. The bytes go to the local file if `into` allows it
// and a path is set, otherwise to text_. Into::Headers also fills headers_ and contentType_ and
// raises the single headers. An empty section means the whole message.
void ImapClient::fetchSection(const std::string& section, Into into, const std::string& transferEncoding) {
    if (!connected()) failed(kMailNotConnected);
    requireUid();
    text_.clear();
    std::ofstream file;
    TransferDecoder decoder(transferEncoding);
    Stream stream{section, nullptr, false, &decoder};
    if (into == Into::LocalFile && !localFile_.empty()) {
        // The file is emptied before the command is sent, so a failed fetch leaves it empty or
        // partly written.
        file.open(localFile_, std::ios::binary | std::ios::trunc);
        if (!file) failed(kMailFileFailed);
        stream.file = &file;
    }
    bool found = false;
    // PEEK keeps the server from marking the message as read.
    command(
        "UID FETCH " + uid_ + " (UID BODY.PEEK[" + section + "])", "UID FETCH " + uid_ + " " + section,
        [&](const std::string& wire) {
            if (!isFetchReply(wire)) return;
            auto fetch = parseImapFetch(wire);
            if (!fetch) throw MailError(kMailProtocol);
            // A server may slip in FETCH replies about other messages, such as flag changes; they
            // don't count as found.
            if (fetch->uid != uid_) return;
            found = true;
            for (const auto& [name, value] : fetch->sections) {
                // A section sent as a quoted string never passes the stream and is taken from the
                // parsed reply. After streaming, the parsed value is the empty literal and would
                // wipe text_.
                if (value && !stream.used) text_ = *value;
            }
        },
        &stream);
    // Asking for a UID that no longer exists still ends in OK, just without a reply for it.
    if (!found) failed(kMailMessageGone);
    if (file.is_open()) {
        // Closing writes out the last buffered bytes, so a full disk may show only here.
        file.close();
        if (!file) failed(kMailFileFailed);
    }
    if (into == Into::Headers) {
        headers_ = text_;
        contentType_.clear();
        // The added line break lets a header on the first line match too. It also shifts positions
        // by one, so `at` is where the name starts in headers_: for "Content-Type: text/plain" it
        // is 0, and 13 characters on comes the value.
        const auto lowered = "\n" + upper(headers_);
        if (auto at = lowered.find("\nCONTENT-TYPE:"); at != std::string::npos) {
            const auto end = headers_.find('\n', at);
            contentType_ = cleanServerText(std::string_view(headers_).substr(
                at + 13, end == std::string::npos ? std::string::npos : end - at - 13));
            while (!contentType_.empty() && contentType_.front() == ' ') contentType_.erase(0, 1);
        }
        raiseHeaders(headers_);
    }
}

void ImapClient::fetchMessageHeaders() {
    fetchSection("HEADER", Into::Headers);
}

void ImapClient::fetchMessageText() {
    fetchSection("TEXT", Into::LocalFile);
}

void ImapClient::fetchMessage() {
    fetchSection("", Into::LocalFile);
}

// Accepts dotted numbers such as "1.2" and refuses ".1", "1." and "1..2". The id goes into the
// command unquoted, so nothing else may pass.
void ImapClient::checkPartId(const std::string& partId) {
    if (partId.empty() || partId.size() > 64 ||
        partId.find_first_not_of("0123456789.") != std::string::npos || partId.front() == '.' ||
        partId.back() == '.' || partId.find("..") != std::string::npos) {
        throw MailError("Invalid part.");
    }
}

// Asks for the structure in a command of its own, because the decoder has to know the encoding
// before the first byte of the part arrives. A part id that the structure doesn't list gives an
// empty string, which leaves the part undecoded.
std::string ImapClient::partTransferEncoding(const std::string& partId) {
    if (!connected()) failed(kMailNotConnected);
    requireUid();
    bool found = false;
    std::string encoding;
    command("UID FETCH " + uid_ + " (UID BODYSTRUCTURE)", "UID FETCH " + uid_ + " BODYSTRUCTURE",
            [&](const std::string& wire) {
                if (!isFetchReply(wire)) return;
                auto fetch = parseImapFetch(wire);
                if (!fetch) throw MailError(kMailProtocol);
                if (fetch->uid != uid_) return;
                found = true;
                for (const auto& p : fetch->parts) {
                    if (p.partId == partId) encoding = p.encoding;
                }
            });
    if (!found) failed(kMailMessageGone);
    return encoding;
}

void ImapClient::fetchMessagePart(const std::string& partId) {
    try {
        // checkPartId only throws; passing its text to failed() makes the error callback hear it
        // too.
        checkPartId(partId);
    } catch (const MailError& e) {
        failed(e.what());
    }
    const auto decode = upper(setting("autodecodeparts"));
    const bool autoDecode = decode == "TRUE" || decode == "YES";
    // Without automatic decoding the extra round trip is saved and the bytes are stored as sent.
    fetchSection(partId, Into::LocalFile, autoDecode ? partTransferEncoding(partId) : std::string());
}

std::string ImapClient::fetchMessagePartHeaders(const std::string& partId) {
    try {
        checkPartId(partId);
    } catch (const MailError& e) {
        failed(e.what());
    }
    // Into::Text keeps the result in memory even when a local file is set. text_ holds it until
    // the next fetch.
    fetchSection(partId + ".MIME", Into::Text);
    return text_;
}

// One setting is really a command: "FetchMessageMimePartHeaders=2" fetches the headers of part 2
// and returns them. The name is matched in any case, and the base class still records the text
// first. The rest goes to the base class alone.
std::string ImapClient::config(std::string_view text) {
    const auto eq = text.find('=');
    if (eq != std::string_view::npos &&
        upper(std::string(text.substr(0, eq))) == "FETCHMESSAGEMIMEPARTHEADERS") {
        MailSession::config(text);
        return fetchMessagePartHeaders(std::string(text.substr(eq + 1)));
    }
    return MailSession::config(text);
}

// These do nothing by default; a subclass overrides the ones it wants to hear.
void ImapClient::onMessageInfo(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&, std::int64_t) {}
void ImapClient::onMessagePart(const std::string&, std::int64_t, const std::string&, const std::string&,
                               const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&) {}

}  // namespace platform::mail
