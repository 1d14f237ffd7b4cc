#pragma once

namespace lumora {

// The user defaults the shell and the activation screens share.
// YES once the user accepted the terms of use; never cleared.
inline constexpr const char* kTermsAcceptedKey = "privacyTermsAccept";
// YES while the user declines the public service.
inline constexpr const char* kDeclinedPPLKey = "declinedPPL";
// YES for kilometres and metres, NO for miles and feet.
inline constexpr const char* kMetricSystemKey = "metricSystem";
// The key of a job notification's user information: the job's identifier.
inline constexpr const char* kJobKey = "job";

}  // namespace lumora
