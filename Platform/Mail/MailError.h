#pragma once

#include <stdexcept>
#include <string>

namespace platform::mail {

// What the mail kit raises out of its operations: the failure's text is
// the one the screens map to their own messages, so the common ones are
// fixed texts (see Email/README.md, "Mail failure texts").
class MailError : public std::runtime_error {
public:
    explicit MailError(const std::string& text) : std::runtime_error(text) {}
};

// The texts the readers raise; screens compare some of them exactly.
inline constexpr const char* kMailInterrupted = "Interrupted.";
inline constexpr const char* kMailUnknownHost = "The specified host is unknown.";
inline constexpr const char* kMailInvalidHost = "RemoteHost address is invalid.";
inline constexpr const char* kMailTimedOut = "Timeout.";
inline constexpr const char* kMailConnectionLost = "The connection was closed by the server.";
inline constexpr const char* kMailNotConnected = "Not connected.";
inline constexpr const char* kMailUntrusted = "The server certificate was not trusted.";
inline constexpr const char* kMailTlsFailed = "The secure connection could not be set up.";
inline constexpr const char* kMailNoStartTls = "The server does not offer a secure connection.";
inline constexpr const char* kMailNotSecure = "A connection without SSL or TLS is not allowed.";
inline constexpr const char* kMailBadCredential =
    "The user name or password holds a character that cannot be sent.";
inline constexpr const char* kMailTooLong = "The server sent more than allowed.";
inline constexpr const char* kMailProtocol = "The server's reply could not be read.";
inline constexpr const char* kMailMessageGone = "The message is no longer on the server.";
inline constexpr const char* kMailFileFailed = "The file could not be written.";

}  // namespace platform::mail
