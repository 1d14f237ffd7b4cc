#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/StoreValue.h"

namespace platform {

class ManagedObject;
class EntityDescription;
class ManagedObjectModel;

// A condition on the objects of one entity, written in a small text form:
//   JobId == %@ AND Directory.DirectoryId == $DIRECTORY_ID
// Comparisons: == != < <= > >= (with [c] after == or != to ignore ASCII
// case); operands: a key path (attributes reached through to-one
// relationships), %@ (the next argument), $NAME (a substitution variable),
// 'text' or "text", numbers, YES/NO/TRUE/FALSE, nil. Combined with AND, OR,
// NOT and parentheses; TRUEPREDICATE selects everything. Values always reach
// SQLite as bound parameters, never as SQL text.
class Predicate {
public:
    struct Node;

    // Throws std::invalid_argument on a syntax error or a missing argument.
    static Predicate parse(std::string_view format, std::vector<Value> arguments = {});
    static Predicate truePredicate();

    // A copy with every $NAME replaced; throws std::invalid_argument when a
    // variable has no value in the table.
    Predicate substituting(const std::map<std::string, Value>& variables) const;

    // Evaluates against an object as its context sees it.
    bool evaluate(const ManagedObject& object) const;

    // The SQL condition over the entity's table (alias "t0"): the joins that
    // key paths through to-one relationships need (a LEFT JOIN per
    // relationship, so a missing destination reads as nothing) and the WHERE
    // condition, with the values to bind in order.
    struct Sql {
        std::string joins;
        std::string where;
    };
    // Nothing when the condition walks a relationship whose key the other
    // side holds (the fetch then evaluates it in memory). Throws
    // std::invalid_argument for a key path that the entity does not have.
    std::optional<Sql> toSql(const ManagedObjectModel& model, const EntityDescription& entity,
                             std::vector<Value>& bindings) const;

    // Attributes reached at the end of key paths (for the index choice).
    std::vector<std::string> keyPaths() const;
    std::string description() const;

private:
    struct SqlCache;
    Predicate(std::shared_ptr<const Node> root, std::shared_ptr<SqlCache> sqlCache)
        : root_(std::move(root)), sqlCache_(std::move(sqlCache)) {}
    std::shared_ptr<const Node> root_;
    // Shared by a parsed predicate and every copy its substitutions make
    // (the same comparisons with other constants, as a fetch template
    // gives each lookup): the SQL of each shape, built once.
    std::shared_ptr<SqlCache> sqlCache_;
};

}  // namespace platform
