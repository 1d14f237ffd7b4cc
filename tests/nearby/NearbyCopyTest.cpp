// The panel's copies of stored locations, and the telephone addresses it
// dials.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "App/Kit/Nearby/TelephoneCall.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "tests/nearby/NearbyFixture.h"

namespace lumora::test {
namespace {

// Stored locations in a context of their own, never saved; the panel's
// interface file.
class NearbyCopyTest : public UiTest {
protected:
    // The base fixture is set up first, then the resources folder is pointed at the source tree,
    // because NearbyLocations::viewFromNib() needs the panel's interface file. A new private
    // context for each test keeps the stored objects of one test out of the next.
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        context_ = DataModelService::sharedDataModelService().newPrivateContext();
    }
    // Undoes SetUp in reverse order. The resources folder is static state, so it is cleared here
    // to keep it from carrying over into tests of other fixtures in the same program.
    void TearDown() override {
        context_.reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // An empty optional leaves the attribute without a value, which is different from storing an
    // empty string.
    std::shared_ptr<Link> link(std::optional<std::string> type, std::optional<std::string> data,
                               std::optional<std::string> text) {
        auto made = context_->insertNew<Link>();
        made->setType(std::move(type));
        made->setData(std::move(data));
        made->setText(std::move(text));
        return made;
    }
    // A summary holds its distance as text, so the argument is stored as given, including spaces
    // and malformed input. Every summary gets the same name and display; a test that must tell
    // several apart renames them afterwards.
    std::shared_ptr<ServiceInfo> summary(std::optional<std::string> distance) {
        auto made = context_->insertNew<ServiceInfo>();
        made->setName("shop-7");
        made->setDisplay("Copy shop");
        made->setGeoDistance(std::move(distance));
        return made;
    }

    std::shared_ptr<LMManagedObjectContext> context_;
};

TEST_F(NearbyCopyTest, SummariesAndPrintersAreCopiedWithTheirLinksInOrder) {
    // The blank and the newline around the number are deliberate: the copy must come out equal to
    // the printer's numeric 12.5.
    auto info = summary(" 12.5\n");
    auto service = context_->insertNew<Service>();
    service->setName("shop-7");
    service->setDisplay("Copy shop");
    service->setGeoDistance(12.5);
    // Both kinds store these under the same names.
    const auto fill = [this](auto& stored) {
        // The distance is left out of this shared part because one kind stores text and the other
        // a double. Each call makes links of its own, so the two stored objects do not share any.
        stored.setGeoDistanceRank(2);
        stored.setGeoLatitude(52.52);
        stored.setGeoLongitude(13.40);
        stored.setXmlOrder(4);
        stored.addLinksObject(link("PHONE", "+49 30 1", "Call"));
        stored.addLinksObject(link("MAP", std::nullopt, "Map"));
    };
    fill(*info);
    fill(*service);
    // Both copies are made here, before the rename further down, which is what gives that last
    // check its meaning.
    const std::vector<std::pair<const char*, ServiceInfoLocal>> copies = {
        {"summary", ServiceInfoLocal::initWithServiceInfo(*info)},
        {"printer", ServiceInfoLocal::initWithService(*service)},
    };
    for (const auto& [what, copy] : copies) {
        SCOPED_TRACE(what);
        EXPECT_EQ(copy.Name, "shop-7");
        EXPECT_EQ(copy.Display, "Copy shop");
        EXPECT_EQ(copy.GeoDistance, 12.5);
        EXPECT_EQ(copy.GeoDistanceRank, 2);
        EXPECT_EQ(copy.GeoLatitude, 52.52);
        EXPECT_EQ(copy.GeoLongitude, 13.40);
        EXPECT_EQ(copy.xmlOrder, 4);
        // Nothing above sets a type, so the copy must leave it empty rather than invent one.
        EXPECT_FALSE(copy.Type);
        ASSERT_EQ(copy.Links.size(), 2u);
        EXPECT_EQ(copy.Links[0].Type, "PHONE");
        EXPECT_EQ(copy.Links[0].Data, "+49 30 1");
        EXPECT_EQ(copy.Links[0].Text, "Call");
        EXPECT_EQ(copy.Links[1].Type, "MAP");
        EXPECT_FALSE(copy.Links[1].Data);
    }
    // Copies, not views of the store.
    info->setDisplay("Renamed");
    EXPECT_EQ(copies[0].second.Display, "Copy shop");
}

TEST_F(NearbyCopyTest, ASummarysDistanceTextIsANumberOrUnknown) {
    struct Case {
        std::optional<std::string> text;
        std::optional<double> distance;
        bool known;
    };
    // The text must be a number as a whole once the white space around it is gone: "12 km" gives
    // nothing, not 12. Negative, infinite and NaN values are dropped, and so is "1e999", which is
    // beyond the range of a double. "0" is the odd one: the copy keeps 0.0, yet knownDistance()
    // answers nothing.
    const std::vector<Case> cases = {
        {"1500", 1500.0, true},         {" \t0.25\r\n", 0.25, true},         {"0", 0.0, false},
        {"12 km", std::nullopt, false}, {"n/a", std::nullopt, false},        {"-3", std::nullopt, false},
        {"inf", std::nullopt, false},   {"nan", std::nullopt, false},        {"1e999", std::nullopt, false},
        {"", std::nullopt, false},      {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        // The stored summary is a temporary that lives to the end of this statement, so the checks
        // below rely on the copy holding its own values.
        const auto copy = ServiceInfoLocal::initWithServiceInfo(*summary(c.text));
        EXPECT_EQ(copy.GeoDistance, c.distance);
        EXPECT_EQ(copy.knownDistance().has_value(), c.known);
    }
}

TEST_F(NearbyCopyTest, APrintersDistanceIsKeptWhenItIsAFiniteNumberOfAtLeastZero) {
    struct Case {
        std::optional<double> stored;
        std::optional<double> distance;
    };
    // Zero is the lower bound and is kept, while -1, infinity and NaN become an empty distance,
    // the same as no stored value.
    const std::vector<Case> cases = {
        {320.0, 320.0},
        {0.0, 0.0},
        {-1.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    auto service = context_->insertNew<Service>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "(none)");
        // One stored printer serves all the cases, each overwriting the distance of the one
        // before; the last case clears it again.
        service->setGeoDistance(c.stored);
        EXPECT_EQ(ServiceInfoLocal::initWithService(*service).GeoDistance, c.distance);
    }
}

TEST_F(NearbyCopyTest, ThePanelCopiesAndSortsStoredLocations) {
    auto panel = NearbyLocations::viewFromNib();
    ASSERT_TRUE(panel);
    auto far = summary("900");
    far->setDisplay("far");
    auto unknown = summary("n/a");
    unknown->setDisplay("unknown");
    auto near = summary("40");
    near->setDisplay("near");
    // The null entry must be skipped without leaving a row. The other three are given out of
    // order: 40 comes before 900, and "n/a", having no distance, goes last.
    panel->setServices(std::vector<std::shared_ptr<ServiceInfo>>{far, nullptr, unknown, near});
    std::vector<std::string> listed;
    for (const auto& location : panel->services()) listed.push_back(location.Display.value_or("?"));
    EXPECT_EQ(listed, (std::vector<std::string>{"near", "far", "unknown"}));
}

TEST(TelephoneAddress, KeepsOnlyWhatAKeypadDials) {
    struct Case {
        const char* number;
        std::optional<std::string> address;
    };
    // Digits, plus, hyphen, star and hash stay; everything else is dropped one character at a
    // time, and scanning goes on after it. So "555 0100;ext=12" ends in 12, and "%2B49 30" loses
    // "%", "B" and the space and becomes 24930, since percent escapes are not decoded. Without a
    // single digit, as in "+-*#", there is no address at all.
    const std::vector<Case> cases = {
        {"(030) 123 45-67", "telprompt://03012345-67"},
        {"+44 20 7946 0000", "telprompt://+442079460000"},
        {"*#21#", "telprompt://*#21#"},
        {"0800 FLOWERS", "telprompt://0800"},
        {"555 0100;ext=12", "telprompt://555010012"},
        {"555/0100?x=1&y=2", "telprompt://555010012"},
        {"555\n0100@evil.example", "telprompt://5550100"},
        {"%2B49 30", "telprompt://24930"},
        {"call us", std::nullopt},
        {"+-*#", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TelephoneCall::addressFor(c.number), c.address);
    }
}

}  // namespace
}  // namespace lumora::test
