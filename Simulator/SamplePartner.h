#pragma once

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {

// A partner of the public directory with one printer, so that a nearby
// search of a freshly started simulator finds something to print to, and
// its details screen has all it shows: a description, a contact section,
// terms of use and a nearest location to call.
inline constexpr const char* kSamplePartnerId = "frontDesk";
inline constexpr const char* kSampleServiceId = "main-job-1";
// The printer names its own host without a scheme, as services do: the
// simulator's own host and port under this path, where its print routes
// answer as well. Job requests to it show under this prefix.
inline constexpr const char* kSampleServicePath = "/frontdesk";
// Metres from any device that searches.
inline constexpr const char* kSampleServiceDistance = "850";
// Where the desk stands (its printer and its nearest location alike), in
// degrees: the map walk stands the device about that far from it.
inline constexpr const char* kSampleServiceLatitude = "41.8781";
inline constexpr const char* kSampleServiceLongitude = "-87.6298";
// The directory list's premium bits: shown as a provider tile.
inline constexpr unsigned kSamplePartnerPremium = 2;
// The desk's telephone number, on its nearest location and on the printer.
inline constexpr const char* kSamplePartnerPhone = "+1 (555) 010-0199";
// The desk's mail address and map page, the printer's "EMAIL" and "MAP" links.
inline constexpr const char* kSamplePartnerEmail = "desk@frontdesk.example";
inline constexpr const char* kSamplePartnerMap = "https://maps.example.org/frontdesk";
// The most files one job to the desk may hold, and its quota in MB.
inline constexpr int kSamplePartnerMaxFiles = 3;
inline constexpr int kSamplePartnerQuota = 25;
// The second term's link.
inline constexpr const char* kSampleTermsUrl = "https://example.org/terms";

// Adds it to the simulator's state; takes the state's lock itself. Call it
// once the simulator has started: the printer's host holds the port.
void addSamplePartner(CloudSimulator& simulator);

}  // namespace lumora::sim
