/*
 * Runs an HTTPS server on a background thread and supplies helpers for its route handlers. start()
 * makes a certificate, builds the server on it, lets the caller add routes, binds the port and
 * only then starts the thread; stop() ends and joins that thread before the server goes. The body
 * helpers may give the response a provider that the library calls after the handler has returned,
 * so what it reads is held by shared pointers. The remaining helpers escape text for HTML, read
 * hidden fields back out of a page and make random hex.
 */
#include "Simulator/HttpsLoopback.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>

#include "Platform/Runtime/Runtime.h"
#include "Simulator/KeptPort.h"
#include "Simulator/SelfSignedCertificate.h"
#include "Simulator/ServedConnections.h"

namespace lumora::sim {

HttpsLoopback::HttpsLoopback() = default;

HttpsLoopback::~HttpsLoopback() {
    stop();
}

// Empty until the first start(); stop() keeps the certificate, so the answer outlives the server,
// and the next start() replaces it.
std::string HttpsLoopback::certificatePem() const {
    return certificate_ ? certificate_->certificatePem() : std::string();
}

std::string HttpsLoopback::certificateKeyHash() const {
    return certificate_ ? certificate_->publicKeyHash() : std::string();
}

bool HttpsLoopback::start(const std::string& host, int port,
                          const std::function<void(httplib::Server&)>& install) {
    certificate_ = std::make_unique<SelfSignedCertificate>(30);
    server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->key());
    allowSlowClients(*server_);
    // Must be set before the bind below. SO_REUSEADDR lets a restarted server take its port again
    // while old connections still linger in TIME_WAIT.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    install(*server_);
    // Port 0 tries random ports just below the system's ephemeral range: if that begins at 32768,
    // they lie from 22767 to 32767. A given port is tried once, and failure leaves port_ at -1.
    port_ = port == 0 ? bindFirstKeptPort(*server_, host) : (server_->bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        server_.reset();
        return false;
    }
    // The port is already bound, so the thread only accepts. Waiting for is_running() keeps a
    // stop() right after start() from reaching a server that does not listen yet.
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
    return true;
}

void HttpsLoopback::stop() {
    if (!server_) return;
    // The thread uses server_ through this, so it has to be joined before the reset.
    server_->stop();
    if (listener_.joinable()) listener_.join();
    server_.reset();
}

void streamFileBody(httplib::Response& res, const std::filesystem::path& path, std::uint64_t fileSize,
                    const std::string& type, std::optional<std::size_t> cutAfter, bool slow,
                    std::function<bool()> stopping) {
    if (fileSize == 0) {
        // A provider of no bytes is never asked for any: the body is empty.
        res.set_content(std::string(), type);
        return;
    }
    // The provider is kept in a copyable std::function and a stream cannot be copied, hence the
    // shared pointer. A file that fails to open shows up as a short read below.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    const std::size_t size = static_cast<std::size_t>(fileSize);
    // Without a cut the limit is size + 1, which no offset reaches. With size 1000 and a cut at
    // 300, the first call sends 300 bytes and the second returns false, which drops the
    // connection.
    const std::size_t cut = cutAfter ? *cutAfter : size + 1;
    res.set_content_provider(size, type,
                             [file, cut, slow, size, stopping = std::move(stopping)](
                                 std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= cut) return false;
                                 // A slow body of 1000 bytes leaves as 20 bytes every 100 ms,
                                 // about five seconds in all; files under 50 bytes go one byte at
                                 // a time.
                                 std::size_t piece = slow ? std::max<std::size_t>(1, size / 50) : 256 * 1024;
                                 piece = std::min({piece, size - offset, cut - offset});
                                 if (slow) {
                                     platform::Runtime::sleepFor(platform::milliseconds(100));
                                     // Asked before each slow piece, so a trickle ends within
                                     // about one pause; a fast body never calls stopping.
                                     if (stopping()) return false;
                                 }
                                 std::string buffer(piece, '\0');
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 file->read(buffer.data(), static_cast<std::streamsize>(piece));
                                 if (file->gcount() != static_cast<std::streamsize>(piece)) return false;
                                 return sink.write(buffer.data(), piece);
                             });
}

void sendBody(httplib::Response& res, std::string body, const std::string& type,
              std::optional<std::size_t> cutAfter) {
    if (!cutAfter) {
        res.set_content(body, type);
        return;
    }
    auto shared = std::make_shared<std::string>(std::move(body));
    // With a 10-byte body and a cut at 4, the announced length is 10, 4 bytes leave, and the false
    // below ends the connection. A cut past the end sends everything and still returns false.
    const std::size_t keep = std::min(*cutAfter, shared->size());
    res.set_content_provider(shared->size(), type,
                             [shared, keep](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 if (keep > 0) sink.write(shared->data(), keep);
                                 return false;
                             });
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    // Going character by character keeps the ampersands of the added entities from being escaped
    // again. Apostrophes pass unchanged, so attributes need double quotes.
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string randomHex() {
    unsigned char raw[18];
    RAND_bytes(raw, sizeof raw);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::multimap<std::string, std::string> hiddenFormFields(const std::string& page) {
    std::multimap<std::string, std::string> form;
    std::size_t at = 0;
    while ((at = page.find("<input type=\"hidden\" name=\"", at)) != std::string::npos) {
        // 27 is the length of the prefix just found, so the name starts here; the 7 below likewise
        // skips the value's opening text.
        at += 27;
        const auto nameEnd = page.find('"', at);
        const auto name = page.substr(at, nameEnd - at);
        const auto valueAt = page.find("value=\"", nameEnd) + 7;
        const auto valueEnd = page.find('"', valueAt);
        std::string value = page.substr(valueAt, valueEnd - valueAt);
        // The ampersand comes last, so that an escaped "&amp;lt;" yields the text "&lt;" and not a
        // bare "<".
        for (const auto& [entity, plain] :
             {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
            for (std::size_t p; (p = value.find(entity)) != std::string::npos;)
                value.replace(p, std::string(entity).size(), plain);
        }
        form.emplace(name, value);
        at = valueEnd;
    }
    return form;
}

}  // namespace lumora::sim
