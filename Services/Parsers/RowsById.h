#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Store/ObjectId.h"

namespace lumora {

// The rows of one relationship of an owner (the services of a directory, the
// jobs of a directory) by identifier, compared without regard to case. A
// reply parser builds it the first time it looks into an owner and keeps it
// in step with the rows it attaches, so that a reply of n rows costs n
// lookups instead of n walks over the owner's rows.
//
// Case is folded for ASCII letters, which is what the protocol's
// identifiers are made of.
template <class Row>
class RowsById {
public:
    static std::string fold(std::string_view id) {
        std::string folded(id);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return folded;
    }

    // The owner's row with that identifier; `rowsOf` and `idOf` read the
    // owner's current rows the first time the owner is asked about.
    template <class Owner, class RowsOf, class IdOf>
    std::shared_ptr<Row> find(const Owner& owner, std::string_view id, RowsOf rowsOf, IdOf idOf) {
        auto& rows = indexOf(owner, rowsOf, idOf);
        auto it = rows.find(fold(id));
        return it == rows.end() ? nullptr : it->second;
    }

    // A row now belongs to the owner (nothing when the owner has not been
    // indexed yet: its first lookup reads the rows anyway). An earlier row of
    // the same identifier stays the one found, as a walk would find it first.
    void add(const platform::ObjectId& owner, std::string_view id, const std::shared_ptr<Row>& row) {
        if (auto it = index_.find(owner); it != index_.end()) {
            it->second.emplace(fold(id), row);
        }
    }

    // A row left the owner.
    void remove(const platform::ObjectId& owner, std::string_view id, const Row* row) {
        if (auto it = index_.find(owner); it != index_.end()) {
            auto entry = it->second.find(fold(id));
            if (entry != it->second.end() && entry->second.get() == row) {
                it->second.erase(entry);
            }
        }
    }

private:
    using Rows = std::unordered_map<std::string, std::shared_ptr<Row>>;

    template <class Owner, class RowsOf, class IdOf>
    Rows& indexOf(const Owner& owner, RowsOf rowsOf, IdOf idOf) {
        auto [it, inserted] = index_.try_emplace(owner.objectId());
        if (inserted) {
            for (const auto& row : rowsOf(owner)) {
                if (auto id = idOf(*row)) {
                    it->second.emplace(fold(*id), row);
                }
            }
        }
        return it->second;
    }

    std::unordered_map<platform::ObjectId, Rows, platform::ObjectIdHash> index_;
};

}  // namespace lumora
