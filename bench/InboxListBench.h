// The inbox's list after 99 pages: merging the 100th page of 25 older
// messages into the 2,475 loaded ones and filtering the list by a search
// text, against a sort and one pass of the same case-insensitive match over
// the same 2,500 records (ratio: ours over that reference, same run). The
// screen filters once per reload, so this is the whole cost of a page
// arriving while a search text is set.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Email/Inbox/InboxMessageList.h"
#include "bench/Steady.h"

namespace lumora::bench {

inline std::shared_ptr<EmailMessage> inboxBenchMessage(int n) {
    auto m = std::make_shared<EmailMessage>();
    m->subject = (n % 9 == 0 ? "Invoice " : "Weekly report and notes ") + std::to_string(n);
    m->from =
        "Sender Number " + std::to_string(n % 40) + " <sender" + std::to_string(n % 40) + "@example.org>";
    m->date = std::chrono::system_clock::time_point{} + std::chrono::minutes(n);
    return m;
}

inline void BM_InboxMergeFilterRatio(benchmark::State& state) {
    constexpr int kLoaded = 2475;
    constexpr int kTotal = 2500;
    const std::string search = "inv";
    // Messages 26 to 2500 loaded (99 pages), newest first; the 100th page
    // holds 1 to 25, reported oldest first.
    std::vector<std::shared_ptr<EmailMessage>> all;
    for (int n = 1; n <= kTotal; ++n) all.push_back(inboxBenchMessage(n));
    // The screen's list as 99 pages left it. Made again for each timed
    // merge rather than copied: a copy holds exactly its size and would pay
    // a reallocation that the list grown page by page does not.
    const auto loadedList = [&] {
        InboxMessageList list;
        for (int page = 0; page < kLoaded / InboxMessageList::kPageSize; ++page) {
            const int newest = kTotal - page * InboxMessageList::kPageSize;
            std::vector<std::shared_ptr<EmailMessage>> messages(all.begin() + (newest - 25),
                                                                all.begin() + newest);
            list.mergePage(page * InboxMessageList::kPageSize, messages, kTotal, "Load more");
        }
        return list;
    };
    const InboxMessageList loaded = loadedList();
    const std::vector<std::shared_ptr<EmailMessage>> lastPage(all.begin(), all.begin() + 25);
    std::vector<std::shared_ptr<EmailMessage>> unsorted;
    for (const auto& entry : loaded.entries())
        if (const auto* m = std::get_if<std::shared_ptr<EmailMessage>>(&entry)) unsorted.push_back(*m);
    unsorted.insert(unsorted.end(), lastPage.rbegin(), lastPage.rend());
    std::size_t shown = 0;
    const auto seconds = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    state.counters["ratio"] = alternatingRatio(
        state,
        [&] {
            InboxMessageList list = loadedList();
            return seconds([&] {
                list.mergePage(kLoaded, lastPage, kTotal, "Load more");
                const auto filtered = list.filtered(search);
                shown = filtered.size();
                benchmark::DoNotOptimize(filtered.data());
            });
        },
        [&] {
            // The records as the merge finds them: the loaded ones, then
            // the page.
            std::vector<std::shared_ptr<EmailMessage>> records = unsorted;
            return seconds([&] {
                std::stable_sort(records.begin(), records.end(),
                                 [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
                std::vector<std::shared_ptr<EmailMessage>> kept;
                kept.reserve(records.size());
                for (const auto& m : records)
                    if (InboxMessageList::matches(*m, search)) kept.push_back(m);
                benchmark::DoNotOptimize(kept.data());
            });
        });
    state.counters["shown"] = static_cast<double>(shown);
}

}  // namespace lumora::bench
