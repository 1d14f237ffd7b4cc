#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/HttpRequestHeaders.h"

namespace lumora {

// Called once, before the accessor's request operation returns, with the
// reply bytes (or nothing) and the failure (or nothing).
using KVACCompletionHandler = std::function<void(const std::optional<platform::Data>& reply,
                                                 const std::optional<platform::Error>& error)>;

// The client of an organisation's access-control print server, which holds
// the jobs users sent from their computers until they release them at a
// printer. One accessor makes one request, synchronously on the calling
// thread (whose run loop turns while it waits, up to the 20 s idle
// time-out), and calls the completion before it returns:
//
//   file list  POST <server>/dpr/dpr.asmx/GetFiles   empty body
//   release    POST <server>/dpr/dpr.asmx/SendFile   ipaddress=..&guid=..&delete=1|0
//
// both with Basic authorization. The connection is made for no directory
// type, so the server's certificate is judged by the application's own
// checks and the stored trust of the host.
//
// Credentials travel only over TLS: an address without a scheme is used
// with "https://", and an address with any other scheme than https is
// refused before anything is sent. Neither the accessor nor the connection
// writes the credentials anywhere but into the request.
class KVACAccessor {
public:
    static constexpr double kIdleTimeout = 20.0;
    static constexpr const char* kFileListPath = "/dpr/dpr.asmx/GetFiles";
    static constexpr const char* kReleasePath = "/dpr/dpr.asmx/SendFile";

    // Failures the server's HTTP status stands for.
    static constexpr const char* kBadDataDomain = "Bad data";
    static constexpr const char* kBadDataDescription = "Bad data.";
    static constexpr const char* kInvalidServerDomain = "Invalid Server";
    static constexpr const char* kInvalidServerDescription = "Invalid Server.";
    // A server address the accessor will not send credentials to.
    static constexpr const char* kAddressDomain = "KVACAccessor";
    static constexpr int kInsecureAddressCode = -1022;
    static constexpr const char* kInsecureAddressDescription =
        "The server address must use https: credentials are never sent over plain http.";
    static constexpr int kInvalidAddressCode = -1000;
    static constexpr const char* kInvalidAddressDescription = "The server address is not a valid address.";

    // Sign-in and file list. The completion gets the reply with no error for
    // status 200, the reply with an error for any other status ("Bad data"
    // with the status as code; 404 "Invalid Server"), and nothing with the
    // connection's error when the exchange failed. An empty reply gives no
    // bytes, with no error for a success status and the status's error
    // otherwise.
    void authenticateUsernamePasswordAuthenticationComplete(const std::string& server,
                                                            const std::string& username,
                                                            const std::string& password,
                                                            const KVACCompletionHandler& completion);

    // Release of one held file to the printer at `printerIp`, removing it
    // from the server afterwards when `deleteAfterPrinting`. The completion
    // gets the reply (nothing when empty) and an error unless the server
    // answered with a success status (2xx): the connection's error, or the
    // status's error as for the file list.
    void printUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
        const std::string& server, const std::string& username, const std::string& password,
        const std::string& printerIp, const std::string& fileGuid, bool deleteAfterPrinting,
        const KVACCompletionHandler& completion);

    // Method "POST", the idle time-out, an empty body and no cached reply.
    void CallHttpConfigDelegates();

    // The address of a request to `path` under the server address, or the
    // refusal: an address without "://" gains "https://"; one whose scheme is
    // not https (compared without regard to case), or that is not an
    // absolute address with a host, is refused.
    static std::optional<std::string> requestAddress(const std::string& server, const std::string& path,
                                                     std::optional<platform::Error>& refusal);
    // "Basic " and the Base64 form of "user:password" (UTF-8 bytes).
    static std::string authorizationValue(const std::string& username, const std::string& password);
    // "ipaddress=..&guid=..&delete=1|0", each value URL-encoded.
    static std::string releaseBody(const std::string& printerIp, const std::string& fileGuid,
                                   bool deleteAfterPrinting);
    // The failure an HTTP status stands for (any status, success included).
    static platform::Error errorForStatus(int status);

    // The connection and reply of the last request (nothing before one).
    const std::shared_ptr<HttpConnectionBase>& http() const { return http_; }
    const std::optional<platform::Data>& xmlData() const { return xmlData_; }
    const std::optional<HttpRequestHeaders>& httpHeaders() const { return httpHeaders_; }

private:
    // Makes the connection for the address and hands it the headers;
    // answers the refusal of the address when there is one.
    [[nodiscard]] std::optional<platform::Error> prepare(const std::string& server, const std::string& path,
                                                         const std::string& username,
                                                         const std::string& password,
                                                         HttpRequestHeaders::HeaderDictionary extraHeaders);
    // Sends the prepared request as a repeated try, so that a failure of the
    // connection also reaches the listeners; keeps the reply in xmlData.
    [[nodiscard]] std::optional<platform::Error> send();

    std::shared_ptr<HttpConnectionBase> http_;
    std::optional<platform::Data> xmlData_;
    std::optional<HttpRequestHeaders> httpHeaders_;
    std::string username_;
    std::string password_;
};

}  // namespace lumora
