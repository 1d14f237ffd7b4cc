// The screens' soak: the runner's main job walk (tools/lumora-app/
// main-job.txt) in one process on an auto-advancing manual clock, so that
// the jobs' polls cost no wall time. The first start, the sign-up and the
// enterprise step run once; then the walk's print part (Pictures to the
// job's details at "Ready") runs ROUNDS times (100 unless the first argument
// says otherwise), going back to the dashboard after each. Not a timed
// benchmark: each round must leave the job list one job longer and its
// details at "Ready"; from round 10 on the process is sampled after each
// round (resident memory, descriptors, threads, and the processes under it:
// the web views' browser and its helpers). The exit status is 1 when a round
// failed, resident memory grew by 16 MiB or more from the first sample to
// the last (or from the lowest sample to the last), or descriptors, threads
// or processes grew.
//
//   bench_screens_soak [ROUNDS]
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServiceAccess.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Simulator/CloudSimulator.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/RunnerServices.h"
#include "tools/soak/SoakRun.h"

namespace {

// The walk's print part begins with this line; what comes before it runs once.
constexpr const char* kPrintPartStart = "tap \"Pictures\"";
constexpr int kFirstSampledRound = 10;
constexpr long kResidentGrowthLimitKb = 16 * 1024;
// Lines of the runner's output kept to show where a failed round stood.
constexpr std::size_t kKeptOutputLines = 80;

// The processes under this one at any depth: the web views' browser and
// the helpers it starts. /proc/<pid>/stat names each process's parent.
int descendantProcesses() {
    std::map<long, std::vector<long>> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // The command name (in parentheses) may hold spaces: the fields
        // after its closing parenthesis are the state, then the parent.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent) children[parent].push_back(std::stol(name));
    }
    ::closedir(proc);
    int count = 0;
    std::vector<long> open{static_cast<long>(::getpid())};
    while (!open.empty()) {
        const long pid = open.back();
        open.pop_back();
        for (const long child : children[pid]) {
            ++count;
            open.push_back(child);
        }
    }
    return count;
}

struct RoundSample {
    lumora::soak::ProcessSample process{};
    int processes = 0;
    // What the allocator hands out at the moment: unlike resident memory it
    // does not hide a slow growth behind pages freed elsewhere, and it tells
    // what each round keeps.
    long heapInUseKb = 0;
};

long heapInUseKb() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// The rows the table on screen holds, over all its sections; -1 without one.
long rowsOfTable(const platform::View& view) {
    if (const auto* table = dynamic_cast<const platform::TableView*>(&view)) {
        long rows = 0;
        for (std::size_t s = 0; s < table->numberOfSections(); ++s)
            rows += static_cast<long>(table->numberOfRowsInSection(s));
        return rows;
    }
    for (const auto& sub : view.subviews()) {
        if (const long rows = rowsOfTable(*sub); rows >= 0) return rows;
    }
    return -1;
}

std::string topScreen() {
    const auto top = platform::Application::sharedApplication().topViewController();
    return top ? top->className() : std::string();
}

// The jobs the store holds, with what background saves brought merged first
// (as the screens read them).
long storedJobs() {
    lumora::mergePendingSaves();
    std::lock_guard lock(lumora::appMergeLock());
    auto main = lumora::DataModelService::sharedDataModelService().managedObjectContext();
    return main ? static_cast<long>(lumora::DataAccessHelper::getJobHistoryOnContext(main).size()) : -1;
}

class ScreensSoak {
public:
    ScreensSoak() : session_([this](const std::string& line) { keep(line); }) {}

    lumora::app::AppSession& session() { return session_; }

    // Runs the lines in order; false, with why, at the first that failed.
    bool run(const std::vector<std::string>& lines, const std::function<bool(const std::string&)>& before) {
        for (const auto& line : lines) {
            keep("> " + line);
            if (before && !before(line)) return false;
            session_.execute(line);
            if (session_.failed()) return fail("the step failed: " + line);
        }
        return true;
    }

    bool fail(const std::string& why) {
        problem_ = why;
        return false;
    }
    const std::string& problem() const { return problem_; }

    // The last line the runner printed that begins so; empty when none is kept.
    std::string lastLineStarting(const std::string& prefix) const {
        for (auto line = kept_.rbegin(); line != kept_.rend(); ++line) {
            if (line->rfind(prefix, 0) == 0) return *line;
        }
        return {};
    }

    // The last lines the runner printed, to show where a failure stood.
    void printKept() const {
        for (const auto& line : kept_) std::printf("  | %s\n", line.c_str());
    }

private:
    void keep(const std::string& line) {
        kept_.push_back(line);
        while (kept_.size() > kKeptOutputLines) kept_.pop_front();
    }

    std::deque<std::string> kept_;
    lumora::app::AppSession session_;
    std::string problem_;
};

// The walk's lines without comments, with the run's values put in, split
// where its print part begins.
bool readWalk(const std::filesystem::path& file, std::map<std::string, std::string> values,
              std::vector<std::string>& once, std::vector<std::string>& printPart) {
    std::ifstream walk(file);
    if (!walk) return false;
    std::string line;
    bool printing = false;
    while (std::getline(walk, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Every value the walk names is given: nothing is asked.
        line = lumora::app::withScriptValues(line, values, [](const std::string&) { return std::string(); });
        printing = printing || line == kPrintPartStart;
        (printing ? printPart : once).push_back(line);
    }
    return !printPart.empty();
}

// One round's checks besides the walk's own: the job list one job longer
// when it shows (before its first row is opened), the details at "Ready"
// at the end and of a job no round showed before; then back to the
// dashboard.
bool runRound(ScreensSoak& soak, const std::vector<std::string>& printPart, long jobsBefore, int round,
              std::set<std::string>& jobsSeen) {
    bool listChecked = false;
    const auto checkList = [&](const std::string& line) {
        if (line.rfind("row ", 0) != 0 || listChecked) return true;
        listChecked = true;
        const auto window = platform::Application::sharedApplication().keyWindow();
        const long rows = window ? rowsOfTable(*window) : -1;
        if (topScreen() != "JobHistoryViewController" || rows != jobsBefore + 1)
            return soak.fail("round " + std::to_string(round) + ": the job list (" + topScreen() +
                             ") shows " + std::to_string(rows) + " jobs, not " +
                             std::to_string(jobsBefore + 1));
        return true;
    };
    if (!soak.run(printPart, checkList)) return false;
    if (!listChecked) return soak.fail("the walk's print part never opened a row of the job list");
    if (topScreen() != "JobHistoryDetailViewController" ||
        soak.session().describe().find("Ready") == std::string::npos)
        return soak.fail("round " + std::to_string(round) + ": the job's details do not show Ready");
    // The walk's last line, `job`, names the job on top: a new one each round.
    const std::string jobLine = soak.lastLineStarting("job ");
    const auto colon = jobLine.find(": ");
    if (colon == std::string::npos || jobLine.substr(colon) != ": Ready" ||
        !jobsSeen.insert(jobLine.substr(0, colon)).second)
        return soak.fail("round " + std::to_string(round) +
                         ": the details show an earlier job or one not Ready (" + jobLine + ")");
    if (const long stored = storedJobs(); stored != jobsBefore + 1)
        return soak.fail("round " + std::to_string(round) + ": the store holds " + std::to_string(stored) +
                         " jobs, not " + std::to_string(jobsBefore + 1));
    // Back to the dashboard, a screen at a time.
    for (int step = 0; step < 4 && topScreen() != "DashBoardViewController"; ++step)
        soak.session().execute("back");
    if (topScreen() != "DashBoardViewController")
        return soak.fail("round " + std::to_string(round) + ": back does not reach the dashboard from " +
                         topScreen());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 100;
    if (argc > 1) {
        rounds = std::atoi(argv[1]);
        if (rounds <= 0) {
            std::cerr << "usage: bench_screens_soak [ROUNDS]\n";
            return 2;
        }
    }
    const int firstSampled = std::min(kFirstSampledRound, rounds);
    // The walk names its photos relative to the runner's folder, where the
    // runner is run from.
    std::filesystem::current_path(LUMORA_RUNNER_FOLDER);
    lumora::app::RunnerOptions options;
    options.enterprise = true;
    options.device = "phone480";
    options.values = {{"EMAIL", "main.job@example.com"}, {"CODE", "code-tag-1"}};
    lumora::app::RunnerServices services;
    if (!lumora::app::setUpRunnerDataRoot(options, services)) {
        std::cerr << "bench_screens_soak: cannot make a data folder\n";
        return 1;
    }
    platform::Log::setStandardErrorEnabled(false);
    platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    auto clock = std::make_shared<platform::ManualClock>();
    clock->setAutoAdvance(true);
    platform::Runtime::setClock(clock);
    platform::Runtime::adoptMainThread();
    if (!lumora::app::setUpRunnerServices(options, services, [](const std::string&) {})) return 1;
    options.values["ENTERPRISE"] = services.enterpriseAddress;
    std::vector<std::string> once;
    std::vector<std::string> printPart;
    if (!readWalk("main-job.txt", options.values, once, printPart)) {
        std::cerr << "bench_screens_soak: main-job.txt has no line " << kPrintPartStart << "\n";
        return 1;
    }

    auto soak = std::make_unique<ScreensSoak>();
    soak->session().setSimulatorState(&services.simulator->state());
    lumora::app::watchRunnerMails(services, soak->session());
    soak->session().launch(options.device, false);

    std::vector<RoundSample> samples;
    std::set<std::string> jobsSeen;
    bool sound = soak->run(once, {});
    int done = 0;
    for (int round = 1; sound && round <= rounds; ++round) {
        sound = runRound(*soak, printPart, round - 1, round, jobsSeen);
        if (!sound) break;
        done = round;
        if (round < firstSampled) continue;
        RoundSample sample{lumora::soak::sampleProcess(round), descendantProcesses(), heapInUseKb()};
        samples.push_back(sample);
        if (round == firstSampled || round % 10 == 0 || round == rounds) {
            std::printf(
                "round %4d  resident %7ld kB  heap in use %7ld kB  descriptors %4d  threads %3d  processes "
                "under it %2d  clock +%llds\n",
                round, sample.process.residentKb, sample.heapInUseKb, sample.process.descriptors,
                sample.process.threads, sample.processes,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(clock->elapsed()).count()));
            std::fflush(stdout);
        }
    }

    std::vector<std::string> problems;
    if (!sound) {
        problems.push_back(soak->problem());
        soak->printKept();
    }
    if (samples.size() >= 2) {
        const auto& first = samples.front();
        const auto& last = samples.back();
        const long growthKb = last.process.residentKb - first.process.residentKb;
        // A first sample taken high (caches not yet trimmed) must not hide a
        // growth that starts later: the end is measured against the lowest
        // sample too.
        const long lowestKb =
            std::min_element(samples.begin(), samples.end(), [](const RoundSample& a, const RoundSample& b) {
                return a.process.residentKb < b.process.residentKb;
            })->process.residentKb;
        const long growthOverLowestKb = last.process.residentKb - lowestKb;
        std::printf(
            "%d rounds: resident %+.1f MiB from round %d to %d (%+.1f MiB over the lowest sample), "
            "heap in use %+.1f MiB; descriptors %d to %d, threads %d to %d, processes under it %d to %d\n",
            done, static_cast<double>(growthKb) / 1024.0, first.process.job, last.process.job,
            static_cast<double>(growthOverLowestKb) / 1024.0,
            static_cast<double>(last.heapInUseKb - first.heapInUseKb) / 1024.0, first.process.descriptors,
            last.process.descriptors, first.process.threads, last.process.threads, first.processes,
            last.processes);
        if (std::max(growthKb, growthOverLowestKb) >= kResidentGrowthLimitKb)
            problems.push_back("resident memory grew by " +
                               std::to_string(std::max(growthKb, growthOverLowestKb)) + " kB");
        if (last.process.descriptors > first.process.descriptors) problems.push_back("descriptors grew");
        if (last.process.threads > first.process.threads) problems.push_back("threads grew");
        if (last.processes > first.processes) problems.push_back("processes under the runner grew");
    }
    for (const auto& problem : problems) std::printf("problem: %s\n", problem.c_str());
    std::fflush(stdout);
    lumora::app::stopRunnerServices(services);
    // Queued tasks may still hold the facade: leave without the session's
    // and the static destructors under them, as the runner does.
    std::_Exit(problems.empty() ? 0 : 1);
}
