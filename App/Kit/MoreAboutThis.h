#pragma once

#include <memory>

namespace lumora {

class JobInfo;
class Service;

// Whether the sections screen ("ServiceDetailsMoreViewController") has
// anything to show, so that the service's and the job's pages offer their
// "More information" row only then. Both read stored objects: call them on
// the thread of their data context.
class MoreAboutThis {
public:
    MoreAboutThis() = delete;

    // A company name, department or organisation that is not empty, or a
    // section of the kinds that screen lists with at least one line. An
    // e-mail link alone does not count.
    static bool showMoreAboutThisWithService(const std::shared_ptr<Service>& service);
    // The job's service has something to show, or the job has a message.
    static bool showMoreAboutThisWithJob(const std::shared_ptr<JobInfo>& job);
};

}  // namespace lumora
