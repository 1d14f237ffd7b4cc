// A location's full pages: the kinds and their lines, the bold label of a
// line, the call button, directions and the logo's room, a job's service
// information, and the way home.
#include <gtest/gtest.h>

#include <cmath>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Application.h"
#include "tests/location/LocationFixture.h"

namespace lumora::test {

namespace {

using platform::localizedString;
using Directions = ServiceDetailsEvenMoreViewController::DirectionsType;

}  // namespace

class LocationPageTest : public LocationScreensTest {
protected:
    // The sections every kind of page reads; each kind's lines differ.
    void addEverySection(const std::shared_ptr<Service>& service) {
        addSection(service, "OPERATION", "Hours", {{"Sunday", "closed", 2}, {"Monday", "9 to 5", 1}});
        addSection(service, "CONTACT", "Contact us", {{"Phone", "555 0100", 0}});
        addSection(service, "MESSAGE", "Notes", {{"Today", "Open late", 0}});
        addSection(service, "IMPORTANT", "Important", {{"", "Bring your number", 0}});
        addSection(service, "ADDRESS", "Address", {{"City", "Chicago", 2}, {"Street", "1 Main St", 1}});
    }
    // A partner reached through the public directory, whose pictures the
    // simulated service serves under the partner's identifier.
    std::shared_ptr<LMDirectory> partnerDirectory(const std::string& id) {
        auto main = mainContext();
        auto directory = main->insertNew<LMDirectory>();
        directory->setDirectoryId(id);
        directory->setType(std::string("PARTNER"));
        directory->setName(id + " prints");
        directory->addDirectoryObject(DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main));
        EXPECT_TRUE(main->save());
        return directory;
    }
};

// Each kind's title and lines, in order: the lines by order with the label
// on a line of its own; the company block first names, organisation and
// department, then the address; a kind without its section has neither.
TEST_F(LocationPageTest, EachKindShowsItsTitleAndLines) {
    struct Case {
        int content;
        std::string title;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {0, "Hours", {"Monday\n9 to 5", "Sunday\nclosed"}},
        {2, localizedString("Message"), {"Today\nOpen late"}},
        {3, "Important", {"\nBring your number"}},
        {6,
         localizedString("Company"),
         {"Front Desk Printing", localizedString("Organization") + "\nFront Desk Group", "Street\n1 Main St",
          "City\nChicago"}},
        // A section the location lacks.
        {4, "", {}},
    };
    auto service = printer();
    addEverySection(service);
    service->setCompanyName(std::string("Front Desk Printing"));
    service->setCompanyOrganization(std::string("Front Desk Group"));
    service->setCompanyDepartment(std::string(""));
    ASSERT_TRUE(mainContext()->save());
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        auto page = std::make_shared<ServiceDetailsEvenMoreViewController>();
        page->setServiceContent(service, c.content);
        page_ = page;
        dashboard()->navigationController()->pushViewController(page_, false);
        step(0.5);
        EXPECT_EQ(page_->titleLabel()->text(), c.title);
        EXPECT_EQ(lineTexts(), c.lines);
        // Every line's label is bold and blue; the text under it grey.
        for (const auto& label : page_->lineLabels()) {
            EXPECT_EQ(label->leadColor(), InterfaceHelper::kvBlueColor());
            EXPECT_EQ(label->textColor(), InterfaceHelper::mediumGrayColor());
        }
        // The icon shows for a missing section too.
        EXPECT_FALSE(page_->iconView()->isHidden());
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

// The page grows by each line's height and 20; without lines it is the
// title's area.
TEST_F(LocationPageTest, TheContentHeightIsTheRunningY) {
    auto service = printer();
    addSection(service, "TRAVEL", "Getting here", {{"Bus", "Line 5"}, {"Train", "Lake station"}});
    openPage(service, 5);
    const double titleArea = std::floor(page_->titleLabel()->frame().height() + 52);
    ASSERT_EQ(page_->lineLabels().size(), 2u);
    double y = titleArea;
    for (const auto& label : page_->lineLabels()) {
        EXPECT_EQ(label->frame().minY(), y);
        EXPECT_GT(label->frame().height(), 0);
        y = std::floor(y + label->frame().height() + 20);
    }
    EXPECT_EQ(page_->evenMoreScrollView()->contentSize().height, y);
}

// The contact page's button: the last telephone link with a number, in any
// letter case; none without one, and no room kept for it.
TEST_F(LocationPageTest, TheCallButtonComesFromTheLastPhoneLink) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> links;
        std::string title;
        std::string number;
    };
    const std::vector<Case> cases = {
        {"last wins",
         {{"PHONE", "111", "Desk"}, {"PHONE", "(555) 010 0199", "Call us"}},
         "Call us",
         "(555) 010 0199"},
        {"lower case counts", {{"phone", "222", "Ring"}}, "Ring", "222"},
        {"without a number", {{"PHONE", "333", "Desk"}, {"PHONE", "", "Empty"}}, "Desk", "333"},
        {"none", {{"MAP", "https://maps.example.org/x", "Map"}}, "", ""},
    };
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = storeService(storeDirectory({.id = "call" + std::to_string(++n)}));
        addSection(service, "CONTACT", "Contact", {{"Hours", "9 to 5"}});
        for (const auto& [type, data, text] : c.links) addLink(service, type, data, text);
        page_ = std::make_shared<ServiceDetailsEvenMoreViewController>();
        page_->setServiceContent(service, ServiceDetailsEvenMoreViewController::kContactPage);
        dashboard()->navigationController()->pushViewController(page_, false);
        step(0.5);
        ASSERT_TRUE(page_->callButton());
        const double linesEnd = std::floor(page_->lineLabels().back()->frame().maxY() + 20);
        if (c.title.empty()) {
            EXPECT_TRUE(page_->callButton()->isHidden());
            EXPECT_EQ(page_->evenMoreScrollView()->contentSize().height, linesEnd);
        } else {
            EXPECT_FALSE(page_->callButton()->isHidden());
            EXPECT_EQ(page_->callButton()->titleForState(platform::ControlStateNormal), c.title);
            EXPECT_EQ(page_->callButton()->frame().minY(), linesEnd);
            EXPECT_EQ(page_->callButton()->frame().width(), 300);
            EXPECT_EQ(page_->evenMoreScrollView()->contentSize().height, linesEnd + 54);
        }
        EXPECT_EQ(page_->callNumber(), c.number);
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

// A call dials the number's digits and signs only; a refused call shows
// the banner.
TEST_F(LocationPageTest, CallingDialsTheCleanNumberOrSaysItCannot) {
    auto service = printer();
    addSection(service, "CONTACT", "Contact", {{"Hours", "9 to 5"}});
    addLink(service, "PHONE", std::string("+1 (555) 010-0199;ext=1"), "Call the desk");
    openPage(service, ServiceDetailsEvenMoreViewController::kContactPage);
    auto& app = platform::Application::sharedApplication();
    std::vector<std::string> opened;
    app.setOpenUrlHandler([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    app.setAllowsTelephoneUrls(true);
    ASSERT_EQ(platform::ScreenInput::tap("Call the desk"), platform::InputResult::Done);
    step(0.2);
    EXPECT_EQ(opened, std::vector<std::string>{"telprompt://+1555010-01991"});
    EXPECT_FALSE(bannerShows(localizedString("notification29")));

    app.setAllowsTelephoneUrls(false);
    ASSERT_EQ(platform::ScreenInput::tap("Call the desk"), platform::InputResult::Done);
    step(0.2);
    EXPECT_TRUE(bannerShows(localizedString("notification29")));
}

// Directions: a "MAP" link before the coordinates, the coordinates unless
// the latitude is 0; only a web address leaves, through the URL policy.
TEST_F(LocationPageTest, DirectionsPreferTheMapLink) {
    struct Case {
        const char* name;
        std::optional<std::string> mapLink;
        std::optional<double> latitude;
        std::optional<double> longitude;
        Directions type;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"map link first", std::string("https://maps.example.org/desk"), 41.5, -87.25, Directions::MapLink,
         "https://maps.example.org/desk"},
        {"coordinates", std::nullopt, 41.5, -87.25, Directions::Coordinates,
         "https://maps.google.com/maps?q=A%26B%20counter@41.500000,-87.250000"},
        {"latitude 0", std::nullopt, 0.0, -87.25, Directions::None, ""},
        {"no longitude", std::nullopt, 41.5, std::nullopt, Directions::None, ""},
        {"map link of another scheme", std::string("javascript:alert(1)"), 41.5, -87.25, Directions::MapLink,
         ""},
    };
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service =
            storeService(storeDirectory({.id = "map" + std::to_string(++n)}), {.name = "A&B counter"});
        service->setCompanyName(std::string("A&B"));
        service->setGeoLatitude(c.latitude);
        service->setGeoLongitude(c.longitude);
        ASSERT_TRUE(mainContext()->save());
        if (c.mapLink) addLink(service, "MAP", c.mapLink, "Map");
        page_ = std::make_shared<ServiceDetailsEvenMoreViewController>();
        page_->setServiceContent(service, ServiceDetailsEvenMoreViewController::kCompanyPage);
        dashboard()->navigationController()->pushViewController(page_, false);
        step(0.5);
        EXPECT_EQ(page_->getDirectionsType(), c.type);
        EXPECT_EQ(static_cast<bool>(page_->directionsButton()), c.type != Directions::None);
        const double linesEnd = std::floor(page_->lineLabels().back()->frame().maxY() + 20);
        // The logo's 105 points stay, shown or not.
        EXPECT_EQ(page_->evenMoreScrollView()->contentSize().height,
                  linesEnd + (c.type != Directions::None ? 54 : 0) + 105);
        EXPECT_EQ(page_->directionsAddress(), c.address);
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

// "%f" prints six decimals whatever the locale's separator; the name's
// reserved characters are escaped so they cannot end the query.
TEST_F(LocationPageTest, OpeningDirectionsGoesThroughTheUrlPolicy) {
    auto service = printer();
    service->setCompanyName(std::string("Acme"));
    ASSERT_TRUE(mainContext()->save());
    addLink(service, "MAP", std::string("ftp://maps.example.org/desk"), "Map");
    openPage(service, ServiceDetailsEvenMoreViewController::kCompanyPage);
    std::vector<std::string> opened;
    platform::Application::sharedApplication().setOpenUrlHandler([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_TRUE(page_->directionsButton());
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Get directions")), platform::InputResult::Done);
    step(0.2);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(bannerShows(localizedString("notification29")));
}

// The logo stands 69 points square in its white frame; hidden while the
// directory has no picture, shown once its picture arrives.
TEST_F(LocationPageTest, TheLogoShowsWhenItsPictureArrives) {
    struct Case {
        const char* name;
        std::string directoryId;
        bool shown;
    };
    // The sample partner serves its logo; the other partner has none.
    const std::vector<Case> cases = {{"served", kSamplePartnerId, true}, {"missing", "nologo", false}};
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = storeService(partnerDirectory(c.directoryId));
        service->setCompanyName(std::string("Logo & Co"));
        ASSERT_TRUE(mainContext()->save());
        page_ = std::make_shared<ServiceDetailsEvenMoreViewController>();
        page_->setServiceContent(service, ServiceDetailsEvenMoreViewController::kCompanyPage);
        dashboard()->navigationController()->pushViewController(page_, false);
        step(0.5);
        ASSERT_TRUE(page_->logoView());
        EXPECT_TRUE(page_->isListening());
        EXPECT_EQ(page_->logoView()->tag(), ServiceDetailsEvenMoreViewController::kLogoImageTag);
        EXPECT_EQ(page_->logoBackground()->tag(), ServiceDetailsEvenMoreViewController::kLogoBackgroundTag);
        EXPECT_EQ(page_->logoView()->frame().width(), 69);
        EXPECT_EQ(page_->logoBackground()->cornerRadius(), 10);
        ASSERT_TRUE(settleQueues());
        step(0.5);
        EXPECT_EQ(!page_->logoView()->isHidden(), c.shown);
        EXPECT_EQ(!page_->logoBackground()->isHidden(), c.shown);
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
        EXPECT_FALSE(page_->isListening());
    }
}

// A job's service information: its status texts that are not empty.
TEST_F(LocationPageTest, AJobsServiceInformationShowsItsStatusTexts) {
    struct Case {
        const char* name;
        std::optional<std::string> status;
        std::optional<std::string> detailed;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"both", std::string("Printed"), std::string("At the desk"), {"Printed", "At the desk"}},
        {"empty first", std::string(""), std::string("At the desk"), {"At the desk"}},
        {"none", std::nullopt, std::nullopt, {}},
    };
    auto service = printer();
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = jobAt(service, {"Paper jam"}, c.status, c.detailed);
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
        ScreenRequest request;
        request.job = job;
        request.option = ServiceDetailsEvenMoreViewController::kServiceInformation;
        page_ = ScreenCatalogue::shared().makeAs<ServiceDetailsEvenMoreViewController>(
            "ServiceDetailsEvenMoreViewController", request);
        ASSERT_TRUE(page_);
        dashboard()->navigationController()->pushViewController(page_, false);
        step(0.5);
        EXPECT_EQ(page_->titleLabel()->text(), localizedString("Service information"));
        EXPECT_EQ(lineTexts(), c.lines);
    }
}

// From the list the page asks before home; from a job it goes at once.
TEST_F(LocationPageTest, HomeAsksWhenTheListSaysSo) {
    auto service = printer();
    addSection(service, "PRICING", "Prices", {{"Page", "0.10"}});
    openPage(service, 4);
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->tag(), ServiceDetailsEvenMoreViewController::kHomeAlertTag);
    app().topAlert()->clickButtonAtIndex(1);  // "No"
    step(0.5);
    EXPECT_EQ(top(), page_);
    ASSERT_EQ(platform::ScreenInput::tap("btn_top_home_"), platform::InputResult::Done);
    app().topAlert()->clickButtonAtIndex(0);  // "Yes"
    step(0.5);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

}  // namespace lumora::test
