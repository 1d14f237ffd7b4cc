// The program the crash tests start and kill: it runs the shared facade on
// the data root of LUMORA_DATA_ROOT, with time on an auto-advancing manual
// clock, against a cloud simulator the test runs.
//
//   lumora_crash_child print URL FOLDER [KILL_AT_SAVE DUMPS]
//       Makes a partner directory (with its public directory at URL/ppl)
//       and one service, writes two files into FOLDER and prints them as one
//       job; "done" when the job has ended. With KILL_AT_SAVE N the process
//       kills itself with SIGKILL inside its Nth save, its rows written and
//       not committed, after leaving the store's rows as they were and as
//       they would have been in DUMPS/before.txt and DUMPS/after.txt.
//   lumora_crash_child resume
//       Lists the stored jobs ("stored <id> <state> <files>"), retries each
//       one left in state 1 or 2 that nothing uploads, and lists them again
//       once the retries have ended.
//
// Every line goes to standard output as it happens, so that a test that
// kills the program still reads what it reached.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Store/SqliteStore.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "tests/crash/StoreDump.h"

namespace {

using namespace lumora;
using Status = PrintJobNotificationStatus;

std::mutex sayMutex;

void say(const std::string& line) {
    std::lock_guard lock(sayMutex);
    std::cout << line << std::endl;
}

// The save to die in, counted from 1; 0: none.
std::atomic<int> killAtSave{0};
std::atomic<int> savesSeen{0};
std::filesystem::path dumpFolder;

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Inside a save, under the store's lock: the writing connection sees the
// save's rows, a connection of its own sees the rows as committed.
void dieInSave(sqlite3* connection) {
    const int save = ++savesSeen;
    if (save != killAtSave.load()) return;
    writeText(dumpFolder / "after.txt", test::dumpStore(connection));
    writeText(dumpFolder / "before.txt", test::dumpStoreFile(sqlite3_db_filename(connection, "main")));
    say("killed in save " + std::to_string(save));
    ::raise(SIGKILL);
}

// Keeps the print notifications: the steps in order and whether one ended
// the run.
class StepListener : public KVLumoraServiceProtocol {
public:
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& a) override {
        const auto status = a->status();
        if (status == Status::UploadProgress) return;
        const auto id = a->job() ? a->job()->JobId().value_or("?") : std::string("-");
        say("step " + id + " " + std::string(statusName(status)));
        if (status != Status::JobCreated && status != Status::FilesUploaded && status != Status::JobClosed)
            ++ended_;
    }
    int ended() const { return ended_.load(); }

private:
    std::atomic<int> ended_{0};
};

// Turns the main loop until `runs` print runs have ended and the print
// queue is empty (a failing run may post twice); a tick looks again, since
// a notification on a worker does not wake the loop.
bool turnUntilEnded(const StepListener& listener, int runs) {
    auto& loop = platform::RunLoop::main();
    auto& queue = KVLumoraService::sharedKVLumoraService().jobPrintQueue();
    const auto tick = loop.addTimer(platform::milliseconds(50), true, [] {});
    const bool ended = loop.runUntil([&] { return listener.ended() >= runs && queue.operationCount() == 0; },
                                     std::chrono::hours(4));
    loop.cancelTimer(tick);
    return ended;
}

std::filesystem::path writeFile(const std::filesystem::path& folder, const std::string& name,
                                std::size_t size) {
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::ofstream out(path, std::ios::binary);
    const std::string bytes(size, 'c');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::shared_ptr<PrintableContentBase> content(const std::string& name, const std::filesystem::path& path) {
    auto item = std::make_shared<PrintableContentBase>();
    item->setFileName(name);
    item->setUrl(path);
    return item;
}

int print(const std::string& url, const std::filesystem::path& folder) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    auto listener = std::make_shared<StepListener>();
    facade.addDelegate(listener);
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto ppl = context->insertNew<LMDirectory>();
    ppl->setDirectoryId("ppl-crash");
    ppl->setType("PPL");
    ppl->setDirectoryUrl(url + "/ppl");
    auto account = context->insertNew<UserAccount>();
    account->setUserTag("tag-crash");
    account->setPinMigrated(true);
    ppl->setUserAccount(account);
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId("partner-crash");
    directory->setType("PARTNER");
    directory->addDirectoryObject(ppl);
    auto service = context->insertNew<Service>();
    service->setServiceId("svc-crash");
    service->setName("Front desk");
    service->setDirectory(directory);
    if (!context->save()) {
        say("cannot save the directories");
        return 1;
    }
    auto args = std::make_shared<PrintArguments>();
    args->setService(service);
    args->setDirectory(directory);
    args->setFiles({content("a.pdf", writeFile(folder, "a.pdf", 5000)),
                    content("b.jpg", writeFile(folder, "b.jpg", 90000))});
    facade.printToService(args);
    if (!turnUntilEnded(*listener, 1)) {
        say("the print run did not end");
        return 1;
    }
    say("done");
    return 0;
}

void listStored(const char* label) {
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    for (const auto& job : DataAccessHelper::getJobHistoryOnContext(context)) {
        say(std::string(label) + " " + job->JobId().value_or("?") + " " +
            std::to_string(job->StatusCode().value_or(0)) + " " + std::to_string(job->Files().size()));
    }
}

int resume() {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    auto listener = std::make_shared<StepListener>();
    facade.addDelegate(listener);
    listStored("stored");
    int retried = 0;
    for (const auto& job : DataAccessHelper::getJobHistory()) {
        const auto state = job->StatusCode().value_or(0);
        if ((state != 1 && state != 2) || facade.isUploadingJob(job)) continue;
        say("retry " + job->JobId().value_or("?"));
        facade.retryPrintJob(job);
        ++retried;
    }
    if (!turnUntilEnded(*listener, retried)) {
        say("a retry did not end");
        return 1;
    }
    listStored("after");
    say("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto clock = std::make_shared<platform::ManualClock>();
    clock->setAutoAdvance(true);
    platform::Runtime::setClock(clock);
    platform::Runtime::adoptMainThread();
    platform::Reachability::resetSimulation();
    // A first line of its own, so that every later line follows a newline.
    say("started");
    int status = 2;
    if (args.size() >= 3 && args[0] == "print") {
        if (args.size() >= 5) {
            killAtSave = std::atoi(args[3].c_str());
            dumpFolder = args[4];
            platform::SqliteStore::setCommitProbeForTests(dieInSave);
        }
        status = print(args[1], args[2]);
    } else if (args.size() == 1 && args[0] == "resume") {
        status = resume();
    } else {
        std::cerr << "usage: lumora_crash_child print URL FOLDER [KILL_AT_SAVE DUMPS] | resume\n";
    }
    std::cout.flush();
    // Queued tasks may still hold the facade: leave without running the
    // static destructors under them.
    std::_Exit(status);
}
