#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace platform {

// Pieces of an OAuth2 sign-in shared by the cloud-storage sessions.

// Unpadded base64url of the bytes.
std::string oauthBase64Url(const unsigned char* bytes, std::size_t n);
// `bytes` random bytes (OpenSSL's generator) as base64url: states, verifiers.
std::string oauthRandomToken(std::size_t bytes);
// The query of a redirect link ("scheme://host?code=..&state=..") as decoded
// pairs; the first of a repeated name counts.
std::map<std::string, std::string> oauthRedirectQuery(const std::string& url);
// Compares without stopping at the first difference, so that the time taken
// tells nothing of how much of a guessed state was right.
bool oauthSameSecret(const std::string& a, const std::string& b);

}  // namespace platform
