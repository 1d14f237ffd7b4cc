#pragma once

namespace lumora {

// The user defaults the shell and the activation screens share.
// YES once the user accepted the terms of use; never cleared.
inline constexpr const char* kTermsAcceptedKey = "privacyTermsAccept";
// YES while the user declines the public service.
inline constexpr const char* kDeclinedPPLKey = "declinedPPL";
// YES for kilometres and metres, NO for miles and feet.
inline constexpr const char* kMetricSystemKey = "metricSystem";
// The job options of the last print job (integers of JobColorMode,
// JobDuplexMode and JobMediaSize): written by the print submission, read by
// the job options panel as its starting values.
inline constexpr const char* kJobColorKey = "color";
inline constexpr const char* kJobDuplexKey = "duplex";
inline constexpr const char* kJobMediaSizeKey = "mediasize";
// YES when the user wants an e-mail about each print job; set to YES by the
// first job or the first look at the settings.
inline constexpr const char* kJobConfirmationKey = "jobConfirmation";
// The key of a job notification's user information: the job's identifier.
inline constexpr const char* kJobKey = "job";

}  // namespace lumora
