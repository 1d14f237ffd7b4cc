#include "Simulator/SamplePartner.h"

#include <mutex>
#include <string>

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
    // The printer: a section with lines is what makes its details offer
    // "More information".
    directory.services = {SimService{.serviceId = kSampleServiceId,
                                     .name = "Front desk printer",
                                     .networkHost = host,
                                     .distance = kSampleServiceDistance,
                                     .latitude = kSampleServiceLatitude,
                                     .longitude = kSampleServiceLongitude,
                                     .display = "Front desk, ground floor",
                                     .sections = {{"CONTACT",
                                                   "Contact",
                                                   {{"Phone", kSamplePartnerPhone},
                                                    {"Opening hours", "Monday to Friday, 8:00 to 18:00"}}}},
                                     .links = {{"PHONE", kSamplePartnerPhone, kSamplePartnerPhone}}}};
    // Listed as a provider of its own, with its desk as nearest location.
    directory.premium = static_cast<int>(kSamplePartnerPremium);
    directory.nearbyName = "Front desk printer";
    directory.nearbyDistance = kSampleServiceDistance;
    directory.nearbyDisplay = "Front Desk Printing, 100 Main Street";
    directory.nearbyLatitude = kSampleServiceLatitude;
    directory.nearbyLongitude = kSampleServiceLongitude;
    directory.nearbyLinks = {{"PHONE", kSamplePartnerPhone, kSamplePartnerPhone}};
    // Pictures and documents, as a print shop's counter takes them: three
    // files and 25 MB in one job at most.
    directory.capabilities = {{"FileTypesSupported", "jpg,jpeg,png,pdf,txt,doc,docx"},
                              {"JobMaximumFiles", std::to_string(kSamplePartnerMaxFiles)},
                              {"JobQuota", std::to_string(kSamplePartnerQuota)}};
    // Asked for before the first job to the desk, in this order, and not
    // again once agreed ("once").
    directory.disclaimers = {
        {"Collecting your prints",
         "Prints wait at the front desk for 24 hours. Bring the job number the app shows."},
        {"Terms of use", "By printing here you accept the terms of use of Front Desk Printing.",
         kSampleTermsUrl, "Read the full terms"}};
    directory.disclaimerDisplay = "once";
    state.directories[directory.directoryId] = directory;
}

}  // namespace lumora::test
