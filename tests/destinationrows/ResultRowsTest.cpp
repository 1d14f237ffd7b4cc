// The display directory of a service and the rows a list fills for each kind
// of service: texts, distance, status icon and backgrounds, new and reused
// rows, and the selected background.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/SearchResultRow.h"
#include "Destinations/Results/ServiceDisplayDirectory.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/destinationrows/ResultRowsFixture.h"

namespace lumora::test {
namespace {

using platform::LocationAuthorizationStatus;

// The tests build a row in one of two ways: row() takes a fresh cell and fills it directly, while
// the reuse test goes through SearchResultRow::cellForService with a table. Either way the
// finished cell's labels, hidden flags and picture names are read back. The base fixture supplies
// the stored directories and services.
class ResultRowTest : public ResultRowsTest {
protected:
    // Loads a new cell on each call, so nothing left by an earlier case can leak into the next
    // one. gtest's ASSERT macros need a function returning void, so a failed load is reported with
    // EXPECT and comes back as a null pointer. A caller that loops over cases should assert on the
    // result before reading it.
    std::shared_ptr<SearchResultCell> row(const std::shared_ptr<Service>& s,
                                          ResultList list = ResultList::Nearby) {
        auto cell = SearchResultCell::cellFromNib();
        EXPECT_TRUE(cell);
        if (cell) SearchResultRow::fill(*cell, s, list, backgrounds_);
        return cell;
    }
    // Pictures are compared by name, not by pixels. An image view without a picture gives an empty
    // name, which is what the row of a directory without a type is expected to show.
    static std::string imageName(const std::shared_ptr<platform::ImageView>& view) {
        return view->image().name();
    }

    // gtest builds a new fixture for each test, so the backgrounds are loaded once per test,
    // during construction and therefore before SetUp runs. The fills of one test share this set.
    ResultRowBackgrounds backgrounds_ = ResultRowBackgrounds::load();
};

TEST_F(ResultRowTest, TheRowFileBindsEveryOutletAndNamesItsReuseIdentifier) {
    auto cell = SearchResultCell::cellFromNib();
    ASSERT_TRUE(cell);
    // The identifier written in the row file and the one the class reports are checked against the
    // same literal. They have to agree, because a table finds a row to reuse by this string.
    EXPECT_EQ(cell->reuseIdentifier(), "SearchResultCell");
    EXPECT_EQ(SearchResultCell::reuseIdentifierForCells(), "SearchResultCell");
    // The outlets are tested in one chain, so a single unbound one fails the whole expectation
    // without telling which. The other tests use these pointers without a null check of their own.
    EXPECT_TRUE(cell->serviceName() && cell->serviceDescription() && cell->serviceRecommendations() &&
                cell->serviceDistance() && cell->serviceDistanceIcon() && cell->iconImageView() &&
                cell->backgroundNormal() && cell->backgroundSelected());
    // The height is held in two places, the row file and the constant, and changing one without
    // the other fails here.
    EXPECT_EQ(cell->frame().height(), SearchResultRow::kRowHeight);
    EXPECT_TRUE(cell->serviceRecommendations()->text().empty());
    // Every picture the file names is one of the project's.
    EXPECT_EQ(cell->describe().find("(missing)"), std::string::npos) << cell->describe();
    // Two rows do not share their views.
    EXPECT_NE(SearchResultCell::cellFromNib()->serviceName(), cell->serviceName());
}

// Pins which directory's look a service takes. A partner that does not show its own icon hands
// over to its public directory, or to the stored public one when it has none; the other kinds
// stand for themselves. The comparison of the type ignores case but takes the whole word.
TEST_F(ResultRowTest, DisplayDirectoryOfAService) {
    auto publicParent = directory(kPublicDirectoryType);
    struct Case {
        const char* what;
        std::shared_ptr<LMDirectory> own;
        std::shared_ptr<LMDirectory> expected;
    };
    auto plainPublic = directory("PPL");
    auto enterprise = directory("ENTERPRISE");
    auto wifi = directory("WIFI");
    auto partnerShowingIcon = directory("Partner", true);
    auto partnerWithParent = directory("PARTNER", false);
    partnerWithParent->addDirectoryObject(publicParent);
    // The flag is left unset here, unlike the explicit false above, and both must lead to the
    // parent: an unset flag counts as not showing the icon.
    auto partnerNoFlag = directory("partner");
    partnerNoFlag->addDirectoryObject(publicParent);
    // Mixed case and no parent at once, so this one entry covers both the comparison that ignores
    // case and the fallback to publicDirectory_.
    auto partnerAlone = directory("pArTnEr", false);
    // It has a parent and a false flag, so a test for the start of the word would wrongly send it
    // to publicParent. Getting its own directory back shows that the whole word is compared.
    auto notQuitePartner = directory("Partners", false);
    notQuitePartner->addDirectoryObject(publicParent);
    save();
    const Case cases[] = {
        {"a public directory's service", plainPublic, plainPublic},
        {"an enterprise service", enterprise, enterprise},
        {"a Wi-Fi printer", wifi, wifi},
        {"a partner that shows its own icon", partnerShowingIcon, partnerShowingIcon},
        {"a partner that does not: its public directory", partnerWithParent, publicParent},
        {"a partner without the flag: its public directory", partnerNoFlag, publicParent},
        {"a partner without a public directory: the stored public one", partnerAlone, publicDirectory_},
        {"a type that only starts like a partner's", notQuitePartner, notQuitePartner},
    };
    for (const auto& c : cases) {
        // Shared pointers compare by identity, so the very same directory object must come back,
        // not one with equal fields.
        EXPECT_EQ(getDirectoryFromService(service(c.own, {})), c.expected) << c.what;
    }
    // Without a directory the result is null, not the stored public directory: that fallback
    // belongs to partners.
    EXPECT_EQ(getDirectoryFromService(service(nullptr, {})), nullptr) << "a service without a directory";
    EXPECT_EQ(getDirectoryFromService(nullptr), nullptr);
}

// The normal background follows an order of precedence. A positive top wins in the Nearby and
// Search lists; after that the directory decides, with a secure enterprise printer getting the
// pull picture. The icon does not depend on the list: a premium secure enterprise printer nearby
// has the premium background but still the enterprise_b4 icon.
TEST_F(ResultRowTest, EachKindOfServiceGetsItsTextsIconAndBackgrounds) {
    auto plainPublic = directory("PPL");
    auto enterprise = directory("ENTERPRISE");
    auto untyped = directory(std::nullopt);
    auto wifi = directory("wifi");
    auto partner = directory("PARTNER", false);
    // This link is what gives the partner the ppl icon: the row asks for the display directory,
    // which for a partner with a false flag is the public directory added here.
    partner->addDirectoryObject(plainPublic);
    auto brandedPartner = directory("PARTNER", true);
    save();
    struct Case {
        const char* what;
        std::shared_ptr<LMDirectory> in;
        ServiceFields fields;
        ResultList list;
        std::string description;
        // One flag serves both the distance label and its icon, since the two are expected to show
        // or hide together.
        bool distance;
        std::string icon;
        std::string normal;
        std::string selected;
    };
    // The variants below change only what their case is about. Untouched fields give an online
    // colour printer named Copy shop at 12 Market Street with a known distance, as the first case
    // shows.
    ServiceFields offline;
    offline.status = "OFFLINE";
    ServiceFields mono;
    mono.status = "ONLINE";
    mono.colour = false;
    ServiceFields secure;
    secure.secure = true;
    ServiceFields premium;
    // Two different positive values are used, 2 here and 1 for the secure variant. Both give the
    // premium background, so the row must not look for one particular number.
    premium.top = 2;
    ServiceFields securePremium = secure;
    securePremium.top = 1;
    // Shared by the cases because the selected background has just one exception, the pull
    // printer. Even the premium, enterprise and Wi-Fi rows use this picture when selected.
    const std::string normalH = "list_bkg_NORMAL_H_";
    const std::vector<Case> cases = {
        {"public, online in colour",
         plainPublic,
         {},
         ResultList::Nearby,
         "12 Market Street",
         true,
         "ppl_b1",
         "list_bkg_NORMAL_",
         normalH},
        {"public, monochrome", plainPublic, mono, ResultList::Shortcuts, "12 Market Street", true, "ppl_b2",
         "list_bkg_NORMAL_", normalH},
        {"public, not online", plainPublic, offline, ResultList::Nearby, "12 Market Street", true, "ppl_b3",
         "list_bkg_NORMAL_", normalH},
        {"enterprise",
         enterprise,
         {},
         ResultList::Nearby,
         "12 Market Street",
         true,
         "enterprise_b1",
         "list_bkg_ENTERPRISE_",
         normalH},
        {"a directory without a type counts as enterprise",
         untyped,
         {},
         ResultList::Shortcuts,
         "12 Market Street",
         true,
         "",
         "list_bkg_ENTERPRISE_",
         normalH},
        {"secure enterprise", enterprise, secure, ResultList::Shortcuts, "12 Market Street", true,
         "enterprise_b4", "list_bkg_ENTERPRISE_PULL_", "list_bkg_ENTERPRISE_PULL_H_"},
        {"secure in a public directory is not a pull printer", plainPublic, secure, ResultList::Nearby,
         "12 Market Street", true, "ppl_b1", "list_bkg_NORMAL_", normalH},
        {"Wi-Fi: its own text, no distance",
         wifi,
         {},
         ResultList::Nearby,
         "Wi-Fi Printer",
         false,
         "icon_airprint",
         "list_bkg_AIRPRINT_",
         normalH},
        {"premium among the nearby ones", enterprise, premium, ResultList::Nearby, "12 Market Street", true,
         "enterprise_b1", "list_bkg_PREMIUM_", normalH},
        {"premium among the shortcuts is what its directory makes it", enterprise, premium,
         ResultList::Shortcuts, "12 Market Street", true, "enterprise_b1", "list_bkg_ENTERPRISE_", normalH},
        {"premium among the search results", enterprise, premium, ResultList::Search, "12 Market Street",
         true, "enterprise_b1", "list_bkg_PREMIUM_", normalH},
        {"premium among the enterprise printers is what its directory makes it", enterprise, premium,
         ResultList::Enterprise, "12 Market Street", true, "enterprise_b1", "list_bkg_ENTERPRISE_", normalH},
        {"secure premium nearby: premium, the selected background stays plain", enterprise, securePremium,
         ResultList::Nearby, "12 Market Street", true, "enterprise_b4", "list_bkg_PREMIUM_", normalH},
        {"a partner's service shows its public directory's icon",
         partner,
         {},
         ResultList::Nearby,
         "12 Market Street",
         true,
         "ppl_b1",
         "list_bkg_NORMAL_",
         normalH},
        {"a partner that shows its own icon",
         brandedPartner,
         {},
         ResultList::Nearby,
         "12 Market Street",
         true,
         "ppl_b1",
         "list_bkg_NORMAL_",
         normalH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is passed on because it changes the outcome: the same premium service gets
        // list_bkg_PREMIUM_ in Nearby and Search, but list_bkg_ENTERPRISE_ in Shortcuts and
        // Enterprise.
        auto cell = row(service(c.in, c.fields), c.list);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->serviceName()->text(), "Copy shop");
        EXPECT_EQ(cell->serviceDescription()->text(), c.description);
        EXPECT_EQ(cell->serviceDistance()->isHidden(), !c.distance);
        EXPECT_EQ(cell->serviceDistanceIcon()->isHidden(), !c.distance);
        EXPECT_EQ(imageName(cell->iconImageView()), c.icon);
        EXPECT_EQ(imageName(cell->backgroundNormal()), c.normal);
        EXPECT_EQ(imageName(cell->backgroundSelected()), c.selected);
    }
}

// Three conditions must hold together: the distance is present, it is finite and above 0, and
// location use is authorised. Each hidden case breaks exactly one of them, so a failure points to
// the condition that was lost.
TEST_F(ResultRowTest, DistanceShowsOnlyForAKnownPositiveDistanceWithLocationUse) {
    auto plainPublic = directory("PPL");
    save();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::optional<double> distance;
        LocationAuthorizationStatus location;
        bool shown;
    };
    // The limit is 0 and not one metre: 0.4 is shown while 0.0 counts as not known. Both
    // infinities are listed because a plain test for more than 0 would let the positive one
    // through.
    const Case cases[] = {
        {"1.5 km, always allowed", 1500.0, LocationAuthorizationStatus::AuthorizedAlways, true},
        {"a few metres, while in use", 0.4, LocationAuthorizationStatus::AuthorizedWhenInUse, true},
        {"0 is not known", 0.0, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"missing", std::nullopt, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"nan", nan, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"inf", inf, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"-inf", -inf, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"-3", -3.0, LocationAuthorizationStatus::AuthorizedAlways, false},
        {"location denied", 1500.0, LocationAuthorizationStatus::Denied, false},
        {"location restricted", 1500.0, LocationAuthorizationStatus::Restricted, false},
        {"location not asked yet", 1500.0, LocationAuthorizationStatus::NotDetermined, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The status is shared by the whole process and is read while the row is filled, so it has
        // to be set before row() is called.
        platform::LocationManager::setAuthorizationStatus(c.location);
        ServiceFields fields;
        fields.distance = c.distance;
        auto cell = row(service(plainPublic, fields));
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->serviceDistance()->isHidden(), c.shown);
        EXPECT_EQ(!cell->serviceDistanceIcon()->isHidden(), c.shown);
        if (c.shown) {
            // Reading the optional is allowed here because the shown cases all carry a value. The
            // expected text comes from the same helper the row is meant to use, so this proves
            // which helper is used and not how it formats; the literal texts further down cover
            // that.
            EXPECT_EQ(cell->serviceDistance()->text(), NumberHelper::stringWithDistance(*c.distance));
        }
    }
    // The last case left the status at NotDetermined, which hides the distance, so it is put back
    // before the texts are compared.
    platform::LocationManager::setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedAlways);
    ServiceFields far;
    far.distance = 1500.0;
    EXPECT_EQ(row(service(plainPublic, far))->serviceDistance()->text(), "1.5 km");
    // The unit setting is read anew at each fill: the same 1500 metres give 1.5 km before this
    // line and, at 1609 metres to the mile, about 0.93 and so 0.9 mi after it.
    platform::UserDefaults::standardUserDefaults().setBool("metricSystem", false);
    EXPECT_EQ(row(service(plainPublic, far))->serviceDistance()->text(), "0.9 mi");
}

// The label's height follows its text: one line for a short text, the maximum for a long one, 0
// for an empty one. Its origin and width must stay as the row file has them, or the label would
// move away from its neighbours.
TEST_F(ResultRowTest, DescriptionGrowsWithItsTextUpToThirtyPoints) {
    auto plainPublic = directory("PPL");
    save();
    // This cell is never filled, so its frame is the one from the row file and serves as the
    // reference below.
    const auto fresh = SearchResultCell::cellFromNib();
    const auto fileFrame = fresh->serviceDescription()->frame();
    ServiceFields shortText;
    shortText.display = "Lobby";
    ServiceFields longText;
    longText.display =
        "Ground floor, next to the reception desk of the east wing, open on weekdays from eight to six and "
        "on Saturdays until noon";
    ServiceFields empty;
    empty.display = "";

    // Only the label is kept. The cell is a temporary that goes away at the end of the statement,
    // while the shared pointer keeps the label alive.
    auto one = row(service(plainPublic, shortText))->serviceDescription();
    // Measured with the label's own font size, so the expected height follows a change of font in
    // the row file.
    const double lineHeight = platform::TextMeasure::sizeOfText("Lobby", one->fontSize(), 0, 0, false).height;
    EXPECT_DOUBLE_EQ(one->frame().height(), lineHeight);
    auto many = row(service(plainPublic, longText))->serviceDescription();
    EXPECT_DOUBLE_EQ(many->frame().height(), SearchResultRow::kDescriptionMaxHeight);
    // 0 lines means no limit on the number of lines, so it is the height alone that cuts a long
    // text.
    EXPECT_EQ(many->numberOfLines(), 0u);
    EXPECT_DOUBLE_EQ(row(service(plainPublic, empty))->serviceDescription()->frame().height(), 0);
    for (const auto& label : {one, many}) {
        EXPECT_EQ(label->frame().origin, fileFrame.origin);
        EXPECT_EQ(label->frame().width(), fileFrame.width());
    }
}

// Covers the path a table takes to a row: cellForService makes and fills it, sets the disclosure
// mark, and sets exclusive touch according to the list. The second half then reuses a Wi-Fi row
// for a public service, the change in which the most has to be undone.
TEST_F(ResultRowTest, NewRowsTakeTheIndicatorAndReusedRowsAreFilledAfresh) {
    auto plainPublic = directory("PPL");
    auto wifi = directory("WIFI");
    save();
    auto tableView = std::make_shared<platform::TableView>(platform::Rect::make(0, 0, 320, 480),
                                                           platform::TableViewStyle::Plain);
    auto& table = *tableView;
    ServiceFields printer;
    // A name other than the default, so that a name left over after the reuse would be noticed
    // when Copy shop is expected.
    printer.name = "Hall printer";
    auto wifiRow =
        SearchResultRow::cellForService(table, service(wifi, printer), ResultList::Shortcuts, backgrounds_);
    ASSERT_TRUE(wifiRow);
    EXPECT_EQ(wifiRow->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(wifiRow->showsDisclosureMark());
    EXPECT_TRUE(wifiRow->isExclusiveTouch()) << "shortcut rows";
    // Nearby is the one list whose rows do not take exclusive touch; Shortcuts, Search and
    // Enterprise do.
    auto nearbyRow =
        SearchResultRow::cellForService(table, service(plainPublic, {}), ResultList::Nearby, backgrounds_);
    ASSERT_TRUE(nearbyRow);
    EXPECT_TRUE(nearbyRow->showsDisclosureMark());
    EXPECT_FALSE(nearbyRow->isExclusiveTouch()) << "nearby rows";
    for (const auto list : {ResultList::Search, ResultList::Enterprise}) {
        // Inside this loop the local name hides the fixture's row() method.
        auto row = SearchResultRow::cellForService(table, service(plainPublic, {}), list, backgrounds_);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isExclusiveTouch()) << "search and enterprise rows";
    }

    // A Wi-Fi row used again for a public location shows that location.
    wifiRow->setSelected(true);
    // Reuse is played by hand, in the order a table follows: first the row is reset, then it is
    // filled. The row was selected just before, so the reset has a selection to end.
    wifiRow->prepareForReuse();
    SearchResultRow::fill(*wifiRow, service(plainPublic, {}), ResultList::Nearby, backgrounds_);
    EXPECT_EQ(wifiRow->serviceName()->text(), "Copy shop");
    EXPECT_EQ(wifiRow->serviceDescription()->text(), "12 Market Street");
    // The Wi-Fi fill had hidden the distance, so a fill must also show it again. Code that only
    // ever hides it would pass with new rows and fail here.
    EXPECT_FALSE(wifiRow->serviceDistance()->isHidden());
    EXPECT_EQ(imageName(wifiRow->backgroundNormal()), "list_bkg_NORMAL_");
    EXPECT_EQ(imageName(wifiRow->iconImageView()), "ppl_b1");
    EXPECT_FALSE(wifiRow->backgroundNormal()->isHidden()) << "reuse ends the selection";
    EXPECT_TRUE(wifiRow->backgroundSelected()->isHidden());
}

// Selecting shows one background view and hides the other, and turns the labels white; deselecting
// has to undo both.
TEST_F(ResultRowTest, SelectionSwapsTheBackgrounds) {
    auto enterprise = directory("ENTERPRISE");
    save();
    ServiceFields secure;
    secure.secure = true;
    // A secure enterprise printer in the Nearby list is used because its selected picture differs
    // from the plain one shared by other rows, so a selection that fell back to the plain picture
    // would be noticed.
    auto cell = row(service(enterprise, secure));
    const auto nameColour = cell->serviceName()->textColor();
    const auto white = platform::Color::fromRgb(255, 255, 255);
    // A precondition: were the name white from the start, the colour checks after selecting would
    // pass without any change of colour.
    ASSERT_NE(nameColour, white);
    EXPECT_FALSE(cell->backgroundNormal()->isHidden());
    EXPECT_TRUE(cell->backgroundSelected()->isHidden());
    cell->setSelected(true);
    EXPECT_TRUE(cell->backgroundNormal()->isHidden());
    EXPECT_FALSE(cell->backgroundSelected()->isHidden());
    EXPECT_EQ(imageName(cell->backgroundSelected()), "list_bkg_ENTERPRISE_PULL_H_");
    // The texts stay readable over the darker picture.
    for (const auto& label : {cell->serviceName(), cell->serviceDescription(), cell->serviceDistance()}) {
        EXPECT_EQ(label->textColor(), white);
    }
    cell->setSelected(false);
    EXPECT_FALSE(cell->backgroundNormal()->isHidden());
    EXPECT_TRUE(cell->backgroundSelected()->isHidden());
    // The name must get back exactly the colour it had before, not merely some colour other than
    // white.
    EXPECT_EQ(cell->serviceName()->textColor(), nameColour);
    EXPECT_NE(cell->serviceDescription()->textColor(), white);
}

}  // namespace
}  // namespace lumora::test
