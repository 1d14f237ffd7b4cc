#include "Simulator/SamplePartner.h"

#include <mutex>

namespace lumora::test {

void addSamplePartner(CloudSimulator& simulator) {
    CloudState& state = simulator.state();
    const std::string host = simulator.hostAndPort() + kSampleServicePath;
    std::lock_guard lock(state.mutex);
    SimDirectory directory;
    directory.directoryId = kSamplePartnerId;
    // The public directory's search answers with its partners' services.
    directory.type = "PARTNER";
    directory.name = "Front Desk Printing";
    directory.services = {SimService{kSampleServiceId, "Front desk printer", host, kSampleServiceDistance}};
    // Listed as a provider of its own, with its desk as nearest location.
    directory.premium = static_cast<int>(kSamplePartnerPremium);
    directory.nearbyName = "Front desk printer";
    directory.nearbyDistance = kSampleServiceDistance;
    // Pictures and documents, as a print shop's counter takes them.
    directory.capabilities = {{"FileTypesSupported", "jpg,jpeg,png,pdf,txt,doc,docx"}};
    state.directories[directory.directoryId] = directory;
}

}  // namespace lumora::test
