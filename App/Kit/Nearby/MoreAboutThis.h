#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumora {

class JobInfo;
class Section;
class Service;

// Whether the sections screen ("ServiceDetailsMoreViewController") has
// anything to show, so that the service's and the job's pages offer their
// "More information" row only then. Both read stored objects: call them on
// the thread of their data context.
class MoreAboutThis {
public:
    MoreAboutThis() = delete;

    // The section of a kind as every location screen reads it: the first
    // whose Type is the kind exactly; nothing when none is. A later section
    // of the same kind is never shown, so it never counts either.
    static std::shared_ptr<Section> sectionOfKind(const std::string& kind,
                                                  const std::vector<std::shared_ptr<Section>>& sections);
    // A company name, department or organisation that is not empty, or,
    // of the kinds that screen lists, a section (as sectionOfKind finds it)
    // with at least one line. An e-mail link alone does not count.
    static bool showMoreAboutThisWithService(const std::shared_ptr<Service>& service);
    // The job's service has something to show, or the job has a message.
    static bool showMoreAboutThisWithJob(const std::shared_ptr<JobInfo>& job);
};

}  // namespace lumora
