#include "Platform/Store/FetchedResultsDiff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace platform {

namespace {

// A row found in both lists: its places before and after.
struct SharedRow {
    std::size_t from = 0;
    std::size_t to = 0;
    std::uint64_t weight = 0;
    bool updated = false;
};

// The heaviest chain ending before a place, over places of the new list: a
// Fenwick tree of maxima, each entry the chain's weight and its last row.
class HeaviestChains {
public:
    struct Chain {
        std::uint64_t weight = 0;
        std::ptrdiff_t last = -1;  // index into the shared rows; -1: empty chain
    };
    explicit HeaviestChains(std::size_t places) : tree_(places + 1) {}

    // The heaviest chain among places [0, place).
    Chain before(std::size_t place) const {
        Chain best;
        for (std::size_t i = place; i > 0; i -= i & (~i + 1))
            if (tree_[i].weight > best.weight) best = tree_[i];
        return best;
    }
    void record(std::size_t place, Chain chain) {
        for (std::size_t i = place + 1; i < tree_.size(); i += i & (~i + 1))
            if (chain.weight > tree_[i].weight) tree_[i] = chain;
    }

private:
    std::vector<Chain> tree_;
};

// Which shared rows (in old order) keep their order among themselves: the
// heaviest chain whose new places rise.
std::vector<bool> rowsThatStay(const std::vector<SharedRow>& shared, std::size_t newSize) {
    HeaviestChains chains(newSize);
    std::vector<std::ptrdiff_t> previous(shared.size(), -1);
    HeaviestChains::Chain best;
    for (std::size_t k = 0; k < shared.size(); ++k) {
        auto chain = chains.before(shared[k].to);
        previous[k] = chain.last;
        HeaviestChains::Chain mine{chain.weight + shared[k].weight, static_cast<std::ptrdiff_t>(k)};
        chains.record(shared[k].to, mine);
        if (mine.weight > best.weight) best = mine;
    }
    std::vector<bool> stays(shared.size(), false);
    for (auto k = best.last; k >= 0; k = previous[static_cast<std::size_t>(k)])
        stays[static_cast<std::size_t>(k)] = true;
    return stays;
}

}  // namespace

std::vector<FetchedResultsStep> fetchedResultsDiff(
    const std::vector<ObjectId>& before, const std::vector<ObjectId>& after,
    const std::unordered_set<ObjectId, ObjectIdHash>& updated) {
    std::unordered_map<ObjectId, std::size_t, ObjectIdHash> placeAfter;
    placeAfter.reserve(after.size());
    for (std::size_t j = 0; j < after.size(); ++j) placeAfter.emplace(after[j], j);

    using Type = FetchedResultsChangeType;
    std::vector<FetchedResultsStep> deletes, inserts, moves, updates;
    std::vector<SharedRow> shared;
    std::unordered_set<ObjectId, ObjectIdHash> wasThere;
    wasThere.reserve(before.size());
    // Any number of updated rows weighs less than one row that was not.
    const std::uint64_t steady = before.size() + 1;
    for (std::size_t i = 0; i < before.size(); ++i) {
        wasThere.insert(before[i]);
        auto found = placeAfter.find(before[i]);
        if (found == placeAfter.end()) {
            deletes.push_back({Type::Delete, i, std::nullopt});
            continue;
        }
        const bool wasUpdated = updated.count(before[i]) > 0;
        shared.push_back({i, found->second, wasUpdated ? 1 : steady, wasUpdated});
    }
    for (std::size_t j = 0; j < after.size(); ++j)
        if (!wasThere.count(after[j])) inserts.push_back({Type::Insert, std::nullopt, j});

    const auto stays = rowsThatStay(shared, after.size());
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const auto& row = shared[k];
        if (!stays[k])
            moves.push_back({Type::Move, row.from, row.to});
        else if (row.updated)
            updates.push_back({Type::Update, row.from, row.to});
    }
    auto byNewPlace = [](const FetchedResultsStep& a, const FetchedResultsStep& b) { return a.to < b.to; };
    std::sort(moves.begin(), moves.end(), byNewPlace);
    std::sort(updates.begin(), updates.end(), byNewPlace);

    std::vector<FetchedResultsStep> steps;
    steps.reserve(deletes.size() + inserts.size() + moves.size() + updates.size());
    for (auto* part : {&deletes, &inserts, &moves, &updates})
        steps.insert(steps.end(), part->begin(), part->end());
    return steps;
}

}  // namespace platform
