// Object store costs: a large insert in one save, a lookup by identifier in
// a large store, and the cost of saving one change as the number of objects
// a context holds grows (changes are tracked, so it should not grow).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "bench/ScratchStore.h"
#include "bench/Steady.h"

namespace {

using lumora::DataModelService;
using lumora::FileInfo;
using lumora::JobInfo;
using lumora::LMDirectory;
using ScratchStore = lumora::bench::ScratchStore;

const std::string kDirectoryId = "bench-directory";

std::string jobId(std::int64_t i) {
    return "job-" + std::to_string(i);
}

// n jobs with two files each, all in one save.
void fillJobs(DataModelService& service, std::int64_t n) {
    auto context = service.newPrivateContext();
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId(kDirectoryId);
    directory->setType("PPL");
    for (std::int64_t i = 0; i < n; ++i) {
        auto job = context->insertNew<JobInfo>();
        job->setJobId(jobId(i));
        job->setServiceId("service-" + std::to_string(i % 50));
        job->setStatusCode(3);
        job->setDirectory(directory);
        for (int f = 0; f < 2; ++f) {
            auto file = context->insertNew<FileInfo>();
            file->setName("file-" + std::to_string(f) + ".pdf");
            file->setFileSize("1024");
            file->setStatus("ACCEPTED");
            job->addFilesObject(file);
        }
    }
    if (!context->save()) throw std::runtime_error("the benchmark store could not save");
}

void BM_InsertJobs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ScratchStore>("store");
        state.ResumeTiming();
        fillJobs(store->service(), state.range(0));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertJobs)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

void BM_FetchJobById(benchmark::State& state) {
    ScratchStore store("store");
    fillJobs(store.service(), state.range(0));
    auto context = store.service().newPrivateContext();
    std::int64_t i = 0;
    for (auto _ : state) {
        auto rows = context->fetch<JobInfo>(
            DataModelService::fetchJobInfoWithIdDirectoryId(jobId(i++ % state.range(0)), kDirectoryId));
        if (rows.size() != 1) state.SkipWithError("the job was not found");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FetchJobById)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

void BM_SaveOneChange(benchmark::State& state) {
    ScratchStore store("store");
    fillJobs(store.service(), state.range(0));
    auto context = store.service().newPrivateContext();
    auto jobs = context->fetch<JobInfo>(DataModelService::fetchJobHistory());
    if (static_cast<std::int64_t>(jobs.size()) != state.range(0)) {
        state.SkipWithError("the context does not hold every job");
        return;
    }
    std::int64_t code = 0;
    for (auto _ : state) {
        jobs[static_cast<std::size_t>(code % state.range(0))]->setStatusCode(code);
        ++code;
        if (!context->save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneChange)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(lumora::bench::steady);

}  // namespace
