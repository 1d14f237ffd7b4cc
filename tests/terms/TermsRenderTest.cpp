// The terms and the security details as drawn: the terms on a phone and in a
// tablet's form sheet, the details with the trust and the warning picture.
// The pictures are written out when LUMORA_SCREENS_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/terms/TermsFixture.h"

namespace lumora::test {
namespace {

class TermsRenderTest : public TermsTest {
protected:
    // The middle of a view, in the window's coordinates (no view on the
    // way scrolls).
    static platform::Point centreOnScreen(const platform::View& view) {
        platform::Point p{view.frame().midX(), view.frame().midY()};
        for (const auto* up = view.superview(); up; up = up->superview()) {
            p.x += up->frame().minX();
            p.y += up->frame().minY();
        }
        return p;
    }
};

TEST_F(TermsRenderTest, TheTermsOnAPhoneAndInATabletsSheet) {
    const std::string text =
        "Jobs sent to this location are printed by its staff. Files are deleted after printing.\n\n"
        "Prices are shown at the counter. Printouts not collected within 48 hours are recycled.";
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        auto directory =
            directoryWithTerms({{"Print location terms", text, "https://example.com/terms", "Full terms"}});
        auto terms = presentTerms(directory->Disclaimers(), std::make_shared<RecordingTermsDelegate>());
        const auto image = shootScreen(std::string("terms-") + profile);
        // The answers are drawn on their own backgrounds: blue to accept.
        const auto accept = centreOnScreen(*terms->acceptButton());
        const auto deny = centreOnScreen(*terms->denyButton());
        const auto blue = pixelAt(*image, accept.x - 40, accept.y);
        EXPECT_GT(blue[2], blue[0] + 80) << "accept is blue";
        const auto grey = pixelAt(*image, deny.x - 40, deny.y);
        EXPECT_LT(std::abs(grey[0] - grey[2]), 30) << "deny is grey";
        terms->dismissViewController(false);
    }
}

TEST_F(TermsRenderTest, TheDetailsShowTheirPicture) {
    struct PictureCase {
        std::int64_t level;
        Rgba colour;
    };
    for (const auto& c : {PictureCase{2, {0, 133, 36, 255}}, PictureCase{4, {247, 148, 31, 255}}}) {
        SCOPED_TRACE(c.level);
        auto details = std::make_shared<SecurityDetailsViewController>(c.level);
        nav_->pushViewController(details, false);
        const auto image = shootScreen("security-" + std::to_string(c.level));
        // Below the symbol's middle, inside the badge.
        const auto centre = centreOnScreen(*details->secImage());
        EXPECT_TRUE(near(pixelAt(*image, centre.x - 12, centre.y + 12), c.colour, 12));
        nav_->popViewControllerAnimated(false);
    }
}

}  // namespace
}  // namespace lumora::test
