/*
 * Fills a simulator with two partner directories for keyword searches: one with three printers
 * that take pictures and documents, and one with a single printer for PDF only. Both are built
 * from the same printer helper and stored under their ids while one lock is held.
 */
#include "Simulator/SampleSearchPartner.h"

#include <mutex>

namespace lumora::sim {
namespace {

// A printer of the chain: where it is, and metres from the scripts' spot.
SimService shopPrinter(const std::string& host, const char* id, const char* name, const char* display,
                       const char* latitude, const char* longitude, const char* distance) {
    // Designated initialisers must follow the order of the fields, so display comes last here
    // although it is the fourth parameter. Fields not named keep their defaults.
    return SimService{.serviceId = id,
                      .name = name,
                      .networkHost = host,
                      .distance = distance,
                      .latitude = latitude,
                      .longitude = longitude,
                      .display = display};
}

}  // namespace

void addSampleSearchPartners(CloudSimulator& simulator) {
    CloudState& state = simulator.state();
    // Jobs to these printers go to the public directory's own print routes.
    const std::string host = simulator.hostAndPort() + "/ppl";
    // Held to the end, so whoever takes the lock sees both directories or neither.
    std::lock_guard lock(state.mutex);

    SimDirectory shops;
    shops.directoryId = kSampleShopsPartnerId;
    shops.type = "PARTNER";
    shops.name = "City Print Shops";
    shops.keywordSearchOnly = true;
    // All share one host, so the service id tells them apart. By distance the other partner's
    // printer, at 2120, falls between Bastille at 1290 and Opera at 2280.
    shops.services = {
        shopPrinter(host, "city-louvre", "City Print Louvre", "Rue de Rivoli, beside the museum", "48.8606",
                    "2.3376", "1160"),
        shopPrinter(host, "city-bastille", "City Print Bastille", "Place de la Bastille, the kiosk",
                    "48.8532", "2.3691", "1290"),
        shopPrinter(host, "city-opera", "City Print Opera", "Avenue de l'Opera, by the metro", "48.8720",
                    "2.3316", "2280"),
    };
    shops.capabilities = {{"FileTypesSupported", "jpg,jpeg,png,pdf,txt,doc,docx"}};
    // Assigning by id replaces an earlier entry, so a second call adds no duplicate.
    state.directories[shops.directoryId] = shops;

    SimDirectory docs;
    docs.directoryId = kSampleDocsPartnerId;
    docs.type = "PARTNER";
    docs.name = "City Docs";
    docs.keywordSearchOnly = true;
    docs.services = {shopPrinter(host, "city-docs-lyon", "City Docs Lyon",
                                 "Gare de Lyon, hall 1: PDF documents only", "48.8443", "2.3744", "2120")};
    // File types belong to the directory, not the printer, so a PDF-only printer needs a directory
    // of its own.
    docs.capabilities = {{"FileTypesSupported", "pdf"}};
    state.directories[docs.directoryId] = docs;
}

}  // namespace lumora::sim
