/*
 * Decides whether a service or job has more to show: company texts first, then the first section
 * of each listed kind, then the job's messages, stopping at the first hit.
 */
#include "App/Kit/Nearby/MoreAboutThis.h"

#include <algorithm>
#include <iterator>

#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"

namespace lumora {

std::shared_ptr<Section> MoreAboutThis::sectionOfKind(const std::string& kind,
                                                      const std::vector<std::shared_ptr<Section>>& sections) {
    for (const auto& section : sections)
        if (section && section->Type() == kind) return section;
    return nullptr;
}

// If the first "PRICING" section has no lines and a second one has some, "PRICING" still does not
// count, because sectionOfKind stops at the first.
bool MoreAboutThis::showMoreAboutThisWithService(const std::shared_ptr<Service>& service) {
    if (!service) return false;
    for (const auto& text :
         {service->CompanyName(), service->CompanyDepartment(), service->CompanyOrganization()})
        if (text && !text->empty()) return true;
    static const char* const kKinds[] = {"OPERATION", "CONTACT", "MESSAGE",      "IMPORTANT",
                                         "PRICING",   "TRAVEL",  "ORGANIZATION", "CAPABILITIES"};
    // Fetched once and kept in a local, since the lambda below holds it by reference for each kind
    // it tries.
    const auto sections = service->Sections();
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&sections](const char* kind) {
        const auto section = sectionOfKind(kind, sections);
        return section && !section->SectionTags().empty();
    });
}

bool MoreAboutThis::showMoreAboutThisWithJob(const std::shared_ptr<JobInfo>& job) {
    if (!job) return false;
    return showMoreAboutThisWithService(job->Service()) || !job->Messages().empty();
}

}  // namespace lumora
