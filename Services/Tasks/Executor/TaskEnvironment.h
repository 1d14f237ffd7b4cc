#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Tasks/Executor/TaskSharedValues.h"

namespace platform {
class Operation;
class Reachability;
}  // namespace platform

namespace lumora {

class LMDirectory;

// What the tasks need of the service facade: its listeners, the values they
// share with it, the Internet monitor, a look at the queues whose work a task
// must not repeat or overtake, and the directory images it caches. The
// shared facade installs its own environment when it is made; until then
// (and in tests that make no facade) the default one answers: no listener
// hears anything, the queues are empty, no image is cached, and the shared
// values and the Internet monitor are its own. Every member may be called
// from any thread.
class TaskEnvironment {
public:
    virtual ~TaskEnvironment() = default;

    // The listeners registered now, in registration order.
    virtual std::vector<std::shared_ptr<KVLumoraServiceProtocol>> listeners() const { return {}; }
    // Calls the notification on every listener registered when the call
    // starts, in list order, on this thread:
    //   environment()->executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, args);
    template <typename... Params, typename... Args>
    void executeDelegate(void (KVLumoraServiceProtocol::*notification)(Params...),
                         const Args&... arguments) const {
        notifyEachListener(listeners(), notification, arguments...);
    }

    virtual TaskSharedValues& sharedValues() { return ownValues_; }
    // Null when there is none to ask.
    virtual std::shared_ptr<platform::Reachability> internetReach() const;

    // The operations queued or running on the information synchronisation
    // queue, and how many the print queue holds.
    virtual std::vector<std::shared_ptr<platform::Operation>> informationSyncOperations() const { return {}; }
    virtual std::size_t jobPrintOperationCount() const { return 0; }

    // Drops the directory's cached and stored images.
    virtual void cleanUpDirectoryImages(const std::shared_ptr<LMDirectory>& /*directory*/) {}

    // The environment in use; never null.
    static std::shared_ptr<TaskEnvironment> installed();
    // Null puts the default back.
    static void install(std::shared_ptr<TaskEnvironment> environment);

private:
    TaskSharedValues ownValues_;
};

}  // namespace lumora
