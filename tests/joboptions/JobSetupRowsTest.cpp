// Which rows the job options panel shows, where they stand, how high the
// panel is and which values and control states a page build leaves: one
// table over the directory's stored options, the service's bits, the
// device's flags and paper sizes, the pending files' extensions, the
// remembered options and a secure queue.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/joboptions/JobSetupFixture.h"

namespace lumora::test {
namespace {

// Runs one routine over a table of cases: remember the last job's options, make a fresh panel,
// give it the directory, device, files and service of the case, build the page with
// setControlsVisible() and compare rows, frames, values and controls with what the case expects. A
// row needs its bit in the mask and a stored entry that fits the pending files, while the device's
// word can add or remove the row. A secure queue goes round all of this and shows every row. A
// second test asks the panel's single checks directly, before and after a build.
constexpr std::int64_t kEveryJobOption = 54;  // copies, colour, duplex, paper size

// Every option, for every file.
const std::vector<StoredOption> kEveryOptionForEveryFile = {{2, "*"}, {4, "*"}, {16, "*"}, {32, "*"}};

// Gives all four options the same extension list, so a case about files shows or hides all rows
// together and its outcome depends on the list alone.
std::vector<StoredOption> optionsFor(const std::string& content) {
    return {{2, content}, {4, content}, {16, content}, {32, content}};
}

// The defaults make up a complete case in which every option is declared for every file, so an
// entry in the table names only what differs. Designated initialisers have to follow the order of
// declaration, so a new field's place decides where cases may name it.
struct JobRowsCase {
    const char* what = "";
    // What is stored for the directory: nothing at all when `stored` is off.
    bool stored = true;
    // Having no value here is not the same as `stored` being off: the settings then exist but
    // carry no mask.
    std::optional<std::int64_t> directoryMask = kEveryJobOption;
    std::vector<StoredOption> options = kEveryOptionForEveryFile;
    // The service and its device.
    std::optional<std::int64_t> serviceMask{};
    // The device's flags have three states. False hides the row, true shows it even where the mask
    // leaves it out, and no value leaves the decision to the mask.
    std::optional<bool> deviceColor{};
    std::optional<bool> deviceDuplex{};
    std::optional<std::string> deviceMediaSize{};
    bool secure = false;
    std::set<std::string> extensions = {"pdf"};
    // Raw numbers as they are kept in the user defaults: colour 1 is black and white and 2 is
    // colour, duplex 1 is off, paper 1 is Letter and 2 is A4. Others, such as 7, -1 or 3, count as
    // nothing remembered.
    RememberedOptions remembered{};
    // What the page build leaves: the rows shown, in order (of "copies
    // color paper duplex"), and the values.
    std::string rows{};
    // An empty `rows` expects no row at all. Values are expected even then, because the build sets
    // them whether or not their row shows.
    JobColorMode color = JobColorMode::NotSet;
    JobDuplexMode duplex = JobDuplexMode::NotSet;
    // Letter and not NotSet, because the size falls back to Letter when the device lists no sizes
    // and none is remembered.
    JobMediaSize mediaSize = JobMediaSize::Letter;
    // The controls, where the case is about them: colour segment, duplex
    // switch, paper segment.
    std::optional<int> colorSegment{};
    // Without a value the control is not checked at all, which is different from expecting it to
    // be off.
    std::optional<bool> switchOn{};
    std::optional<int> paperSegment{};
};

using ColorMode = JobColorMode;
using DuplexMode = JobDuplexMode;
using Media = JobMediaSize;

// Masks in the cases read as sums. A service mask of 6 is 2 + 4, so only copies and colour stay of
// the directory's 54; with 48, which is 16 + 32, paper and duplex show although the directory
// declares only 2. A directory mask of 50 lacks the 4, so the colour row there comes from the
// device alone. Size lists are split at the comma without trimming, so "Letter, A4" holds Letter
// and " A4", which is not A4. Extension lists do have their blanks removed.
const std::vector<JobRowsCase>& jobRowsCases() {
    static const std::vector<JobRowsCase> cases = {
        {.what = "every option declared for every file, a device that says nothing",
         .rows = "copies color paper duplex",
         .colorSegment = 0,
         .switchOn = true,
         .paperSegment = 0},
        {.what = "no job settings stored: no row, the defaults still apply",
         .stored = false,
         .deviceColor = true,
         .deviceDuplex = true,
         .remembered = {1, 1, std::nullopt},
         .color = ColorMode::BlackAndWhite,
         .duplex = DuplexMode::Off,
         .mediaSize = Media::Letter,
         .colorSegment = 1,
         .switchOn = false},
        {.what = "stored settings without a mask declare nothing", .directoryMask = std::nullopt},
        {.what = "a service mask replaces the directory's", .serviceMask = 6, .rows = "copies color"},
        {.what = "a service mask of 0 falls back to the directory's",
         .serviceMask = 0,
         .rows = "copies color paper duplex"},
        {.what = "a service mask declares what the directory does not",
         .directoryMask = 2,
         .serviceMask = 48,
         .rows = "paper duplex"},
        {.what = "a device without colour hides the row and forgets the remembered colour",
         .deviceColor = false,
         .remembered = {1, std::nullopt, std::nullopt},
         .rows = "copies paper duplex",
         .color = ColorMode::NotSet,
         .colorSegment = 0},
        {.what = "a colour device shows the row the masks leave out, with the remembered colour",
         .directoryMask = 50,
         .deviceColor = true,
         .remembered = {2, std::nullopt, std::nullopt},
         .rows = "copies color paper duplex",
         .color = ColorMode::Color,
         .colorSegment = 0},
        {.what = "a remembered colour needs a device that says it prints colour",
         .remembered = {1, 1, std::nullopt},
         .rows = "copies color paper duplex",
         .colorSegment = 0,
         .switchOn = true},
        {.what = "a duplex device with single-sided remembered",
         .deviceDuplex = true,
         .remembered = {std::nullopt, 1, std::nullopt},
         .rows = "copies color paper duplex",
         .duplex = DuplexMode::Off,
         .switchOn = false},
        {.what = "a device without duplex hides its row",
         .deviceDuplex = false,
         .remembered = {std::nullopt, 2, std::nullopt},
         .rows = "copies color paper",
         .duplex = DuplexMode::NotSet},
        {.what = "a device that takes both sizes shows the remembered one",
         .deviceMediaSize = "Letter,A4",
         .remembered = {std::nullopt, std::nullopt, 2},
         .rows = "copies color paper duplex",
         .mediaSize = Media::A4,
         .paperSegment = 1},
        {.what = "A4 alone hides the row and wins over a remembered Letter",
         .deviceMediaSize = "A4",
         .remembered = {std::nullopt, std::nullopt, 1},
         .rows = "copies color duplex",
         .mediaSize = Media::A4},
        {.what = "Letter alone hides the row and wins over a remembered A4",
         .deviceMediaSize = "Letter",
         .remembered = {std::nullopt, std::nullopt, 2},
         .rows = "copies color duplex",
         .mediaSize = Media::Letter},
        {.what = "a blank after the comma leaves Letter alone",
         .deviceMediaSize = "Letter, A4",
         .remembered = {std::nullopt, std::nullopt, 2},
         .rows = "copies color duplex",
         .mediaSize = Media::Letter},
        {.what = "a list of neither size sets no size",
         .deviceMediaSize = "Legal,Tabloid",
         .rows = "copies color duplex",
         .mediaSize = Media::NotSet},
        {.what = "no size list: the paper bit decides, the remembered size shows",
         .directoryMask = 32,
         .remembered = {std::nullopt, std::nullopt, 2},
         .rows = "paper",
         .mediaSize = Media::A4,
         .paperSegment = 1},
        {.what = "no size list and no paper bit: no row, Letter when nothing is remembered",
         .directoryMask = 22,
         .rows = "copies color duplex",
         .mediaSize = Media::Letter},
        {.what = "a remembered value outside its range counts as never remembered",
         .deviceColor = true,
         .deviceDuplex = true,
         .remembered = {7, -1, 3},
         .rows = "copies color paper duplex",
         .color = ColorMode::NotSet,
         .duplex = DuplexMode::NotSet,
         .mediaSize = Media::Letter},
        {.what = "an extension in capitals is not the listed one",
         .options = optionsFor("pdf,doc"),
         .extensions = {"PDF"}},
        {.what = "a text file among the listed files hides the option",
         .options = optionsFor("pdf,doc"),
         .extensions = {"pdf", "txt"}},
        {.what = "blanks in the list are removed before it is split",
         .options = optionsFor(" pdf , doc"),
         .extensions = {"doc", "pdf"},
         .rows = "copies color paper duplex"},
        {.what = "no pending extension passes a list, but passes every file",
         .options = {{2, "*"}, {4, "pdf"}, {16, "*"}, {32, "pdf"}},
         .extensions = {},
         .rows = "copies duplex"},
        {.what = "an option without a mask is skipped, one without content is for every file",
         .options = {{std::nullopt, "*"}, {2, std::nullopt}, {4, "doc"}},
         .rows = "copies"},
        {.what = "a declared option needs its stored entry", .options = {{16, "*"}}, .rows = "duplex"},
        {.what = "a secure queue: every row as laid out, the device's defaults shown, no value set",
         .directoryMask = 0,
         .options = {},
         .deviceColor = false,
         .deviceDuplex = false,
         .deviceMediaSize = "A4",
         .secure = true,
         .remembered = {2, 2, 1},
         .rows = "copies color paper duplex",
         .mediaSize = Media::NotSet,
         .colorSegment = 1,
         .switchOn = false,
         .paperSegment = 1},
        {.what = "a secure queue of a device that says nothing, or takes both sizes",
         .deviceMediaSize = "Letter,A4",
         .secure = true,
         .rows = "copies color paper duplex",
         .mediaSize = Media::NotSet,
         .colorSegment = 0,
         .switchOn = true,
         .paperSegment = 0},
    };
    return cases;
}

// Splits at white space, so an empty text gives an empty set, meaning no row. The set loses the
// order in which a case names its rows; that order is checked through the frames.
std::set<std::string> rowNames(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

class JobSetupRowsTest : public JobSetupTest {};

// The loop makes a new panel for each case, since values, controls and frames left by one build
// could hide a fault in the next. A failed ASSERT ends the whole table, while a failed EXPECT goes
// on to the next case under its own trace.
TEST_F(JobSetupRowsTest, RowsHeightAndValuesFollowTheDirectoryTheServiceTheDeviceAndTheFiles) {
    for (const auto& c : jobRowsCases()) {
        SCOPED_TRACE(c.what);
        // Done before the panel exists, so that whatever it reads is of this case. Options without
        // a value have their keys removed, so nothing remembered carries over from the case
        // before.
        remember(c.remembered);
        auto panel = makePanel();
        ASSERT_TRUE(panel);
        // Both branches give an id not used before in this process, so settings stored by earlier
        // cases in the shared data context can't be found under it.
        panel->setDirectoryId(c.stored ? storeJobSettings(c.directoryMask, c.options) : bareDirectory());
        panel->setDeviceDuplex(c.deviceDuplex);
        panel->setDeviceColor(c.deviceColor);
        panel->setDeviceMediaSize(c.deviceMediaSize);
        panel->setSelectedContentExtensions(c.extensions);
        panel->setServiceBitmask(c.serviceMask);
        // Taken before the build, since the build sets the frame anew and only the height may
        // change.
        const double width = panel->frame().width();

        const bool result = panel->setControlsVisible(c.secure);

        const auto shown = rowNames(c.rows);
        // The order here is the order on screen, from top to bottom, and the loop below relies on
        // it: an entry out of place would be compared with the wrong offset.
        const struct {
            const char* name;
            std::shared_ptr<platform::View> container;
        } rows[] = {{"copies", panel->numberOfCopiesContainer()},
                    {"color", panel->colorContainer()},
                    {"paper", panel->mediaSizeContainer()},
                    {"duplex", panel->duplexContainer()}};
        // Each row's top is the running offset: shown rows follow each
        // other from 0, a hidden one stands where the next would.
        double offset = 0;
        // With "copies color duplex" and a row height of h, copies stands at 0 and colour at h.
        // Paper is hidden but still placed at 2h, and duplex, the next one shown, takes the same
        // 2h, which leaves the offset at 3h.
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const bool expected = shown.count(row.name) > 0;
            EXPECT_EQ(!row.container->isHidden(), expected);
            EXPECT_EQ(row.container->frame().minY(), offset);
            if (expected) offset += JobSetupView::kRowHeight;
        }
        // Normally the height is the sum of the rows shown, which is 0 when there are none. A
        // secure queue has a fixed height of its own instead.
        EXPECT_EQ(panel->frame().height(), c.secure ? JobSetupView::kSecureHeight : offset);
        EXPECT_EQ(panel->frame().width(), width) << "the width is kept";
        EXPECT_EQ(panel->frame().minY(), 0) << "the origin is kept";
        // The build returns whether there is anything to show, so it is false exactly when the
        // height above came out as 0.
        EXPECT_EQ(result, !shown.empty());

        // Values and controls are checked apart because they may differ. In the first case the
        // switch is on while duplex is NotSet, and in a secure queue the colour segment may stand
        // at 1 with no colour set.
        EXPECT_EQ(panel->color(), c.color);
        EXPECT_EQ(panel->duplex(), c.duplex);
        EXPECT_EQ(panel->mediaSize(), c.mediaSize);
        // No case sets a number of copies, so each build has to leave it at 1, with or without the
        // copies row.
        EXPECT_EQ(panel->numberOfCopies(), 1);
        if (c.colorSegment) {
            EXPECT_EQ(panel->colorBWSegmentedControl()->selectedSegmentIndex(), *c.colorSegment);
        }
        if (c.switchOn) {
            EXPECT_EQ(panel->duplexSwitch()->isOn(), *c.switchOn);
        }
        if (c.paperSegment) {
            EXPECT_EQ(panel->mediaSizeSegmentedControl()->selectedSegmentIndex(), *c.paperSegment);
        }
    }
}

// The checks the layout is made of, asked directly: the mask a service or
// its directory declares, and the extensions each option applies to.
TEST_F(JobSetupRowsTest, TheDeclaredMaskAndEachOptionsExtensionsAreThoseStored) {
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    // A mask beyond int would alias bit 4 if it were cut to an int.
    panel->setDirectoryId(storeJobSettings(
        18,
        {{2, "pdf,doc"}, {16, std::nullopt}, {std::nullopt, "txt"}, {(std::int64_t{1} << 32) + 4, "txt"}}));
    // Two of the four stored entries remain. The one without content becomes "*", and the one
    // without a mask is dropped. So is 2^32 + 4, or 4294967300, whose low 32 bits are just 4: cut
    // to an int, it would appear here as option 4 with "txt".
    EXPECT_EQ(panel->getSupportedContentForEachSetting(),
              (std::map<int, std::string>{{2, "pdf,doc"}, {16, "*"}}));
    EXPECT_TRUE(panel->isSettingSupportedOnService(2));
    // 18 is 16 + 2, so both bits asked for are in the stored mask.
    EXPECT_TRUE(panel->isSettingSupportedOnService(18));
    EXPECT_FALSE(panel->isSettingSupportedOnService(4));
    // Of 6, which is 4 + 2, the mask 18 holds only the 2. Testing for a result other than zero
    // would wrongly say yes.
    EXPECT_FALSE(panel->isSettingSupportedOnService(6)) << "every bit of the setting is needed";
    panel->setServiceBitmask(4);
    EXPECT_TRUE(panel->isSettingSupportedOnService(4));
    // Combined with the directory's 18, the service's 4 would give 22, which holds the 2. The
    // service's mask stands alone, so the 2 is gone.
    EXPECT_FALSE(panel->isSettingSupportedOnService(2)) << "the masks are not combined";

    // Before a layout the panel knows no option's extensions.
    panel->setSelectedContentExtensions({"pdf"});
    // The check reads what the last build collected and not the store, so it says no for every
    // option until setControlsVisible() has run, even though "pdf" is listed for option 2.
    EXPECT_FALSE(panel->checkContentSupported(2));
    panel->setControlsVisible(false);
    // Option 2 passes although the service's mask of 4 no longer declares it: this check looks
    // only at extensions, and the mask is a separate question.
    EXPECT_TRUE(panel->checkContentSupported(2));
    EXPECT_TRUE(panel->checkContentSupported(16));
    // The reverse case: the mask declares 4, but no stored entry has that mask, so there are no
    // extensions to match.
    EXPECT_FALSE(panel->checkContentSupported(4));

    panel->setDirectoryId(bareDirectory());
    // The entries are looked up anew under the current directory id, so the change shows without
    // another build.
    EXPECT_TRUE(panel->getSupportedContentForEachSetting().empty());
    // Taking the service's mask away brings the directory's back into play, and this directory has
    // none, so no option is supported.
    panel->setServiceBitmask(std::nullopt);
    EXPECT_FALSE(panel->isSettingSupportedOnService(2));
}

}  // namespace
}  // namespace lumora::test
