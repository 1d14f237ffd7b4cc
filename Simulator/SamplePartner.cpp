#include "Simulator/SamplePartner.h"

#include <mutex>
#include <string>

namespace lumora::sim {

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
    // "More information"; it has one of every kind, its company, its
    // address, and the links a location's pages act on.
    directory.services = {SimService{
        .serviceId = kSampleServiceId,
        .name = "Front desk printer",
        .networkHost = host,
        .distance = kSampleServiceDistance,
        .latitude = kSampleServiceLatitude,
        .longitude = kSampleServiceLongitude,
        .display = "Front desk, ground floor",
        .sections =
            {{"CONTACT",
              "Contact",
              {{"Phone", kSamplePartnerPhone}, {"Opening hours", "Monday to Friday, 8:00 to 18:00"}}},
             {"OPERATION", "Opening hours", {{"Weekdays", "8:00 to 18:00"}, {"Saturday", "10:00 to 14:00"}}},
             {"MESSAGE", "Messages", {{"Today", "The colour printer is back in service."}}},
             {"IMPORTANT", "Important", {{"Collection", "Bring the job number the app shows."}}},
             {"PRICING", "Prices", {{"Black and white", "0.10 per page"}, {"Colour", "0.50 per page"}}},
             {"TRAVEL", "Getting here", {{"Train", "Lake station, two minutes on foot"}}},
             {"ORGANIZATION", "About us", {{"Since", "1998"}}},
             {"CAPABILITIES", "What we print", {{"Paper", "Letter, A4, photo paper"}}},
             {"ADDRESS", "Address", {{"Street", "100 Main Street"}, {"City", "Chicago"}}}},
        .links = {{"PHONE", kSamplePartnerPhone, kSamplePartnerPhone},
                  {"EMAIL", kSamplePartnerEmail, "Write to us"},
                  {"MAP", kSamplePartnerMap, "Map"}},
        .companyName = "Front Desk Printing",
        .companyDepartment = "Counter services",
        .companyOrganization = "Front Desk Group"}};
    // Its logo (a blue square, PNG).
    state.directoryImages[std::string(kSamplePartnerId) + "/h1"] = std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08"
        "\x06\x00\x00\x00\x1f\xf3\xff\x61\x00\x00\x00\x19\x49\x44\x41\x54\x78\xda\x63\x60\x98\x76\xed\x3f\x45"
        "\x78\xd4\x80\x51\x03\x46\x0d\x18\x2e\x06\x00\x00\x07\x28\x6b\x1f\xc8\x40\x8a\x1a\x00\x00\x00\x00\x49"
        "\x45\x4e\x44\xae\x42\x60\x82",
        82);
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

}  // namespace lumora::sim
