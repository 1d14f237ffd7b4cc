#pragma once

#include <string>

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {

// The enterprise directory of an organisation's print server, with an
// ordinary printer, a secure queue and the job options the server offers,
// so that the details of an enterprise printer have all they show.
//
// The application gives the enterprise directory it makes this id.
inline constexpr const char* kSampleEnterpriseDirectoryId = "lumora";
inline constexpr const char* kSampleOfficePrinterId = "office-1";
inline constexpr const char* kSampleSecureQueueId = "secure-1";
// The job options' bits: copies 2, colour 4, duplex 16, paper size 32.
inline constexpr int kSampleJobSettingsBitmask = 54;

// Adds the directory and its job options to the simulator's state; takes the
// state's lock itself. Call it once the simulator has started: the printers'
// host holds the port (the application adds the enterprise path to it).
void addSampleEnterprisePrinters(CloudSimulator& simulator,
                                 const std::string& directoryId = kSampleEnterpriseDirectoryId);

}  // namespace lumora::sim
