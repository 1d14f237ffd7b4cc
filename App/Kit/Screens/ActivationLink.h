#pragma once

namespace lumora {

// The activation link every registration sends: the cloud service puts the
// activation code in place of the marker and mails the link; the
// registration adds the directory ("&dir=PPL" or "&dir=ENTERPRISE"), so the
// link opened on the device comes back to the shell with the query keys
// "activationtag" and "dir". The one definition: the sign-up screen, the
// main-job program and the runner all send this.
inline constexpr const char* kActivationLinkTemplate =
    "lumora://com.kv.lumora/?activationtag=%activationCode%";

// The cloud print product's own mail domain, refused as a user's address.
inline constexpr const char* kProductMailDomain = "kv-lumora.com";

}  // namespace lumora
