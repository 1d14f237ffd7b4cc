/*
 * Checks the archive format by writing values with KeyedArchiver and reading them back with
 * KeyedUnarchiver, which finds the readers of classes through an ArchiveClassRegistry. Small
 * classes defined here stand for the objects of an application: one that nests, one whose reader
 * throws and one that can hold itself. The tests go from whole values through single keys and
 * conversions to damaged or hand-written archives. Reading answers bad input with nothing, or with
 * zero for a number, while writing throws on what it cannot represent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "Platform/Foundation/ArchiveClassRegistry.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

namespace platform {
namespace {

// A small archived class with a text, a number and an optional child of its
// own class, enough to show nesting and absent keys.
class Node : public ArchivedObject {
public:
    // This name is written into the archive as "$class" and decides which registered reader gets
    // the object back. The hand-written archives further down use the same text.
    static constexpr const char* kArchiveClassName = "Node";
    std::optional<std::string> name;
    std::int64_t weight = 0;
    std::shared_ptr<Node> child;

    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        // The name is written even when it holds nothing, whereas the child's key is left out when
        // there is no child. A Node thus covers both a key holding nothing and an absent key.
        coder.encodeObjectForKey(optionalArchiveValue(name), "name");
        coder.encodeInt64ForKey(weight, "weight");
        // The check is needed because the archiver throws on a null object pointer, so a Node
        // without a child could not be written otherwise.
        if (child) coder.encodeObjectForKey(ArchiveValue(child), "child");
    }
    static std::shared_ptr<Node> initWithCoder(KeyedUnarchiver& coder) {
        auto n = std::make_shared<Node>();
        n->name = coder.decodeStringForKey("name");
        n->weight = coder.decodeInt64ForKey("weight");
        // Reads the child through this same function, one level deeper each time, until a Node has
        // no "child" key and the pointer stays null.
        n->child = coder.decodeObjectOfClassForKey<Node>("child");
        return n;
    }
};

// A class whose reader refuses every archive.
class Refusing : public ArchivedObject {
public:
    static constexpr const char* kArchiveClassName = "Refusing";
    std::string archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(KeyedArchiver&) const override {}
    static std::shared_ptr<Refusing> initWithCoder(KeyedUnarchiver&) { throw std::runtime_error("no"); }
};

// A class that holds itself, to show that a cycle cannot hang the archiver.
class SelfHolding : public ArchivedObject {
public:
    std::shared_ptr<SelfHolding> self;
    std::string archiveClassName() const override { return "SelfHolding"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        // With self pointing back to the object, each call leads to another encoding of the same
        // object, so it is up to the archiver to stop.
        coder.encodeObjectForKey(ArchiveValue(self), "self");
    }
};

class KeyedArchiveTest : public ::testing::Test {
protected:
    KeyedArchiveTest() {
        // SelfHolding is not registered because it is only ever written, and a registry is needed
        // for reading alone.
        registry_.registerClass<Node>();
        registry_.registerClass<Refusing>();
    }
    std::optional<ArchiveValue> roundTrip(const ArchiveValue& value) {
        return KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(value),
                                                        registry_);
    }
    ArchiveClassRegistry registry_;
};

ArchiveDate dateAt(std::int64_t ns) {
    // The cast is needed because ArchiveDate may count in a unit other than nanoseconds, and a
    // conversion that could lose precision is not done implicitly.
    return ArchiveDate(std::chrono::duration_cast<ArchiveDate::duration>(std::chrono::nanoseconds(ns)));
}

TEST_F(KeyedArchiveTest, ScalarRootsComeBackWithTheirKindAndValue) {
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold only "a".
    const std::string nul("a\0b", 3);
    const struct {
        const char* what;
        ArchiveValue value;
    } cases[] = {
        {"text", ArchiveValue("plain")},
        {"empty text", ArchiveValue("")},
        {"text with NUL and quotes", ArchiveValue(nul + "\"\\")},
        {"UTF-8 text", ArchiveValue("Grüße \xF0\x9F\x96\xA8")},
        {"zero", ArchiveValue(std::int64_t{0})},
        {"largest integer", ArchiveValue(std::numeric_limits<std::int64_t>::max())},
        {"smallest integer", ArchiveValue(std::numeric_limits<std::int64_t>::min())},
        {"double with no fraction stays double", ArchiveValue(3.0)},
        {"small double", ArchiveValue(1e-300)},
        {"infinity", ArchiveValue(std::numeric_limits<double>::infinity())},
        {"minus infinity", ArchiveValue(-std::numeric_limits<double>::infinity())},
        {"true", ArchiveValue(true)},
        {"false", ArchiveValue(false)},
        {"date to the nanosecond", ArchiveValue(dateAt(1'700'000'000'123'456'789))},
        {"date before 1970", ArchiveValue(dateAt(-86'400'000'000'001))},
        {"bytes", ArchiveValue(Data{0, 1, 2, 0xFF, 0x80})},
        {"no bytes", ArchiveValue(Data{})},
        {"empty list", ArchiveValue(ArchiveList{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto back = roundTrip(c.value);
        ASSERT_TRUE(back.has_value());
        // Checks the kind before the value, so that 3.0 coming back as the integer 3 would fail
        // here. It also guards the branches below, which dereference the result of as<>() and
        // would meet a null pointer if the kind had changed.
        ASSERT_EQ(back->value.index(), c.value.value.index()) << "kind changed";
        if (const auto* d = c.value.as<double>()) {
            EXPECT_EQ(*back->as<double>(), *d);
        } else if (const auto* t = c.value.as<std::string>()) {
            EXPECT_EQ(*back->as<std::string>(), *t);
        } else if (const auto* i = c.value.as<std::int64_t>()) {
            EXPECT_EQ(*back->as<std::int64_t>(), *i);
        } else if (const auto* b = c.value.as<bool>()) {
            EXPECT_EQ(*back->as<bool>(), *b);
        } else if (const auto* dt = c.value.as<ArchiveDate>()) {
            EXPECT_EQ(*back->as<ArchiveDate>(), *dt);
        } else if (const auto* bytes = c.value.as<Data>()) {
            EXPECT_EQ(*back->as<Data>(), *bytes);
        } else {
            // The empty list is the only case that no branch above takes.
            EXPECT_TRUE(back->as<ArchiveList>()->empty());
        }
    }
}

TEST_F(KeyedArchiveTest, NotANumberSurvives) {
    const auto back = roundTrip(ArchiveValue(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(back && back->as<double>());
    // NaN is unequal even to itself, so the EXPECT_EQ used for the other doubles could not check
    // it.
    EXPECT_TRUE(std::isnan(*back->as<double>()));
}

TEST_F(KeyedArchiveTest, NestedListsAndObjectsComeBackWhole) {
    auto leaf = std::make_shared<Node>();
    leaf->name = "leaf";
    leaf->weight = -7;
    auto top = std::make_shared<Node>();
    top->name = "top";
    top->weight = 1;
    top->child = leaf;
    // Mixes an object with a child, a list within the list and a Node left at its defaults, so
    // that objects and lists are nested in one archive.
    const ArchiveValue root(ArchiveList{ArchiveValue(top),
                                        ArchiveValue(ArchiveList{ArchiveValue("x"), ArchiveValue(2)}),
                                        ArchiveValue(std::make_shared<Node>())});

    const auto back = roundTrip(root);
    ASSERT_TRUE(back.has_value());
    const auto* list = back->as<ArchiveList>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    const auto topBack = (*list)[0].objectAs<Node>();
    ASSERT_NE(topBack, nullptr);
    EXPECT_EQ(topBack->name, "top");
    EXPECT_EQ(topBack->weight, 1);
    ASSERT_NE(topBack->child, nullptr);
    EXPECT_EQ(topBack->child->name, "leaf");
    EXPECT_EQ(topBack->child->weight, -7);
    // The leaf was written without a "child" key, and the missing key reads as a null pointer.
    EXPECT_EQ(topBack->child->child, nullptr);
    const auto* inner = (*list)[1].as<ArchiveList>();
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->size(), 2u);
    EXPECT_EQ(*(*inner)[0].as<std::string>(), "x");
    EXPECT_EQ(*(*inner)[1].as<std::int64_t>(), 2);
    const auto blank = (*list)[2].objectAs<Node>();
    ASSERT_NE(blank, nullptr);
    EXPECT_FALSE(blank->name.has_value()) << "a key written holding nothing reads as nothing";
}

TEST_F(KeyedArchiveTest, AbsentKeysAndKeysHoldingNothingReadAsNothing) {
    KeyedArchiver archiver;
    archiver.encodeObjectForKey(std::nullopt, "written empty");
    archiver.encodeObjectForKey(ArchiveValue("t"), "text");
    archiver.encodeInt32ForKey(-5, "int");
    KeyedUnarchiver reader(stringFromData(archiver.encodedData()), registry_);
    ASSERT_TRUE(reader.valid());

    // Only containsValueForKey tells the two situations apart: decoding gives nothing both for a
    // key written empty and for a key never written.
    EXPECT_TRUE(reader.containsValueForKey("written empty"));
    EXPECT_FALSE(reader.decodeObjectForKey("written empty").has_value());
    EXPECT_FALSE(reader.containsValueForKey("missing"));
    EXPECT_FALSE(reader.decodeObjectForKey("missing").has_value());
    EXPECT_FALSE(reader.decodeStringForKey("missing").has_value());
    EXPECT_FALSE(reader.decodeBoolForKey("missing"));
    EXPECT_EQ(reader.decodeInt32ForKey("missing"), 0);
    EXPECT_EQ(reader.decodeDoubleForKey("missing"), 0.0);
    // A value of another kind is not converted into a text or a date.
    EXPECT_FALSE(reader.decodeStringForKey("int").has_value());
    EXPECT_FALSE(reader.decodeDateForKey("text").has_value());
    // A text is not parsed as a number and reads as 0, just as a missing key does. A caller that
    // must tell 0 from absent has to ask containsValueForKey first.
    EXPECT_EQ(reader.decodeInt32ForKey("text"), 0);
    EXPECT_EQ(reader.decodeInt32ForKey("int"), -5);
}

TEST_F(KeyedArchiveTest, ScalarsConvertBetweenFlagsAndNumbers) {
    KeyedArchiver archiver;
    archiver.encodeBoolForKey(true, "yes");
    archiver.encodeInt64ForKey(2, "two");
    archiver.encodeInt64ForKey(std::int64_t{1} << 40, "big");
    archiver.encodeDoubleForKey(2.75, "real");
    archiver.encodeDoubleForKey(1e300, "huge");
    archiver.encodeDoubleForKey(std::numeric_limits<double>::quiet_NaN(), "nan");
    KeyedUnarchiver r(stringFromData(archiver.encodedData()), registry_);

    // Each row reads one stored value in four ways. Fractions are cut off, so 2.75 becomes 2. A
    // number outside the range of the requested integer type reads as 0 and is not clamped to the
    // limit: 1e300 is 0 as either integer, yet true as a flag because it is not zero.
    const struct {
        const char* key;
        bool flag;
        std::int32_t int32;
        std::int64_t int64;
        double real;
    } cases[] = {
        {"yes", true, 1, 1, 1.0},
        {"two", true, 2, 2, 2.0},
        {"big", true, 0 /* outside 32 bits */, std::int64_t{1} << 40, 1099511627776.0},
        {"real", true, 2, 2, 2.75},
        {"huge", true, 0, 0, 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(r.decodeBoolForKey(c.key), c.flag);
        EXPECT_EQ(r.decodeInt32ForKey(c.key), c.int32);
        EXPECT_EQ(r.decodeInt64ForKey(c.key), c.int64);
        EXPECT_EQ(r.decodeDoubleForKey(c.key), c.real);
    }
    // NaN reads as false, although a plain C++ conversion of NaN to bool gives true, and as an
    // integer it reads as 0.
    EXPECT_FALSE(r.decodeBoolForKey("nan"));
    EXPECT_EQ(r.decodeInt64ForKey("nan"), 0);
}

TEST_F(KeyedArchiveTest, AnUnknownClassReadsAsNothingWhereverItIs) {
    auto node = std::make_shared<Node>();
    node->name = "n";
    node->child = std::make_shared<Node>();
    const Data archive = KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(ArchiveList{ArchiveValue(node), ArchiveValue("kept")}));

    // A registry without classes plays a reader that knows none of the archived ones. When the
    // root itself is such an object, the whole result is nothing.
    ArchiveClassRegistry empty;
    const auto rootUnknown = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(node));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rootUnknown, empty).has_value());

    // Inside a list the unknown object drops out and the rest stays.
    const auto back = KeyedUnarchiver::unarchiveObjectWithData(archive, empty);
    ASSERT_TRUE(back.has_value());
    const auto* list = back->as<ArchiveList>();
    ASSERT_NE(list, nullptr);
    // The list shrinks from two entries to one, so positions in a list read back may differ from
    // those that were written.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(*(*list)[0].as<std::string>(), "kept");

    // A reader that throws spoils only its own object.
    const auto refusing = KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(ArchiveList{ArchiveValue(std::make_shared<Refusing>()), ArchiveValue(1)}));
    const auto afterRefusal = KeyedUnarchiver::unarchiveObjectWithData(refusing, registry_);
    ASSERT_TRUE(afterRefusal && afterRefusal->as<ArchiveList>());
    // Only the integer is left, and the exception thrown by the reader of Refusing does not reach
    // the caller.
    EXPECT_EQ(afterRefusal->as<ArchiveList>()->size(), 1u);
}

TEST_F(KeyedArchiveTest, MalformedBytesReadAsNothing) {
    const std::string good = stringFromData(KeyedArchiver::archivedDataWithRootObject(ArchiveValue("x")));
    std::string deep = R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":)";
    // Opens 100000 lists and closes none. A parser that recursed once per bracket could run out of
    // stack before it noticed that the end is missing.
    for (int i = 0; i < 100000; ++i) deep += '[';
    // Many rows are a complete archive with one thing wrong, so that each check of the reader is
    // met by itself. The "not JSON" row gives its length because it starts with a NUL byte. The
    // integer row holds 2^64 - 1, which fits an unsigned 64-bit number but not the signed one that
    // archives use.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no bytes", ""},
        {"not JSON", std::string("\x00\x01garbage", 9)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"JSON but not an object", "[1,2,3]"},
        {"another archiver", R"({"$archiver":"Other","$version":1,"$top":{"root":"x"}})"},
        {"a newer version", R"({"$archiver":"LumoraKeyedArchive","$version":2,"$top":{"root":"x"}})"},
        {"version as text", R"({"$archiver":"LumoraKeyedArchive","$version":"1","$top":{"root":"x"}})"},
        {"no top", R"({"$archiver":"LumoraKeyedArchive","$version":1})"},
        {"top not an object", R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":[]})"},
        {"no root", R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{}})"},
        {"bad Base64", R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"$data":"@@"}}})"},
        {"date as text",
         R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"$date":"soon"}}})"},
        {"real as word",
         R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"$real":"lots"}}})"},
        {"class without keys",
         R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"$class":"Node"}}})"},
        {"class name not text",
         R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"$class":1,"$keys":{}}}})"},
        {"untagged object", R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":{"a":1}}})"},
        {"integer beyond 64 bits",
         R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":18446744073709551615}})"},
        {"nesting beyond any archive", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(
            KeyedUnarchiver::unarchiveObjectWithData(std::string_view(c.bytes), registry_).has_value());
    }
}

TEST_F(KeyedArchiveTest, ObjectsNestedBeyondTheLimitReadAsNothing) {
    // Built by hand: the archiver itself refuses to write such nesting.
    std::string root = R"({"$class":"Node","$keys":{"name":"leaf"}})";
    // Each turn wraps the text so far as the child of a new Node. After 65 turns there are 66
    // objects, and the leaf with the only name lies 65 steps below the root.
    for (int i = 0; i < 65; ++i) root = R"({"$class":"Node","$keys":{"child":)" + root + "}}";
    const std::string bytes =
        R"({"$archiver":"LumoraKeyedArchive","$version":1,"$top":{"root":)" + root + "}}";
    const auto back = KeyedUnarchiver::unarchiveObjectWithData(std::string_view(bytes), registry_);
    ASSERT_TRUE(back.has_value()) << "the outer objects stay readable";
    auto node = back->objectAs<Node>();
    int depth = 0;
    // Follows the children as far as they were read. Without a limit the walk would take 65 steps
    // and end at the leaf. Fewer steps, and a last node without a name, show that the nesting was
    // cut before the leaf while the objects outside it were kept.
    while (node && node->child) {
        node = node->child;
        ++depth;
    }
    EXPECT_LT(depth, 65);
    EXPECT_FALSE(node->name.has_value()) << "the innermost object was cut off";
}

TEST_F(KeyedArchiveTest, WhatNoArchiveCanHoldIsRefusedWhenWriting) {
    // \xC3 begins a two-byte UTF-8 sequence, but \x28 is a plain "(" and cannot continue it, so
    // the text has no valid form in the JSON.
    EXPECT_THROW(KeyedArchiver::archivedDataWithRootObject(ArchiveValue("\xC3\x28 broken UTF-8")),
                 std::invalid_argument);
    auto loop = std::make_shared<SelfHolding>();
    loop->self = loop;
    EXPECT_THROW(KeyedArchiver::archivedDataWithRootObject(ArchiveValue(loop)), std::invalid_argument);
    // Breaks the cycle by hand. An object that owns itself through a shared_ptr would never be
    // freed.
    loop->self.reset();
    // A null object pointer is refused, unlike std::nullopt, which is written as a key holding
    // nothing. Code with an optional child has to leave the key out, as Node does.
    EXPECT_THROW(KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::shared_ptr<Node>())),
                 std::invalid_argument);
}

TEST_F(KeyedArchiveTest, TheBytesAreTheDocumentedJson) {
    const Data bytes = KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(ArchiveList{ArchiveValue(Data{1, 2}), ArchiveValue(0.5)}));
    // Compares the exact text, so a change to the order of the keys, the spacing or the tags shows
    // up here even if reading back would still work. The bytes 1 and 2 become "AQI=" in Base64,
    // and the double carries a "$real" tag that sets it apart from an integer.
    EXPECT_EQ(
        stringFromData(bytes),
        R"({"$archiver":"LumoraKeyedArchive","$top":{"root":[{"$data":"AQI="},{"$real":0.5}]},"$version":1})");
}

}  // namespace
}  // namespace platform
