#include "Simulator/SampleEnterprise.h"

#include <mutex>

namespace lumora::sim {
namespace {

// Options for every file, and the ones that only make sense on pages a
// printer lays out itself.
constexpr const char* kAnyContent = "*";
constexpr const char* kPageContent = "pdf,jpg,jpeg,png";

}  // namespace

void addSampleEnterprisePrinters(CloudSimulator& simulator, const std::string& directoryId) {
    CloudState& state = simulator.state();
    const std::string host = simulator.hostAndPort();
    std::lock_guard lock(state.mutex);
    SimDirectory directory;
    directory.directoryId = directoryId;
    directory.type = "ENTERPRISE";
    // The name the application gives the directory it makes, so that a
    // synchronisation does not rename it.
    directory.name = "Enterprise Printers";
    directory.services = {SimService{.serviceId = kSampleOfficePrinterId,
                                     .name = "Office printer",
                                     .networkHost = host,
                                     .display = "Second floor, beside the kitchen",
                                     .deviceColor = "yes",
                                     .deviceDuplex = "yes",
                                     .deviceMediaSize = "Letter,A4"},
                          // Jobs wait in the queue until released at any office printer; the
                          // queue's own defaults are black and white on A4, on both sides.
                          SimService{.serviceId = kSampleSecureQueueId,
                                     .name = "Secure queue",
                                     .networkHost = host,
                                     .display = "Release your job at any office printer",
                                     .deviceColor = "no",
                                     .deviceDuplex = "yes",
                                     .deviceMediaSize = "A4",
                                     .secure = true}};
    // The options' bits as a capability: after a synchronisation the
    // application asks for the options themselves.
    directory.capabilities = {{"FileTypesSupported", "pdf,jpg,jpeg,png,txt,doc,docx,xls,xlsx,ppt,pptx"},
                              {"JobSettings", std::to_string(kSampleJobSettingsBitmask)}};
    state.directories[directoryId] = directory;

    state.jobSettings[directoryId] = SimJobSettings{directoryId,
                                                    std::to_string(kSampleJobSettingsBitmask),
                                                    {{2, "copies", kAnyContent},
                                                     {4, "color", kAnyContent},
                                                     {16, "duplex", kPageContent},
                                                     {32, "mediasize", kPageContent}},
                                                    false};
}

}  // namespace lumora::sim
