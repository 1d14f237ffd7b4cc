#pragma once

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {

// Two partners of the public directory whose printers a search by words
// finds and the device's nearby search does not: a chain of print shops
// around the centre of Paris (where the runner's scripts stand, "loc 48.8566
// 2.3522"), each printer at its own place, and a documents desk that takes
// PDF files only. "City" finds all four; "kiosk" finds one by its display
// line.
inline constexpr const char* kSampleShopsPartnerId = "cityPrint";
inline constexpr const char* kSampleDocsPartnerId = "cityDocs";
inline constexpr const char* kSampleSearchWord = "City";

// Adds both to the simulator's state; takes the state's lock itself. Call
// it once the simulator has started: the printers' host holds the port.
void addSampleSearchPartners(CloudSimulator& simulator);

}  // namespace lumora::sim
