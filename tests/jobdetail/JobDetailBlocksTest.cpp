// The job page's blocks below the status panel, on a phone and a tablet:
// the nearby panel and the rows it pushes down, the files row, the
// unsupported-files warning, the call and directions buttons, the address
// and its fallbacks, the "More information" row and the brand image that
// ends the page.
#include <gtest/gtest.h>

#include "App/Kit/Nearby/NearbyLocations.h"
#include "Platform/Location/LocationManager.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "tests/jobdetail/JobDetailFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;
using platform::Rect;

// A contact link as a test states it. Data and text are optional so that a row can leave them
// unset, which decides whether a button gets a title.
struct LinkRow {
    std::string type;
    std::optional<std::string> data;
    std::optional<std::string> text;
};

class JobDetailBlocksTest : public JobDetailTest {
protected:
    // Processing jobs: the status panel holds nothing but its row, so the
    // blocks below start at a known place.
    std::shared_ptr<JobInfo> storeProcessingJob(const std::string& id, std::vector<std::string> files = {}) {
        // Status 3 is the number the protocol's name table calls "Processing".
        return storeJobAs({.jobId = id, .status = 3, .files = std::move(files)});
    }

    // The job's service summary, made when it has none.
    std::shared_ptr<ServiceInfo> summaryOf(const std::shared_ptr<JobInfo>& job) {
        // An existing summary is handed back, so links and display text set in separate calls land
        // on one object. A new one is not saved here; the callers save once they have filled it
        // in.
        if (auto summary = job->ServiceInfo()) return summary;
        auto summary = mainContext()->insertNew<ServiceInfo>();
        summary->setName(std::string("Front desk"));
        job->setServiceInfo(summary);
        return summary;
    }

    // Links go in one by one in the order given, which the "last telephone link wins" case relies
    // on. A failed save ends this helper but not the calling test, since ASSERT_TRUE returns from
    // the function it stands in.
    void addLinks(const std::shared_ptr<JobInfo>& job, const std::vector<LinkRow>& links) {
        auto summary = summaryOf(job);
        for (const auto& row : links) {
            auto link = mainContext()->insertNew<Link>();
            link->setType(row.type);
            link->setData(row.data);
            link->setText(row.text);
            summary->addLinksObject(link);
        }
        ASSERT_TRUE(mainContext()->save());
    }

    // A section of the job's service with lines in the given XML order.
    void addSection(const std::shared_ptr<JobInfo>& job, const std::string& type,
                    const std::vector<std::pair<std::int64_t, std::string>>& lines) {
        // The section hangs on the job's service, not on the summary that holds the links, so the
        // job needs a service before this is called. Empty lines give a section without tags.
        auto section = mainContext()->insertNew<Section>();
        section->setType(type);
        for (const auto& [order, text] : lines) {
            auto tag = mainContext()->insertNew<SectionTag>();
            tag->setXmlOrder(order);
            tag->setText(text);
            section->addSectionTagsObject(tag);
        }
        job->Service()->addSectionsObject(section);
        ASSERT_TRUE(mainContext()->save());
    }

    // The lists belong to the fixture's directory, which the jobs of a test share. Each call puts
    // new capabilities in place of the earlier ones, and the tests make it before the page is
    // built.
    void setDirectoryLists(std::optional<std::string> excluded, std::optional<std::string> supported) {
        auto capabilities = mainContext()->insertNew<Capability>();
        capabilities->setExcludeFileTypesBeforeSubmit(std::move(excluded));
        capabilities->setFileTypesSupported(std::move(supported));
        directory_->setCapabilities(capabilities);
        ASSERT_TRUE(mainContext()->save());
    }

    // The open screen shows another stored job, built afresh.
    void show(const std::shared_ptr<JobInfo>& job) { detail_->updateWithJob(job->objectId()); }

    // Where the blocks below the status panel start (20 below the panel).
    double belowPanel() const { return detail_->page().middleBorder()->frame().maxY() + 20; }
    // Where the files row leaves the page to the next block.
    double belowFilesRow() const { return detail_->page().whatYouWillPrintButton()->frame().maxY() + 15; }

    // Asks for the direct parent, so a button inside the call and directions row does not count as
    // on the page, and neither does a null view.
    static bool onPage(const std::shared_ptr<platform::View>& view, const platform::View& page) {
        return view && view->superview() == &page;
    }
};

// The blocks that differ between a phone and a tablet, on both.
struct Device {
    const char* profile;
    double width;
    bool tablet;
    // The page's column: about the centre on a tablet, from the left
    // margin on a phone.
    double columnLeft() const { return tablet ? width / 2 - 222 : 10; }
    // On a 768 wide tablet the column runs from 384 - 222 = 162 to 606; on a phone 300 from the
    // margin of 10 leaves 10 on the right of a 320 wide screen.
    double columnWidth() const { return tablet ? 444 : 300; }
};

class JobDetailBlocksDeviceTest : public JobDetailBlocksTest, public ::testing::WithParamInterface<Device> {};

std::string blocksDeviceName(const ::testing::TestParamInfo<Device>& tested) {
    return tested.param.tablet ? "Tablet" : "Phone";
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, JobDetailBlocksDeviceTest,
                         ::testing::Values(Device{"phone568", 320, false}, Device{"tablet", 768, true}),
                         blocksDeviceName);

TEST_P(JobDetailBlocksDeviceTest, FilesRowCountsTheFilesAndOpensTheirList) {
    const auto device = GetParam();
    const double width = device.columnWidth();
    openJob(storeProcessingJob("FR", {"a.pdf", "b.jpg", "c.doc"}), device.profile);
    const auto row = detail_->page().whatYouWillPrintButton();
    ASSERT_TRUE(row);
    // The row's own frame is in page coordinates and starts 20 below the status panel; the frames
    // of its labels and arrow are relative to the row. With a width of 300 the title is 300 - 80 =
    // 220 wide and the arrow starts at 277.
    EXPECT_EQ(row->frame(), Rect::make(device.columnLeft(), belowPanel(), width, 66));
    EXPECT_EQ(row->backgroundImageForState(platform::ControlStateNormal).name(),
              "ServiceDetails_BTN_more_N_");
    EXPECT_EQ(detail_->page().whatYouWillPrintLabel()->text(), localizedString("Submitted files"));
    EXPECT_EQ(detail_->page().whatYouWillPrintLabel()->frame(), Rect::make(42, 0, width - 80, 66));
    EXPECT_EQ(detail_->page().whatYouWillPrintNumberLabel()->text(), "3");
    EXPECT_EQ(detail_->page().whatYouWillPrintNumberLabel()->frame(), Rect::make(width - 75, 0, 42, 66));
    EXPECT_EQ(detail_->page().whatYouWillPrintArrowImageView()->frame(), Rect::make(width - 23, 26, 13, 13));
    // A press recolours the row; the finger dragged off it and lifted gives
    // the normal look back.
    using S = platform::TouchStep;
    const auto label = localizedString("Submitted files");
    // The finger stays down after this touch, so the pressed colours can be read before the next
    // touch carries on from here.
    ASSERT_EQ(platform::ScreenInput::touch(label, {S::Down}), platform::InputResult::Done);
    EXPECT_EQ(detail_->page().whatYouWillPrintLabel()->textColor(), platform::Color::fromRgb(255, 255, 255));
    EXPECT_EQ(detail_->page().whatYouWillPrintArrowImageView()->image().name(), "lista_seta_P_");
    ASSERT_EQ(platform::ScreenInput::touch(label, {S::DragOutside, S::Up}), platform::InputResult::Done);
    EXPECT_EQ(detail_->page().whatYouWillPrintLabel()->textColor(), platform::Color::fromRgb(60, 60, 60));
    // Lifting outside the row has to leave the details on top; the full tap below is what opens
    // the list.
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
    ASSERT_EQ(platform::ScreenInput::tap(label), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(topClass(), "ViewFilesListViewController");
}

TEST_F(JobDetailBlocksTest, FilesRowOfOneFileNamesIt) {
    openJob(storeProcessingJob("FR-1", {"only.pdf"}));
    // With a single file its name takes the place of the "Submitted files" title, while the count
    // is still shown.
    EXPECT_EQ(detail_->page().whatYouWillPrintLabel()->text(), "only.pdf");
    EXPECT_EQ(detail_->page().whatYouWillPrintNumberLabel()->text(), "1");
}

TEST_F(JobDetailBlocksTest, UnsupportedFilesWarningFollowsTheDirectorysLists) {
    struct Case {
        const char* name;
        // False takes the capabilities away altogether, which is not the same as capabilities
        // whose lists are unset.
        bool capabilities;
        std::optional<std::string> excluded;
        std::optional<std::string> supported;
        std::vector<std::string> files;
        const char* title;  // "" no warning
    };
    // A file passes when its extension is not on the excluded list and is on the supported one, or
    // that list is just "*". In the first row "pdf" and ".doc" rule out two files, but "c.PDF"
    // passes because case counts, hence "Some"; when no file passes, the title speaks of the
    // selected files as a whole. Without files there is no warning, whatever the lists say.
    const std::vector<Case> cases = {
        {"excluded pdf and .doc, not .PDF",
         true,
         "pdf, .doc",
         "*",
         {"a.pdf", "b.doc", "c.PDF"},
         "Some selected files are not supported"},
        {"every file excluded",
         true,
         "pdf, .doc",
         "*",
         {"a.pdf", "b.doc"},
         "Selected files are not supported"},
        {"star takes what is not excluded", true, std::nullopt, "*", {"a.pdf", "b.xyz"}, ""},
        {"pieces trimmed of punctuation, then blanks",
         true,
         std::nullopt,
         " jpg;,\n(pdf) ",
         {"a.jpg", "b.pdf"},
         ""},
        {"letter case counts",
         true,
         std::nullopt,
         "PDF,jpg",
         {"a.pdf", "b.jpg"},
         "Some selected files are not supported"},
        {"star inside a list is a piece like any",
         true,
         std::nullopt,
         "*,pdf",
         {"a.jpg"},
         "Selected files are not supported"},
        {"no supported list",
         true,
         std::nullopt,
         std::nullopt,
         {"a.pdf"},
         "Selected files are not supported"},
        {"no capabilities", false, std::nullopt, std::nullopt, {"a.pdf"}, "Selected files are not supported"},
        {"no capabilities, no files", false, std::nullopt, std::nullopt, {}, ""},
        {"no files", true, "pdf", "pdf", {}, ""},
    };
    // The screen is opened once and then given one job after another, so the loop also shows that
    // a warning from the case before does not stay behind.
    openJob(storeProcessingJob("W-0"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeProcessingJob("W-" + std::to_string(++n), c.files);
        if (c.capabilities) {
            setDirectoryLists(c.excluded, c.supported);
        } else {
            // The directory is shared by the cases, so the lists of the one before have to be
            // taken off.
            directory_->setCapabilities(nullptr);
            ASSERT_TRUE(mainContext()->save());
        }
        show(job);
        const double top = belowFilesRow();
        // With no links the address label comes next.
        const double next = detail_->page().addressLabel()->frame().minY();
        if (!*c.title) {
            // No warning means no labels at all, not hidden ones, and the next block moves up to
            // where they would have stood.
            EXPECT_FALSE(detail_->page().supportLabelTitle());
            EXPECT_FALSE(detail_->page().supportLabel());
            EXPECT_EQ(next, top);
            continue;
        }
        ASSERT_TRUE(detail_->page().supportLabelTitle());
        ASSERT_TRUE(detail_->page().supportLabel());
        EXPECT_EQ(detail_->page().supportLabelTitle()->text(), localizedString(c.title));
        EXPECT_EQ(detail_->page().supportLabel()->text(),
                  localizedString("Some selected files are not supported"));
        EXPECT_EQ(detail_->page().supportLabelTitle()->frame(), Rect::make(10, top, 302, 15));
        EXPECT_EQ(detail_->page().supportLabel()->frame(), Rect::make(10, top + 20, 302, 30));
        EXPECT_EQ(detail_->page().supportLabelTitle()->textColor(), platform::Color::fromRgb(153, 27, 0));
        EXPECT_EQ(detail_->page().supportLabel()->textColor(), platform::Color::fromRgb(130, 130, 130));
        // The second label starts 20 down and is 30 high, and 22 more are left free, so the
        // address begins 72 below the top of the warning.
        EXPECT_EQ(next, top + 20 + 30 + 22);
    }
}

TEST_F(JobDetailBlocksTest, TabletWarningStartsAtItsOwnMargin) {
    auto job = storeProcessingJob("WT", {"a.exe"});
    setDirectoryLists(std::nullopt, "pdf");
    openJob(job, "tablet");
    ASSERT_TRUE(detail_->page().supportLabelTitle());
    // The left edge of 48 is not that of the tablet's column, which starts at 162, and the width
    // stays the phone's 302.
    EXPECT_EQ(detail_->page().supportLabelTitle()->frame(), Rect::make(48, belowFilesRow(), 302, 15));
    EXPECT_EQ(detail_->page().supportLabel()->frame().minX(), 48);
}

struct LinkCase {
    const char* name;
    std::vector<LinkRow> links;
    const char* callTitle;  // "" not placed
    bool map;
    const char* number;
};

TEST_P(JobDetailBlocksDeviceTest, CallAndDirectionsFollowTheLinks) {
    // A telephone link with a number replaces both the number and the title of an earlier one, so
    // 333 without a text leaves a number but no button. A link with an empty number changes
    // nothing. For directions the presence of a MAP link is enough, even one without data or text.
    const std::vector<LinkCase> cases = {
        {"both",
         {{"PHONE", "+1 555 0100", "Call the desk"}, {"MAP", "51.5,-0.1", "Map"}},
         "Call the desk",
         true,
         "+1 555 0100"},
        {"the last telephone link wins",
         {{"PHONE", "111", "First"}, {"PHONE", "222", "Second"}},
         "Second",
         false,
         "222"},
        {"a number without a text names no button",
         {{"PHONE", "111", "Desk"}, {"PHONE", "333", std::nullopt}, {"MAP", std::nullopt, std::nullopt}},
         "",
         true,
         "333"},
        {"a text without a number is passed over",
         {{"PHONE", "111", "Desk"}, {"PHONE", "", "Nobody"}},
         "Desk",
         false,
         "111"},
        {"directions only", {{"MAP", "here", "Map"}, {"WEB", "https://example.org", "Site"}}, "", true, ""},
        {"neither", {{"EMAIL", "desk@example.org", "Mail"}}, "", false, ""},
        {"no links", {}, "", false, ""},
    };
    const auto device = GetParam();
    openJob(storeProcessingJob("L-0"), device.profile);
    {
        const auto& page = *detail_->page().jobDetailsScrollView();
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto job = storeProcessingJob("L-" + std::to_string(++n));
            addLinks(job, c.links);
            // The screen outlives the case, so the number is cleared to keep one left by the last
            // job from passing for this job's.
            detail_->setCallNumber("");
            show(job);
            const auto call = detail_->page().callButton();
            const auto map = detail_->page().mapButton();
            // Both buttons exist whatever the links are; one that is not wanted is hidden,
            // untitled and without a parent.
            ASSERT_TRUE(call);
            ASSERT_TRUE(map);
            const bool calls = *c.callTitle != '\0';
            const double top = belowFilesRow();
            const Rect row = Rect::make(device.columnLeft(), top, device.columnWidth(), 45);
            EXPECT_EQ(call->titleForState(platform::ControlStateNormal).value_or(""), c.callTitle);
            EXPECT_EQ(detail_->callNumber(), c.number);
            EXPECT_EQ(map->titleForState(platform::ControlStateNormal).value_or(""),
                      c.map ? localizedString("Get directions") : "");
            EXPECT_EQ(call->isHidden(), !calls);
            EXPECT_EQ(map->isHidden(), !c.map);
            if (calls && c.map) {
                // With both present the buttons sit in a holder, and their frames count from its
                // corner: on a phone the call button takes 0 to 150 and the directions button
                // starts at 151, a gap of 1.
                const auto holder = detail_->page().callAndMapRow();
                ASSERT_TRUE(onPage(holder, page));
                EXPECT_EQ(holder->frame(), row);
                const double half = device.columnWidth() / 2;
                EXPECT_EQ(call->superview(), holder.get());
                EXPECT_EQ(call->frame(), Rect::make(0, 0, half, 45));
                EXPECT_EQ(map->frame(), Rect::make(half + 1, 0, half, 45));
                EXPECT_EQ(call->backgroundImageForState(platform::ControlStateNormal).name(),
                          "ServiceDetails_BTN_Call_N__");
                EXPECT_EQ(map->backgroundImageForState(platform::ControlStateHighlighted).name(),
                          "ServiceDetails_BTN_Map_P__");
            } else {
                // A holder left from an earlier case would fail here, so the page has to drop it
                // when fewer than two buttons are placed.
                EXPECT_FALSE(detail_->page().callAndMapRow());
            }
            // On two bools != is true when exactly one holds. The lone button then sits right on
            // the page, takes the whole row and wears another pair of images.
            if (calls != c.map) {
                const auto& shown = calls ? call : map;
                ASSERT_TRUE(onPage(shown, page));
                EXPECT_EQ(shown->frame(), row);
                EXPECT_EQ(shown->backgroundImageForState(platform::ControlStateNormal).name(),
                          "ServiceDetails_BTN_MP_N__");
                EXPECT_EQ(shown->backgroundImageForState(platform::ControlStateHighlighted).name(),
                          "ServiceDetails_BTN_MP_P__");
                EXPECT_FALSE((calls ? map : call)->superview());
            }
            if (!calls && !c.map) {
                EXPECT_FALSE(call->superview());
                EXPECT_FALSE(map->superview());
            }
            // The address follows 54 below a placed row.
            EXPECT_EQ(detail_->page().addressLabel()->frame().minY(), calls || c.map ? top + 54 : top);
        }
    }
}

TEST_F(JobDetailBlocksTest, CallButtonDialsTheLinksNumber) {
    auto job = storeProcessingJob("LC");
    addLinks(job, {{"PHONE", "+1 (555) 010-0199", "Front desk"}, {"MAP", "here", "Map"}});
    openJob(job);
    app().setAllowsTelephoneUrls(true);
    ASSERT_EQ(platform::ScreenInput::tap("Front desk"), platform::InputResult::Done);
    ASSERT_FALSE(app().openedUrls().empty());
    // Blanks and brackets are taken out of the number while the plus sign and the hyphen stay: "+1
    // (555) 010-0199" becomes "+1555010-0199".
    EXPECT_EQ(app().openedUrls().back(), "telprompt://+1555010-0199");
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Get directions")), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(topClass(), "MapSearchResultViewController");
}

TEST_F(JobDetailBlocksTest, AddressJoinsItsLinesInOrderOrFallsBack) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::string>> lines;  // none: no address section
        bool wifi;
        std::optional<std::string> display;
        std::string text;
    };
    // The sources are tried in a fixed order: address lines, then the Wi-Fi text, then the
    // summary's display, then nothing. The first row sets all three and the second the last two,
    // so each shows which source wins. The lines are stored as 3, 1, 2 to prove that the order
    // number decides and not the order of insertion.
    const std::vector<Case> cases = {
        {"lines by their order",
         {{3, "Springfield"}, {1, "12 Main St"}, {2, "Floor 2"}},
         true,
         "Desk",
         "12 Main St, Floor 2, Springfield"},
        {"Wi-Fi directory", {}, true, "Desk", localizedString("Wi-Fi Printer")},
        {"the summary's display", {}, false, "Front desk, level 1", "Front desk, level 1"},
        {"nothing at all", {}, false, std::nullopt, ""},
    };
    openJob(storeProcessingJob("A-0"));
    auto wifi = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", mainContext());
    ASSERT_TRUE(wifi);
    // If the directory did not count as Wi-Fi, the cases that use it would test another branch.
    ASSERT_TRUE(wifi->isWIFI());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeProcessingJob("A-" + std::to_string(++n));
        if (!c.lines.empty()) addSection(job, "ADDRESS", c.lines);
        // A section of another kind is no address.
        addSection(job, "PRICING", {{0, "2 cents a page"}});
        if (c.wifi) job->setDirectory(wifi);
        summaryOf(job)->setDisplay(c.display);
        // The screen is handed just the job's object id, so what was changed on the job and its
        // summary is saved first.
        ASSERT_TRUE(mainContext()->save());
        show(job);
        const auto address = detail_->page().addressLabel();
        ASSERT_TRUE(address);
        ASSERT_TRUE(onPage(address, *detail_->page().jobDetailsScrollView()));
        const double top = belowFilesRow();
        EXPECT_EQ(address->text(), c.text);
        EXPECT_EQ(address->textAlignment(), platform::TextAlignment::Center);
        EXPECT_EQ(address->frame().minX(), 10);
        EXPECT_EQ(address->frame().width(), 302);
        // The pricing line added above is what makes the "More information" row exist in each
        // case, and the row's top then tells how much room the address took.
        if (c.text.empty()) {
            // Kept at its first size, taking no room.
            EXPECT_EQ(address->frame(), Rect::make(10, top, 302, 30));
            EXPECT_EQ(detail_->page().moreButton()->frame().minY(), top);
        } else {
            EXPECT_GT(address->frame().height(), 0);
            EXPECT_EQ(detail_->page().moreButton()->frame().minY(), top + address->frame().height() + 22);
        }
    }
}

TEST_F(JobDetailBlocksTest, MoreInformationRowOnlyWithSomethingToShow) {
    struct Case {
        const char* name;
        const char* company;      // "" none
        const char* sectionType;  // "" none
        bool sectionLines;
        bool message;
        bool shown;
    };
    // A company name, a message of the job or a contact section with at least one line brings the
    // row. An address section does not count, even with a line in it.
    const std::vector<Case> cases = {
        {"nothing to show", "", "", false, false, false},
        {"a company name", "Front Desk Ltd", "", false, false, true},
        {"a contact section with a line", "", "CONTACT", true, false, true},
        {"a contact section without lines", "", "CONTACT", false, false, false},
        {"an address alone", "", "ADDRESS", true, false, false},
        {"a message of the job", "", "", false, true, true},
    };
    openJob(storeProcessingJob("M-0"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeProcessingJob("M-" + std::to_string(++n));
        if (*c.company) job->Service()->setCompanyName(std::string(c.company));
        if (*c.sectionType) {
            addSection(job, c.sectionType,
                       c.sectionLines ? std::vector<std::pair<std::int64_t, std::string>>{{0, "line"}}
                                      : std::vector<std::pair<std::int64_t, std::string>>{});
        }
        if (c.message) {
            auto message = mainContext()->insertNew<InfoMessage>();
            message->setText(std::string("Bring your card"));
            job->addMessagesObject(message);
        }
        ASSERT_TRUE(mainContext()->save());
        show(job);
        const double partnerTop = detail_->page().partnerImageView()->frame().minY();
        if (!c.shown) {
            // The case before may have had the row, so a null button also shows that the rebuild
            // took it off.
            EXPECT_FALSE(detail_->page().moreButton());
            continue;
        }
        const auto more = detail_->page().moreButton();
        ASSERT_TRUE(more);
        const double top = more->frame().minY();
        EXPECT_EQ(more->frame(), Rect::make(10, top, 300, 66));
        EXPECT_EQ(detail_->page().moreLabel()->text(), localizedString("More information"));
        EXPECT_EQ(detail_->page().moreLabel()->frame(), Rect::make(20, 0, 282, 66));
        EXPECT_EQ(detail_->page().moreArrowImageView()->frame(), Rect::make(300 - 23, 26, 13, 13));
        EXPECT_EQ(partnerTop, top + 66 + 5);
    }
    // No link buttons and an empty address: the row starts where the
    // address label stands, the label still on the page without text.
    ASSERT_TRUE(detail_->page().moreButton());
    // The last case's job is still on the screen here, so a case added at the end of the table has
    // to be one that shows the row, with no address and no links.
    EXPECT_EQ(detail_->page().addressLabel()->text(), "");
    EXPECT_EQ(detail_->page().moreButton()->frame().minY(), detail_->page().addressLabel()->frame().minY());
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("More information")), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(topClass(), "ServiceDetailsMoreViewController");
}

TEST_F(JobDetailBlocksTest, TabletMoreRowSpansTheColumn) {
    auto job = storeProcessingJob("MT");
    job->Service()->setCompanyName(std::string("Front Desk Ltd"));
    ASSERT_TRUE(mainContext()->save());
    openJob(job, "tablet");
    ASSERT_TRUE(detail_->page().moreButton());
    // The row keeps to the centred column, 162 to 606, while the address label starts at 48,
    // although both are 444 wide.
    EXPECT_EQ(detail_->page().moreButton()->frame(),
              Rect::make(768 / 2.0 - 222, detail_->page().addressLabel()->frame().minY(), 444, 66));
    EXPECT_EQ(detail_->page().moreArrowImageView()->frame(), Rect::make(444 - 23, 26, 13, 13));
    EXPECT_EQ(detail_->page().addressLabel()->frame(), Rect::make(48, belowFilesRow(), 444, 30));
}

TEST_P(JobDetailBlocksDeviceTest, PageEndsBelowTheBrandImage) {
    const auto device = GetParam();
    openJob(storeProcessingJob("P-1"), device.profile);
    const auto partner = detail_->page().partnerImageView();
    ASSERT_TRUE(partner);
    const double top = partner->frame().minY();
    // Nothing between the address and the image: both start together.
    EXPECT_EQ(top, detail_->page().addressLabel()->frame().minY());
    // The image is 200 wide and centred, so it starts at 60 on a phone and at 284 on a tablet; the
    // two flexible margins keep it in the middle when the page's width changes.
    EXPECT_EQ(partner->frame(), Rect::make(device.width / 2 - 100, top, 200, 90));
    EXPECT_EQ(partner->autoresizingMask(),
              platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin);
    // The scrollable height is derived from the last block: 90 for the image and 25 of space below
    // it. The white background has to reach just as far.
    EXPECT_EQ(detail_->page().jobDetailsScrollView()->contentSize().height, top + 90 + 25);
    EXPECT_EQ(detail_->page().whiteBackground()->frame(), Rect::make(0, 0, device.width, top + 90 + 25));
}

TEST_F(JobDetailBlocksTest, NearbyPanelPushesTheRowsBelowIt) {
    auto job = storeProcessingJob("NB", {"a.pdf"});
    addLinks(job, {{"PHONE", "111", "Desk"}, {"MAP", "here", "Map"}});
    // Two suggestions are needed, because the panel starts with one shown and expand() must have
    // another to add.
    for (const auto& [name, distance] :
         std::vector<std::pair<std::string, std::string>>{{"High Street", "850"}, {"Station Road", "1200"}}) {
        auto location = mainContext()->insertNew<ServiceInfo>();
        location->setName(name);
        location->setDisplay(name);
        location->setGeoDistance(distance);
        job->addSuggestedServicesObject(location);
    }
    ASSERT_TRUE(mainContext()->save());
    openJob(job);
    const auto panel = detail_->page().nearbyLocationsView();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->superview(), detail_->page().jobDetailsScrollView().get());
    EXPECT_EQ(panel->services().size(), 2u);
    EXPECT_EQ(panel->locationsShown(), 1);
    EXPECT_FALSE(panel->showConfirmationHomeButton());
    // The panel takes the place the files row otherwise has, and the row then starts 10 below the
    // panel instead of 20 below the status panel.
    const double top = belowPanel();
    EXPECT_EQ(panel->frame().minY(), top);
    EXPECT_GT(panel->frame().height(), 0);
    EXPECT_EQ(detail_->page().whatYouWillPrintButton()->frame().minY(), top + panel->frame().height() + 10);

    // Its growth moves everything below it, the link buttons with their row.
    const auto before = [&](const std::shared_ptr<platform::View>& view) { return view->frame().minY(); };
    // Taken before the growth; the lambda reads the present position at each call, so these three
    // copies are what the later positions are compared with.
    const double rowTop = before(detail_->page().whatYouWillPrintButton());
    const double linksTop = before(detail_->page().callAndMapRow());
    const double partnerTop = before(detail_->page().partnerImageView());
    const double panelHeight = panel->frame().height();
    panel->expand();
    // Time has to pass for the new height and the moved blocks to settle before they are measured.
    step(0.5);
    const double growth = panel->frame().height() - panelHeight;
    // With no growth the checks below would hold even if nothing had moved.
    ASSERT_GT(growth, 0);
    EXPECT_TRUE(detail_->isNearbyExpanded());
    EXPECT_EQ(before(detail_->page().whatYouWillPrintButton()), rowTop + growth);
    EXPECT_EQ(before(detail_->page().callAndMapRow()), linksTop + growth);
    // The holder moves and its buttons with it, so the call button's frame inside it must not
    // change.
    EXPECT_EQ(detail_->page().callButton()->frame(), Rect::make(0, 0, 150, 45));
    EXPECT_EQ(before(detail_->page().partnerImageView()), partnerTop + growth);
    EXPECT_EQ(detail_->page().jobDetailsScrollView()->contentSize().height, partnerTop + growth + 90 + 25);

    // The next build's panel opens again, and the page below it follows.
    detail_->updateWithJob({});
    step(0.5);
    const auto again = detail_->page().nearbyLocationsView();
    // The old panel is still held here, so a new one cannot turn up at the same address, and the
    // comparison does tell them apart.
    ASSERT_NE(again, panel);
    // The open state outlives the panel: isNearbyExpanded() on the screen was already true before
    // the rebuild.
    EXPECT_TRUE(again->isExpanded());
    EXPECT_EQ(before(detail_->page().whatYouWillPrintButton()), again->frame().maxY() + 10);
    EXPECT_EQ(before(detail_->page().partnerImageView()), partnerTop + growth);
}

TEST_F(JobDetailBlocksTest, NoPanelWithoutSuggestionsOrTheLocation) {
    struct Case {
        const char* name;
        bool suggestions;
        platform::LocationAuthorizationStatus status;
    };
    const std::vector<Case> cases = {
        {"no suggestions", false, platform::LocationAuthorizationStatus::AuthorizedWhenInUse},
        {"location denied", true, platform::LocationAuthorizationStatus::Denied},
        {"location not asked yet", true, platform::LocationAuthorizationStatus::NotDetermined},
        {"location always", true, platform::LocationAuthorizationStatus::AuthorizedAlways},
    };
    openJob(storeProcessingJob("NP-0"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeProcessingJob("NP-" + std::to_string(++n));
        if (c.suggestions) {
            auto location = mainContext()->insertNew<ServiceInfo>();
            location->setName(std::string("High Street"));
            job->addSuggestedServicesObject(location);
            ASSERT_TRUE(mainContext()->save());
        }
        // The status is set on the class and not on the screen, so each case sets its own, and
        // does so before the page is built.
        platform::LocationManager::setAuthorizationStatus(c.status);
        const auto earlier = detail_->page().nearbyLocationsView();
        show(job);
        // Statuses numbered 3 and up count as leave to use the location; both that and a
        // suggestion are needed for a panel.
        const bool placed = static_cast<int>(c.status) >= 3 && c.suggestions;
        const auto panel = detail_->page().nearbyLocationsView();
        // The field may still hold a panel from an earlier page, so its parent, not the pointer
        // alone, tells whether this page has one.
        const bool onThisPage = panel && panel->superview() == detail_->page().jobDetailsScrollView().get();
        EXPECT_EQ(onThisPage, placed);
        EXPECT_EQ(detail_->page().whatYouWillPrintButton()->frame().minY(),
                  placed ? panel->frame().maxY() + 10 : belowPanel());
        // Without a new panel the field keeps the one it had.
        if (!placed) {
            EXPECT_EQ(panel, earlier);
        }
    }
}

}  // namespace
}  // namespace lumora::test
