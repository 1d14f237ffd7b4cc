// The interface helpers that need no screen: colours, the order of search
// results, the choice of a service's icon, device, locale and version texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "tests/apphelpers/AppHelpersFixture.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

using test::AppHelpersFixture;
using Icon = InterfaceHelper::ServiceIcon;

// A one-pixel PNG: the images only need to decode.
const unsigned char kPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// Tests get their input from the builders here: managed objects inserted into a context of their
// own, and files written to a temporary folder. That folder means nothing to the helper until
// useResources() is called, so tests that read no files leave the main bundle alone.
class InterfaceHelperTest : public AppHelpersFixture {
protected:
    // This override replaces the one in AppHelpersFixture, so it has to call it, or the locale,
    // time zone and metric default would leak into later tests. The resources folder is a static
    // setting too: left in place, it would still name this test's folder after resources_ is gone.
    // TearDown runs before the fixture's members are destroyed.
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        AppHelpersFixture::TearDown();
    }

    // A null name leaves the name unset, and an empty distance or top is passed on as nothing,
    // which the sort must tell apart from zero in some columns and treat alike in others.
    struct Row {
        const char* name;
        std::optional<double> distance;
        std::optional<std::int64_t> top;
    };

    // The returned list has the order of the rows, which the cases about ties rely on.
    std::vector<std::shared_ptr<Service>> services(const std::vector<Row>& rows) {
        std::vector<std::shared_ptr<Service>> list;
        for (const auto& row : rows) {
            auto service = context_->insertNew<Service>();
            // Building a std::string from a null pointer is undefined, so the setter is skipped
            // and the name stays missing.
            if (row.name != nullptr) service->setName(std::string(row.name));
            service->setGeoDistance(row.distance);
            service->setTop(row.top);
            list.push_back(service);
        }
        return list;
    }

    // A missing name becomes a visible marker, so expected orders can be written as plain text.
    static std::vector<std::string> names(const std::vector<std::shared_ptr<Service>>& list) {
        std::vector<std::string> out;
        for (const auto& service : list) out.push_back(service->Name().value_or("<none>"));
        return out;
    }

    // An empty type gives a directory without a type, which is not the same as having no
    // directory. The counter grows before use, so the ids within one test are dir-1, dir-2 and so
    // on.
    std::shared_ptr<LMDirectory> directory(std::optional<std::string> type) {
        auto directory = context_->insertNew<LMDirectory>();
        directory->setType(std::move(type));
        directory->setDirectoryId("dir-" + std::to_string(++counter_));
        return directory;
    }

    // Secure is expressed by a related object being present, not by a flag. Status and colour may
    // be nothing, meaning unknown.
    std::shared_ptr<Service> service(bool secure, std::optional<std::string> status,
                                     std::optional<bool> colour) {
        auto service = context_->insertNew<Service>();
        if (secure) {
            auto mark = context_->insertNew<Secure>();
            service->setSecure(mark);
        }
        service->setStatus(std::move(status));
        service->setDeviceColor(colour);
        return service;
    }

    // Binary mode keeps the line-end bytes inside the PNG unchanged on every platform. The stream
    // is a temporary, so the file is closed by the end of the statement and can be read at once.
    void writeResource(const std::string& file, const std::string& bytes) {
        std::ofstream(resources_.path() / file, std::ios::binary) << bytes;
    }
    void writeImage(const std::string& name) {
        // The length is given because the data holds zero bytes; from the pointer alone the string
        // would end after the first eight.
        writeResource(name + ".png", std::string(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng));
    }
    void useResources() { platform::MainBundle::setResourcesFolder(resources_.path()); }

    // GoogleTest makes a new fixture object for each test, so every test starts with a new context
    // and a counter at zero.
    std::shared_ptr<LMManagedObjectContext> context_ =
        DataModelService::sharedDataModelService().newPrivateContext();
    test::TempDir resources_{"apphelpers-resources"};
    int counter_ = 0;
};

TEST_F(InterfaceHelperTest, ColoursAreOpaqueWithTheirComponents) {
    const std::pair<platform::Color, platform::Color> cases[] = {
        {InterfaceHelper::mediumGrayColor(), platform::Color{118, 118, 118, 255}},
        {InterfaceHelper::lightBackgroundGrayColor(), platform::Color{229, 232, 232, 255}},
        {InterfaceHelper::kvBlueColor(), platform::Color{0, 150, 214, 255}},
    };
    for (const auto& [colour, expected] : cases) EXPECT_EQ(colour, expected);
    // Components are read as fractions of 255, so green is 150 / 255, about 0.588. A whole-number
    // division would give 0.
    EXPECT_DOUBLE_EQ(InterfaceHelper::kvBlueColor().greenComponent(), 150.0 / 255.0);
    EXPECT_DOUBLE_EQ(InterfaceHelper::kvBlueColor().alphaComponent(), 1.0);
}

// Each case sorts a fresh list in place and compares the names. The numbers select the order: 0 is
// top then distance, 1 is name, 2 is distance, and the values 3 and -1 leave the list as it was.
TEST_F(InterfaceHelperTest, SortMethods) {
    // Not-a-number compares false with everything, so a plain less-than on it would break the
    // strict ordering a sort needs. The expected orders put it with the missing distances.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int method;
        std::vector<Row> rows;
        // Names in the name case compare by code point: "AB" comes before "Ab" because B is 0x42
        // and b is 0x62, and the non-ASCII letter comes after all the ASCII ones.
        std::vector<std::string> order;
    };
    // A distance counts when its size is at least one metre, whatever its sign: -2.0 sorts first,
    // while -0.5 joins the missing ones. In single precision 1.00000001 rounds to 1.0, so A ties
    // with B and stays ahead, while 1.0000001 remains larger. A top of 0 is the same as none, but
    // -1 is a top and leads. Equal tops ignore distance: B at 100 metres stays before F at 50.
    const Case cases[] = {
        {"distance: missing and below one metre last, in list order",
         2,
         {{"A", 5.0, {}},
          {"B", 0.0, {}},
          {"C", 2.5, {}},
          {"D", {}, {}},
          {"E", 0.9, {}},
          {"F", 1.0, {}},
          {"G", -0.5, {}},
          {"H", -2.0, {}},
          {"I", nan, {}}},
         {"H", "F", "C", "A", "B", "D", "E", "G", "I"}},
        {"distance: equal distances keep their order",
         2,
         {{"B", 3.0, {}}, {"A", 3.0, {}}, {"C", 1.5, {}}},
         {"C", "B", "A"}},
        {"distance: compared in single precision",
         2,
         {{"A", 1.00000001, {}}, {"B", 1.0, {}}, {"C", 1.0000001, {}}},
         {"A", "B", "C"}},
        {"top first in ascending Top, then by distance",
         0,
         {{"A", 5.0, 0},
          {"B", 100.0, 1},
          {"C", 1.0, 0},
          {"D", 2.0, {}},
          {"E", 0.0, 2},
          {"F", 50.0, 1},
          {"G", 0.0, 0},
          {"H", 3.0, -1}},
         {"H", "B", "F", "E", "C", "D", "A", "G"}},
        // The support groups of the destination screens lean on this order
        // being total: ties and values that are no distance must not upset it.
        {"top: equal Top keeps its order; infinity is a distance, not-a-number none",
         0,
         {{"A", inf, {}},
          {"B", nan, 2},
          {"C", 4.0, 2},
          {"D", nan, {}},
          {"E", 7.0, 0},
          {"F", {}, 0},
          {"G", 0.0, 1},
          {"H", 7.0, {}}},
         {"G", "B", "C", "E", "H", "A", "D", "F"}},
        {"no top at all: as by distance",
         0,
         {{"A", 9.0, {}}, {"B", 0.2, {}}, {"C", 4.0, 0}},
         {"C", "A", "B"}},
        {"names: case-sensitive code point order, none first",
         1,
         {{"b", {}, {}},
          {"B", {}, {}},
          {"a", {}, {}},
          {nullptr, {}, {}},
          {"\u00c4", {}, {}},
          {"A", {}, {}},
          {"Ab", {}, {}},
          {"AB", {}, {}}},
         {"<none>", "A", "AB", "Ab", "B", "a", "b", "\u00c4"}},
        {"names: equal names keep their order", 1, {{"X", 2.0, {}}, {"X", 1.0, {}}}, {"X", "X"}},
        {"other method: untouched", 3, {{"C", 3.0, 1}, {"A", 1.0, {}}, {"B", 2.0, {}}}, {"C", "A", "B"}},
        {"negative method: untouched", -1, {{"C", 3.0, 1}, {"A", 1.0, {}}, {"B", 2.0, {}}}, {"C", "A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = services(c.rows);
        // This copies the pointers, so it keeps the original order and the identity of each object
        // while the list itself is sorted.
        const auto before = list;
        InterfaceHelper::sortResultsUsingMethodForArray(c.method, list);
        EXPECT_EQ(names(list), c.order);
        // The same objects, only moved.
        if (c.rows.size() == 2) {
            // Only the case with two services named X has two rows. Its names read the same even
            // after a swap, so the pointers have to show that the sort is stable.
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[0], before[0]);
            EXPECT_EQ(list[1], before[1]);
        }
    }
    std::vector<std::shared_ptr<Service>> empty;
    InterfaceHelper::sortResultsUsingMethodForArray(0, empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(InterfaceHelperTest, IconChoice) {
    struct Case {
        const char* what;
        // Three states are needed: "-" passes a null directory, nothing passes a directory without
        // a type, and other text is the type itself.
        std::optional<std::string> type;  // "-" for no directory
        bool secure;
        std::optional<std::string> status;
        std::optional<bool> colour;
        // Nothing means no icon at all, which is expected only without a directory. In the
        // numbered cases the small icon is the large one minus four, as with 8 and 4.
        std::optional<Icon> large;
        std::optional<Icon> small;
    };
    // Wi-Fi is the one choice made by image name instead of by number, and it is the same in both
    // sizes.
    const Icon airprint{"icon_airprint", std::nullopt};
    const auto code = [](int n) { return Icon{{}, n}; };
    // The rows fix the order of the checks: Wi-Fi first, then secure in an enterprise or untyped
    // directory (8), then online with colour (5), online without known colour (6), and anything
    // else (7). So a secure service in a PPL directory that is online with colour gets 5, not 8.
    const Case cases[] = {
        {"Wi-Fi, whatever the state", "WIFI", true, "online", true, airprint, airprint},
        {"Wi-Fi offline", "wifi", false, "offline", false, airprint, airprint},
        {"no directory", "-", true, "online", true, std::nullopt, std::nullopt},
        {"enterprise secure, offline", "ENTERPRISE", true, "offline", false, code(8), code(4)},
        {"enterprise secure wins over online", "ENTERPRISE", true, "online", true, code(8), code(4)},
        {"directory without type counts as enterprise", std::nullopt, true, {}, {}, code(8), code(4)},
        {"secure only counts in an enterprise directory", "PPL", true, "online", true, code(5), code(1)},
        {"partner secure, no status", "PARTNER", true, {}, {}, code(7), code(3)},
        {"online colour", "ENTERPRISE", false, "online", true, code(5), code(1)},
        {"online in capitals", "PPL", false, "ONLINE", true, code(5), code(1)},
        {"online monochrome", "PPL", false, "Online", false, code(6), code(2)},
        {"online, colour unknown", "PARTNER", false, "online", {}, code(6), code(2)},
        {"offline colour", "PPL", false, "offline", true, code(7), code(3)},
        {"status not exactly online", "PPL", false, "online ", true, code(7), code(3)},
        {"empty status", "PPL", false, "", true, code(7), code(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The type is tested for presence before it is read, so an empty one falls through to
        // directory() instead of being dereferenced.
        const auto dir = (c.type && *c.type == "-") ? nullptr : directory(c.type);
        const auto svc = service(c.secure, c.status, c.colour);
        // Despite the method's name, the last argument picks the size: false gives the large icon
        // and true the small one.
        EXPECT_EQ(InterfaceHelper::serviceIconDirectorySmallIcon(svc, dir, false), c.large);
        EXPECT_EQ(InterfaceHelper::serviceIconDirectorySmallIcon(svc, dir, true), c.small);
    }
    // Turkish folds capital I to a dotless i; the status still reads online.
    useLocale("tr_TR");
    // If the status were folded by the current locale it would no longer match, and the result
    // would be 7, as for an offline service.
    EXPECT_EQ(InterfaceHelper::serviceIconDirectorySmallIcon(service(false, "ONLINE", true), directory("PPL"),
                                                             false),
              code(5));
}

TEST_F(InterfaceHelperTest, IconImagesComeFromTheResourcesOrTheImageProvider) {
    // Image numbers 1 and 5 are "a2" and "b1"; the public directory's images
    // are the resources "ppl_...".
    writeImage("icon_airprint");
    writeImage("ppl_a2");
    writeImage("ppl_b1");
    useResources();
    // Online with colour leads to number 1 for small and 5 for large, the two images written
    // above.
    const auto colour = service(false, "online", true);

    const auto wifi = InterfaceHelper::getServiceIconDirectorySmallIcon(colour, directory("WIFI"), true);
    // The assertion ends the test on a null image, before the next line dereferences it.
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->resourceName(), "icon_airprint");
    const auto small = InterfaceHelper::getServiceIconDirectorySmallIcon(colour, directory("PPL"), true);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->resourceName(), "ppl_a2");
    const auto large = InterfaceHelper::getServiceIconDirectorySmallIcon(colour, directory("PPL"), false);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->resourceName(), "ppl_b1");
    // Without a directory there is no image, even though the folder holds one for this service's
    // state.
    EXPECT_FALSE(InterfaceHelper::getServiceIconDirectorySmallIcon(colour, nullptr, false));
}

// Lookup is by exact, case-sensitive code: "iphone1,1" is not found and comes back unchanged, and
// so does the empty string.
TEST_F(InterfaceHelperTest, DeviceNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone3,3", "Verizon iPhone 4"},
        {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
        {"iPod5,1", "iPod Touch 5G"},
        {"iPad1,1", "iPad"},
        {"iPad2,4", "iPad 2 (WiFi Rev-A)"},
        {"iPad3,3", "iPad 3 (AT&T)"},
        {"iPad3,6", "iPad 4 (GSM+CDMA)"},
        {"i386", "Simulator"},
        {"x86_64", "Simulator"},
        // Codes the table does not know come back as they are.
        {"iPhone6,1", "iPhone6,1"},
        {"iphone1,1", "iphone1,1"},
        {"aarch64", "aarch64"},
        {"", ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InterfaceHelper::devicePlatformStringForCode(code), name) << code;

    // The code of the machine running the test is not known in advance, so only its presence is
    // checked, and that the two methods agree on its name.
    const auto machine = InterfaceHelper::devicePlatformCode();
    ASSERT_TRUE(machine);
    EXPECT_FALSE(machine->empty());
    EXPECT_EQ(InterfaceHelper::devicePlatformString(),
              InterfaceHelper::devicePlatformStringForCode(*machine));
}

// Both the language and the region are written in the locale's own language, so de_CH gives
// Schweiz.
TEST_F(InterfaceHelperTest, LocaleNameInItsOwnLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "English (United States)"},
        {"de_DE", "Deutsch (Deutschland)"},
        {"fr_FR", "fran\u00e7ais (France)"},
        {"de_CH", "Deutsch (Schweiz)"},
        {"ja_JP", "\u65e5\u672c\u8a9e (\u65e5\u672c)"},
    };
    for (const auto& [identifier, name] : cases) {
        useLocale(identifier);
        EXPECT_EQ(InterfaceHelper::localeString(), name) << identifier;
    }
}

// The version is the short version, a dot and the build. A value that is missing or not text adds
// nothing but the dot stays, so the number 2.4 with build "7" gives ".7".
TEST_F(InterfaceHelperTest, AppVersionFromTheInformationDictionary) {
    useResources();
    struct Case {
        const char* what;
        std::optional<std::string> info;  // nothing: no file
        const char* version;
    };
    const Case cases[] = {
        {"both values", R"({"CFBundleShortVersionString": "2.4", "CFBundleVersion": "311", "Other": 1})",
         "2.4.311"},
        {"build missing", R"({"CFBundleShortVersionString": "2.4"})", "2.4."},
        {"not text", R"({"CFBundleShortVersionString": 2.4, "CFBundleVersion": "7"})", ".7"},
        {"not an object", R"(["2.4", "311"])", "."},
        {"malformed", R"({"CFBundleShortVersionString": "2.4",)", "."},
        {"no file", std::nullopt, "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is shared by all cases, so the previous file has to go or the case without a
        // file would read it. Removing a file that does not exist is no error, which covers the
        // first pass. The folder is set once while the file changes, so the helper must not keep
        // an earlier result.
        std::filesystem::remove(resources_.path() / "Info.json");
        if (c.info) writeResource("Info.json", *c.info);
        EXPECT_EQ(InterfaceHelper::getAppVersion(), c.version);
    }
    // The application's own resources.
    platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    // This text depends on the information file in the source resources and has to change together
    // with the version there.
    EXPECT_EQ(InterfaceHelper::getAppVersion(), "1.0.1");
}

}  // namespace
}  // namespace lumora
