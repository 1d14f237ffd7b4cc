/*
 * Answers whether a service or job has more to show by testing the company texts first, then the
 * sections, then the job's messages, and stopping at the first hit.
 */
#include "App/Kit/MoreAboutThis.h"

#include <algorithm>
#include <iterator>

#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"

namespace lumora {

bool MoreAboutThis::showMoreAboutThisWithService(const std::shared_ptr<Service>& service) {
    if (!service) return false;
    for (const auto& text :
         {service->CompanyName(), service->CompanyDepartment(), service->CompanyOrganization()})
        if (text && !text->empty()) return true;
    static const char* const kKinds[] = {"OPERATION", "CONTACT", "MESSAGE",      "IMPORTANT",
                                         "PRICING",   "TRAVEL",  "ORGANIZATION", "CAPABILITIES"};
    for (const auto& section : service->Sections()) {
        if (!section) continue;
        const auto type = section->Type().value_or("");
        // The type is a std::string, so the search compares text, not pointers. A section of
        // another kind is skipped even when it has lines.
        if (std::find(std::begin(kKinds), std::end(kKinds), type) == std::end(kKinds)) continue;
        if (!section->SectionTags().empty()) return true;
    }
    return false;
}

bool MoreAboutThis::showMoreAboutThisWithJob(const std::shared_ptr<JobInfo>& job) {
    if (!job) return false;
    // A job without a service can still count, through its messages.
    return showMoreAboutThisWithService(job->Service()) || !job->Messages().empty();
}

}  // namespace lumora
