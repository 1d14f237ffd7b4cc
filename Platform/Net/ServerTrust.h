#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {

// What a connection knows about the server's certificates when it asks its
// delegate to decide about them (a server-trust challenge).
struct ServerTrust {
    std::string host;  // the host of the request, as connected to
    int port = 0;
    // DER bytes of each certificate, the server's own first: the chain that
    // the system's evaluation built, or the certificates the server sent
    // when no chain could be built.
    std::vector<Data> certificateChain;
    // The system's own evaluation: the chain leads to an anchor of the
    // system (or an extra anchor of the process) and the certificate names
    // the host.
    bool systemTrusted = false;
    // OpenSSL's verification error (X509_V_OK, 0, when trusted) and its text.
    int systemVerifyError = 0;
    std::string systemVerifyErrorText;
};

}  // namespace platform
