/*
 * Parses a textual condition into a tree of nodes that can be answered in two ways: evaluated
 * against an object in memory, or turned into SQL with a placeholder for each bound value.
 * Substituting variables copies the tree but shares the SQL cache with the original. The cache is
 * keyed by the kinds of the constants and not their values, so a hit only has to gather the values
 * again. For that, shapeOf, collectBindings and SqlBuilder must visit the comparisons in the same
 * left-to-right order.
 */
#include "Platform/Store/Predicate.h"

#include <cctype>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "Platform/Store/EntityDescription.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/ValueCompare.h"

namespace platform {

// The order of these values is also the order of the operator texts in describe, which indexes its
// table by them.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// One node of the tree; kind decides which other fields mean something. A node made without
// further settings is the true predicate. Finished nodes are held as const, so several predicates
// can share them.
struct Predicate::Node {
    enum class Kind { True, False, And, Or, Not, Compare } kind = Kind::True;
    std::shared_ptr<const Node> left, right;  // And/Or: both; Not: left
    std::vector<std::string> keyPath;
    Op op = Op::Eq;
    bool caseInsensitive = false;
    Value constant;
    std::string variable;  // set while a $NAME is not substituted
};

namespace {

using NodePtr = std::shared_ptr<const Predicate::Node>;

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string upper(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// A recursive descent parser with one method per level of binding: OR binds loosest, then AND,
// then NOT and parentheses, then a comparison. So a == 1 OR b == 2 AND c == 3 is read as a == 1 OR
// (b == 2 AND c == 3). The text is only viewed, not copied, and must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, std::vector<Value> args) : s_(text), args_(std::move(args)) {}

    NodePtr parseAll() {
        auto n = parseOr();
        skipSpace();
        // parseOr stops at the first thing it cannot continue with, so text left over here is an
        // error and not a second condition.
        if (pos_ != s_.size()) fail("unexpected text");
        // Surplus arguments are caught here, missing ones in parseOperand.
        if (nextArg_ != args_.size()) fail("more arguments than %@ placeholders");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("predicate \"" + std::string(s_) + "\": " + why + " at " +
                                    std::to_string(pos_));
    }
    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // Measures the whole word before comparing, so ORDER is not taken for OR. The word passed in
    // must be upper case, as only the text is folded. On a mismatch nothing but white space is
    // consumed, so the caller can try something else.
    bool eatWord(std::string_view word) {
        skipSpace();
        std::size_t end = pos_;
        while (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_'))
            ++end;
        if (upper(s_.substr(pos_, end - pos_)) != word) return false;
        pos_ = end;
        return true;
    }
    // Matches a prefix only, so < would also match the start of <=; callers must try <= and <>
    // before it.
    bool eat(std::string_view sym) {
        skipSpace();
        if (s_.substr(pos_, sym.size()) != sym) return false;
        pos_ += sym.size();
        return true;
    }
    static NodePtr combine(Predicate::Node::Kind kind, NodePtr l, NodePtr r) {
        auto n = std::make_shared<Predicate::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }
    // Repeated operators group to the left: a OR b OR c becomes (a OR b) OR c. parseAnd does the
    // same.
    NodePtr parseOr() {
        auto l = parseAnd();
        while (eatWord("OR") || eat("||")) l = combine(Predicate::Node::Kind::Or, l, parseAnd());
        return l;
    }
    NodePtr parseAnd() {
        auto l = parseUnary();
        while (eatWord("AND") || eat("&&")) l = combine(Predicate::Node::Kind::And, l, parseUnary());
        return l;
    }
    // NOT applies to the next unary only: NOT a == 1 AND b == 2 negates just the first comparison.
    // The keywords are tried before a key path, in any case of letters, so a key with such a name
    // cannot start a comparison.
    NodePtr parseUnary() {
        if (eatWord("NOT") || (peekBang() && eat("!")))
            return combine(Predicate::Node::Kind::Not, parseUnary(), nullptr);
        if (eat("(")) {
            auto n = parseOr();
            if (!eat(")")) fail("missing )");
            return n;
        }
        if (eatWord("TRUEPREDICATE")) return std::make_shared<Predicate::Node>();
        if (eatWord("FALSEPREDICATE")) {
            auto n = std::make_shared<Predicate::Node>();
            n->kind = Predicate::Node::Kind::False;
            return n;
        }
        return parseComparison();
    }
    // Keeps the ! of != from being read as a negation.
    bool peekBang() {
        skipSpace();
        return pos_ + 1 < s_.size() && s_[pos_] == '!' && s_[pos_ + 1] != '=';
    }
    NodePtr parseComparison() {
        auto n = std::make_shared<Predicate::Node>();
        n->kind = Predicate::Node::Kind::Compare;
        n->keyPath = parseKeyPath();
        if (eat("==") || eat("="))
            n->op = Op::Eq;
        else if (eat("!=") || eat("<>"))
            n->op = Op::Ne;
        else if (eat("<=") || eat("=<"))
            n->op = Op::Le;
        else if (eat(">=") || eat("=>"))
            n->op = Op::Ge;
        else if (eat("<"))
            n->op = Op::Lt;
        else if (eat(">"))
            n->op = Op::Gt;
        else
            fail("comparison expected");
        // The modifier must follow the operator directly, as no white space is skipped before it.
        if (s_.substr(pos_, 3) == "[c]" || s_.substr(pos_, 3) == "[C]") {
            // Only equality takes a case flag when evaluated; compareValues has none.
            if (n->op != Op::Eq && n->op != Op::Ne) fail("[c] only after == or !=");
            n->caseInsensitive = true;
            pos_ += 3;
        }
        parseOperand(*n);
        return n;
    }
    // Splits at dots, so owner.name gives owner and name. A dot is accepted only after a non-empty
    // part: a..b stops at the second dot and fails on the empty part.
    std::vector<std::string> parseKeyPath() {
        skipSpace();
        std::vector<std::string> path;
        std::string part;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                part.push_back(c);
            } else if (c == '.' && !part.empty()) {
                path.push_back(std::move(part));
                // A moved-from string has no defined content, so it is cleared before the next
                // part is collected.
                part.clear();
            } else {
                break;
            }
            ++pos_;
        }
        if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0]))) fail("key path expected");
        path.push_back(std::move(part));
        return path;
    }
    // Reads the right-hand side into either constant or variable. Placeholders take the arguments
    // in the order in which they appear in the text.
    void parseOperand(Predicate::Node& n) {
        skipSpace();
        if (eat("%@")) {
            if (nextArg_ >= args_.size()) fail("missing argument for %@");
            n.constant = args_[nextArg_++];
            return;
        }
        // Only the name is kept; until substitute supplies a value, evaluating the node or
        // building its SQL throws.
        if (eat("$")) {
            std::size_t start = pos_;
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                ++pos_;
            if (pos_ == start) fail("variable name expected");
            n.variable = std::string(s_.substr(start, pos_ - start));
            return;
        }
        if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '"')) {
            char quote = s_[pos_++];
            std::string text;
            while (pos_ < s_.size() && s_[pos_] != quote) {
                // A backslash makes the next character literal, so 'it\'s' yields it's without
                // ending the text. There are no other escapes: \n yields the letter n.
                if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
                text.push_back(s_[pos_++]);
            }
            if (pos_ >= s_.size()) fail("unterminated text");
            ++pos_;
            n.constant = std::move(text);
            return;
        }
        // The constant keeps its default, which stands for nothing.
        if (eatWord("NIL") || eatWord("NULL")) return;
        if (eatWord("YES") || eatWord("TRUE")) {
            n.constant = true;
            return;
        }
        if (eatWord("NO") || eatWord("FALSE")) {
            n.constant = false;
            return;
        }
        // A dot decides the type: -3 becomes a 64-bit integer, 2.5 a double.
        std::size_t start = pos_;
        if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
        bool isDouble = false;
        while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) {
            if (s_[pos_] == '.') isDouble = true;
            ++pos_;
        }
        std::string number(s_.substr(start, pos_ - start));
        if (number.empty() || number == "-" || number == "+") fail("value expected");
        // stoll and stod throw on a value out of range; the failure is reported as a predicate
        // error with its position.
        try {
            if (isDouble)
                n.constant = std::stod(number);
            else
                n.constant = static_cast<std::int64_t>(std::stoll(number));
        } catch (const std::exception&) {
            fail("bad number");
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<Value> args_;
    std::size_t nextArg_ = 0;
};

// Builds a new tree and leaves the given one untouched, since other predicates may share its
// nodes. A variable absent from the map throws; surplus entries in the map are ignored. The null
// right side of a NOT passes through as null.
NodePtr substitute(const NodePtr& n, const std::map<std::string, Value>& vars) {
    if (!n) return n;
    auto copy = std::make_shared<Predicate::Node>(*n);
    if (n->kind == Predicate::Node::Kind::Compare) {
        if (!n->variable.empty()) {
            auto it = vars.find(n->variable);
            if (it == vars.end()) throw std::invalid_argument("no value for variable $" + n->variable);
            copy->constant = it->second;
            copy->variable.clear();
        }
        return copy;
    }
    copy->left = substitute(n->left, vars);
    copy->right = substitute(n->right, vars);
    return copy;
}

// The value at the end of a key path, as the object's context sees it. A
// relationship at the end yields its destination's key (or nothing).
Value valueAt(const ManagedObject& object, const std::vector<std::string>& path) {
    const ManagedObject* current = &object;
    // Owns the object that current points to while the path is followed; without it the pointer
    // could dangle after a step.
    std::shared_ptr<ManagedObject> hold;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        hold = current->objectForKey(path[i]);
        // A missing link anywhere before the end makes the whole path yield nothing, not an error.
        if (!hold) return Value();
        current = hold.get();
    }
    const auto& last = path.back();
    // Attributes are looked up first; any other name is followed as a relationship.
    if (current->entity().attributeIndex(last)) return current->valueForKey(last);
    auto target = current->objectForKey(last);
    return target ? Value(target->objectId().key) : Value();
}

bool evalNode(const NodePtr& n, const ManagedObject& object) {
    using K = Predicate::Node::Kind;
    switch (n->kind) {
        case K::True:
            return true;
        case K::False:
            return false;
        case K::And:
            return evalNode(n->left, object) && evalNode(n->right, object);
        case K::Or:
            return evalNode(n->left, object) || evalNode(n->right, object);
        case K::Not:
            return !evalNode(n->left, object);
        case K::Compare:
            break;
    }
    // Reached only if evaluation gets here: AND and OR stop early, so an unsubstituted variable on
    // the skipped side goes unnoticed.
    if (!n->variable.empty()) throw std::invalid_argument("variable $" + n->variable + " not substituted");
    Value v = valueAt(object, n->keyPath);
    if (n->op == Op::Eq) return valuesEqual(v, n->constant, n->caseInsensitive);
    if (n->op == Op::Ne) return !valuesEqual(v, n->constant, n->caseInsensitive);
    // When the two values have no order, all four ordering comparisons are false.
    auto order = compareValues(v, n->constant);
    if (!order) return false;
    switch (n->op) {
        case Op::Lt:
            return *order < 0;
        case Op::Le:
            return *order <= 0;
        case Op::Gt:
            return *order > 0;
        case Op::Ge:
            return *order >= 0;
        default:
            return false;
    }
}

// != becomes IS NOT because SQL's <> yields NULL for a NULL column, which would drop the row; with
// IS NOT, a NULL column counts as different from a bound value.
const char* sqlOp(Op op) {
    switch (op) {
        case Op::Eq:
            return "=";
        case Op::Ne:
            return "IS NOT";
        case Op::Lt:
            return "<";
        case Op::Le:
            return "<=";
        case Op::Gt:
            return ">";
        case Op::Ge:
            return ">=";
    }
    return "=";
}

// Builds the WHERE text while gathering the joins and the bound values it needs. The entity's own
// table is expected under the alias t0, joined tables are t1, t2 and so on. The joins are complete
// only once build has returned.
struct SqlBuilder {
    const ManagedObjectModel& model;
    std::vector<Value>& bindings;
    std::string joins;
    // The alias of each relationship joined so far, by the alias it leaves
    // from and its name: paths through the same relationship share a join.
    std::vector<std::pair<std::string, std::string>> joined;
    int aliases = 0;

    // For owner.city.name the first step joins t1 under the key t0.owner, the second t2 under
    // t1.city; a later owner.name finds t0.owner and reuses t1. The join is a LEFT JOIN so that
    // rows without a destination stay in the result, where != must still be able to accept them.
    std::string joinAlias(const std::string& from, const std::string& name, const EntityDescription& dest) {
        const std::string key = from + "." + name;
        for (const auto& [path, alias] : joined)
            if (path == key) return alias;
        std::string alias = "t" + std::to_string(++aliases);
        joins += " LEFT JOIN " + sqlName(dest.name()) + " AS " + alias + " ON " + alias +
                 ".\"_pk\" = " + from + "." + sqlName(name);
        joined.emplace_back(key, alias);
        return alias;
    }

    // Takes one part of the key path per call, at being its position, and moves to the destination
    // entity and its alias for the next. An attribute before the end of the path is not accepted
    // and ends in the "has no key" error.
    std::optional<std::string> compare(const Predicate::Node& n, const EntityDescription& entity,
                                       const std::string& alias, std::size_t at) {
        const auto& name = n.keyPath[at];
        bool last = at + 1 == n.keyPath.size();
        if (last && entity.attributeIndex(name)) return reached(alias, alias + "." + sqlName(name), n);
        auto ri = entity.relationshipIndex(name);
        if (!ri) throw std::invalid_argument("entity " + entity.name() + " has no key " + name);
        const auto& r = entity.relationships()[*ri];
        if (r.toMany) throw std::invalid_argument("key path through to-many " + entity.name() + "." + name);
        // This side has no key column to compare or join on, so the comparison cannot be put into
        // SQL; the empty answer makes the whole predicate's SQL empty.
        if (!r.stored()) return std::nullopt;
        std::string column = alias + "." + sqlName(name);
        if (last) {
            // A whole number is compared with the destination's key, the same value that valueAt
            // yields for a relationship at the end of a path.
            if (!isNothing(n.constant) && !std::holds_alternative<std::int64_t>(n.constant))
                throw std::invalid_argument("a relationship compares only with nil");
            return reached(alias, column, n);
        }
        const auto& dest = model.entity(r.destinationIndex);
        return compare(n, dest, joinAlias(alias, name, dest), at + 1);
    }

    // The comparison of a column of the row reached through the joins (alias
    // t1 and on) or of the entity's own row (t0). A missing destination
    // makes every comparison false except !=, which it makes true.
    std::string reached(const std::string& alias, const std::string& column, const Predicate::Node& n) {
        std::string plain = condition(column, n);
        if (alias == "t0") return plain;
        // After a LEFT JOIN the columns of a missing row read as NULL, just like an empty column
        // of a row that exists. Testing the primary key tells the two apart, which matters when
        // the constant is nil.
        if (n.op == Op::Ne) return "(" + alias + ".\"_pk\" IS NULL OR " + plain + ")";
        if (n.op == Op::Eq && isNothing(n.constant))
            return "(" + alias + ".\"_pk\" IS NOT NULL AND " + plain + ")";
        return plain;
    }

    std::string condition(const std::string& column, const Predicate::Node& n) {
        if (isNothing(n.constant)) {
            if (n.op == Op::Eq) return column + " IS NULL";
            if (n.op == Op::Ne) return column + " IS NOT NULL";
            // Nothing has no order, so <, <=, > and >= against nil are constantly false and bind
            // no value.
            return "0";
        }
        // Pushed as the placeholder is written, so that the order of the values matches the order
        // of the question marks.
        bindings.push_back(n.constant);
        // NOCASE folds only the ASCII letters.
        if (n.caseInsensitive) return column + " " + sqlOp(n.op) + " ? COLLATE NOCASE";
        return column + " " + sqlOp(n.op) + " ?";
    }

    std::optional<std::string> build(const NodePtr& n, const EntityDescription& entity) {
        using K = Predicate::Node::Kind;
        switch (n->kind) {
            case K::True:
                return std::string("1");
            case K::False:
                return std::string("0");
            case K::Not: {
                auto l = build(n->left, entity);
                // One part without SQL leaves the whole expression without it; no partial
                // condition is returned.
                if (!l) return std::nullopt;
                return "NOT (" + *l + ")";
            }
            case K::And:
            case K::Or: {
                // Both sides are built before either is checked, so a wrong key path on the right
                // throws even when the left has no SQL. Left before right also fixes the order of
                // the bindings.
                auto l = build(n->left, entity);
                auto r = build(n->right, entity);
                if (!l || !r) return std::nullopt;
                return "(" + *l + (n->kind == K::And ? " AND " : " OR ") + *r + ")";
            }
            case K::Compare:
                if (!n->variable.empty())
                    throw std::invalid_argument("variable $" + n->variable + " not substituted");
                return compare(*n, entity, "t0", 0);
        }
        return std::nullopt;
    }
};

// What a predicate's SQL depends on besides the comparisons themselves: for
// each comparison in order, whether its constant is nothing (IS NULL, no
// value bound), a whole number (what a relationship compares with) or
// another value. False when there are too many comparisons to say in a key,
// or a variable is left (its SQL is an error, never kept).
bool shapeOf(const Predicate::Node& n, std::uint64_t& shape, int& compares) {
    using K = Predicate::Node::Kind;
    if (n.kind == K::Compare) {
        // Two bits per comparison fill the 64-bit key at 32 comparisons.
        if (compares == 32 || !n.variable.empty()) return false;
        const std::uint64_t kind = isNothing(n.constant)                              ? 1
                                   : std::holds_alternative<std::int64_t>(n.constant) ? 2
                                                                                      : 3;
        // Comparisons with a text, nil and a whole number give 3, 1 and 2, packed as 3 + 1*4 +
        // 2*16 = 39. Whole numbers have a kind of their own because a relationship accepts them
        // but throws for other values, so the two must not share an entry.
        shape |= kind << (2 * compares++);
        return true;
    }
    return (!n.left || shapeOf(*n.left, shape, compares)) && (!n.right || shapeOf(*n.right, shape, compares));
}

// The values the SQL binds, in the order SqlBuilder binds them: every
// comparison's constant that is not nothing, left to right.
void collectBindings(const Predicate::Node& n, std::vector<Value>& bindings) {
    if (n.kind == Predicate::Node::Kind::Compare) {
        // Must skip exactly what condition skips, or the values would shift against the
        // placeholders of a cached text.
        if (!isNothing(n.constant)) bindings.push_back(n.constant);
        return;
    }
    if (n.left) collectBindings(*n.left, bindings);
    if (n.right) collectBindings(*n.right, bindings);
}

// Adds one dotted path per comparison, left to right; a path used twice is listed twice.
void collectPaths(const NodePtr& n, std::vector<std::string>& out) {
    if (!n) return;
    if (n->kind == Predicate::Node::Kind::Compare) {
        std::string p;
        for (const auto& part : n->keyPath) p += (p.empty() ? "" : ".") + part;
        out.push_back(p);
    }
    collectPaths(n->left, out);
    collectPaths(n->right, out);
}

std::string describe(const NodePtr& n) {
    using K = Predicate::Node::Kind;
    switch (n->kind) {
        case K::True:
            return "TRUEPREDICATE";
        case K::False:
            return "FALSEPREDICATE";
        case K::Not:
            return "NOT (" + describe(n->left) + ")";
        case K::And:
            return "(" + describe(n->left) + " AND " + describe(n->right) + ")";
        case K::Or:
            return "(" + describe(n->left) + " OR " + describe(n->right) + ")";
        case K::Compare:
            break;
    }
    std::vector<std::string> paths;
    collectPaths(n, paths);
    // Indexed by the value of Op, so both lists must keep the same order.
    static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
    std::string rhs = n->variable.empty() ? describeValue(n->constant) : "$" + n->variable;
    // Gives for example name ==[c] $NAME while the variable is still open.
    return paths.front() + " " + ops[static_cast<int>(n->op)] + (n->caseInsensitive ? "[c] " : " ") + rhs;
}

}  // namespace

// The SQL of a predicate's shapes, by model, entity and shape. A fetch
// template's lookups all share one shape: their SQL text is built once and
// only the values to bind are read from each lookup's predicate.
struct Predicate::SqlCache {
    // Guards shapes, since predicates substituted from one template share this cache and may be
    // used on different threads.
    std::mutex mutex;
    std::map<std::tuple<const ManagedObjectModel*, std::size_t, std::uint64_t>, std::optional<Sql>> shapes;
};

// Each parse starts a cache of its own. The key holds neither paths nor operators, so predicates
// parsed from different texts must not share one.
Predicate Predicate::parse(std::string_view format, std::vector<Value> arguments) {
    return Predicate(Parser(format, std::move(arguments)).parseAll(), std::make_shared<SqlCache>());
}

Predicate Predicate::truePredicate() {
    return Predicate(std::make_shared<Node>(), std::make_shared<SqlCache>());
}

// Sharing the cache is sound because substitution changes only constants; paths, operators and
// case flags stay the same. A variable bound to nothing gets a different shape and so its own SQL.
Predicate Predicate::substituting(const std::map<std::string, Value>& variables) const {
    return Predicate(substitute(root_, variables), sqlCache_);
}

bool Predicate::evaluate(const ManagedObject& object) const {
    return evalNode(root_, object);
}

// Appends the values to bind to those already in bindings. An empty result means that the
// predicate has no SQL form, and then bindings is left as it was.
std::optional<Predicate::Sql> Predicate::toSql(const ManagedObjectModel& model,
                                               const EntityDescription& entity,
                                               std::vector<Value>& bindings) const {
    std::uint64_t shape = 0;
    int compares = 0;
    // A predicate that cannot be keyed still gets its SQL, built anew at each call.
    const bool cacheable = sqlCache_ && shapeOf(*root_, shape, compares);
    const auto key = std::make_tuple(&model, entity.index(), shape);
    if (cacheable) {
        std::lock_guard lock(sqlCache_->mutex);
        if (auto it = sqlCache_->shapes.find(key); it != sqlCache_->shapes.end()) {
            // An entry may also record that there is no SQL; then there is nothing to bind.
            if (it->second) collectBindings(*root_, bindings);
            return it->second;
        }
    }
    // Built (and checked: a wrong key path throws) the first time a shape
    // is asked for; a shape that throws is never kept.
    std::vector<Value> local;
    // Binds into a local list, so that a throw or an empty result leaves the caller's bindings
    // unchanged.
    SqlBuilder builder{model, local, {}, {}};
    auto where = builder.build(root_, entity);
    std::optional<Sql> sql;
    if (where) sql = Sql{std::move(builder.joins), std::move(*where)};
    if (cacheable) {
        std::lock_guard lock(sqlCache_->mutex);
        // The lock was not held while building, so two threads may have built the same shape;
        // emplace keeps the first, and both texts are equal.
        sqlCache_->shapes.emplace(key, sql);
    }
    if (!sql) return std::nullopt;
    bindings.insert(bindings.end(), std::make_move_iterator(local.begin()),
                    std::make_move_iterator(local.end()));
    return sql;
}

std::vector<std::string> Predicate::keyPaths() const {
    std::vector<std::string> out;
    collectPaths(root_, out);
    return out;
}

std::string Predicate::description() const {
    return describe(root_);
}

}  // namespace platform
