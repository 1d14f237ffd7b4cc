// Pixels of the renderer at chosen points: what a view draws lands in its
// frame, in its colour, and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/ImageEffects.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/ViewSnapshot.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TempDir.h"
#include "tests/ui/TableTestSource.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::Rect;
using platform::Size;
using platform::View;

// The frame is in the coordinates of whichever view this one is added to, so a nested view's place
// on the picture is its parent's origin plus its own.
std::shared_ptr<View> colouredView(Rect frame, Color color) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    return v;
}

constexpr Color kPureRed = Color::fromRgb(255, 0, 0);
constexpr Color kPureBlue = Color::fromRgb(0, 0, 255);

// One scene holds all the cases, each in its own patch of a 100 x 100 point white root, so that a
// probe at one point tests one rule. Moving a view can put it under another case's probe.
TEST_F(RenderTest, BackgroundsStackBackToFrontWithAlphaCornersAndBorders) {
    auto root = colouredView(Rect::make(0, 0, 100, 100), Color::fromRgb(255, 255, 255));
    auto red = colouredView(Rect::make(10, 10, 40, 40), kPureRed);
    auto blue = colouredView(Rect::make(30, 30, 40, 40), kPureBlue);  // in front, over the red
    auto half = colouredView(Rect::make(60, 0, 40, 20), kPureRed);
    half->setAlpha(0.5);
    auto nested = colouredView(Rect::make(0, 0, 20, 20), kPureBlue);
    nested->setAlpha(0.5);
    half->addSubview(nested);  // 0.5 of 0.5: a quarter of the blue over the mix
    auto round = colouredView(Rect::make(0, 60, 40, 40), kPureBlue);
    // A radius of half the side turns the 40 x 40 view into a circle about (20, 80). The border
    // takes its outer 4 points, so straight up from the centre red runs from y 60 to 64 and blue
    // begins below that.
    round->setCornerRadius(20);
    round->setBorderWidth(4);
    round->setBorderColor(kPureRed);
    for (auto& v : {red, blue, half, round}) root->addSubview(v);
    auto image = platform::renderViewImage(*root, {100, 100}, 2.0);
    ASSERT_EQ(image->pixelWidth(), 200);
    EXPECT_TRUE(near(pixelAt(*image, 15, 15), {255, 0, 0, 255}));
    // Both squares cover this point, red from 10 to 50 and blue from 30 to 70. Blue shows because
    // it was added to the root after red: the order of the subviews is the order of drawing.
    EXPECT_TRUE(near(pixelAt(*image, 40, 40), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 5, 5), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 90, 15), {255, 128, 128, 255}));
    // A view's alpha fades the view and its subviews as one picture. The nested blue at 0.5 over
    // the red gives (128, 0, 128), and that at 0.5 over white gives (191, 128, 191). Multiplying
    // the alphas and laying blue at 0.25 over the finished pink would give (191, 96, 160), which
    // the tolerance of 4 rejects.
    EXPECT_TRUE(near(pixelAt(*image, 70, 10), {191, 128, 191, 255}, 4));
    // The rounded view: its corner is empty, its middle blue, its edge the border.
    EXPECT_TRUE(near(pixelAt(*image, 1, 61), {255, 255, 255, 255}));
    // The probe above, at (1, 61), lies inside the view's square frame but about 27 points from
    // the circle's centre, beyond the radius of 20, so the white root shows there.
    EXPECT_TRUE(near(pixelAt(*image, 20, 80), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 20, 61.5), {255, 0, 0, 255}));
}

// The first round hides the view and the second sets its alpha to zero. The label inside shows
// that a subview goes with its parent, although its own hidden flag and alpha are left alone.
TEST_F(RenderTest, HiddenAndTransparentViewsLeaveNoInk) {
    for (int c = 0; c < 2; ++c) {
        auto v = colouredView(Rect::make(10, 10, 30, 30), kPureRed);
        auto label = std::make_shared<platform::Label>(Rect::make(0, 0, 30, 30));
        label->setText("Hi");
        v->addSubview(label);
        if (c == 0)
            v->setHidden(true);
        else
            v->setAlpha(0);
        auto image = drawOnWhite(v, {50, 50});
        EXPECT_EQ(countInk(*image, Rect::make(0, 0, 50, 50), kWhite).inside, 0) << c;
    }
    // Shown, the same view does leave ink: the check can fail.
    auto shown = drawOnWhite(colouredView(Rect::make(10, 10, 30, 30), kPureRed), {50, 50});
    EXPECT_GT(countInk(*shown, Rect::make(10, 10, 30, 30), kWhite).inside, 0);
}

// The same pair of views is drawn with clipping and without, so the expected values are written in
// terms of the flag. The unclipped round proves that the red does reach beyond the parent when
// nothing cuts it.
TEST_F(RenderTest, ClippingParentCutsItsSubviewsAtItsBounds) {
    for (bool clips : {true, false}) {
        auto parent = colouredView(Rect::make(10, 10, 30, 30), kPureBlue);
        parent->setClipsToBounds(clips);
        // The child's origin counts from the parent's, so on the picture it covers 30 to 70 each
        // way while the parent ends at 40. The point (35, 35) lies in both, (55, 55) in the child
        // alone.
        parent->addSubview(colouredView(Rect::make(20, 20, 40, 40), kPureRed));
        auto image = drawOnWhite(parent, {80, 80});
        EXPECT_TRUE(near(pixelAt(*image, 35, 35), {255, 0, 0, 255}));  // inside the parent
        EXPECT_EQ(near(pixelAt(*image, 55, 55), {255, 0, 0, 255}), !clips);
        EXPECT_EQ(countInk(*image, Rect::make(10, 10, 30, 30), kWhite).outside == 0, clips);
    }
}

TEST_F(RenderTest, TransformsTurnAndScaleAboutTheCentre) {
    auto bar = colouredView(Rect::make(20, 45, 60, 10), kPureRed);  // wide and flat
    // The bar covers x 20 to 80 and y 45 to 55, with its centre at (50, 50). A quarter turn about
    // that centre makes it x 45 to 55 and y 20 to 80, so (50, 25) becomes red and (25, 50) white.
    // A turn about the frame's corner would miss both.
    bar->setTransform(platform::ViewTransform::rotationBy(std::numbers::pi / 2));
    auto image = drawOnWhite(bar, {100, 100});
    EXPECT_TRUE(near(pixelAt(*image, 50, 25), {255, 0, 0, 255}));  // now tall
    EXPECT_TRUE(near(pixelAt(*image, 25, 50), {255, 255, 255, 255}));
    auto small = colouredView(Rect::make(20, 20, 60, 60), kPureRed);
    // Half of 60 points about the centre leaves 35 to 65 each way. The point (25, 25) is inside
    // the untransformed frame but outside the shrunken one, so it tells whether the scale was
    // applied.
    small->setTransform(platform::ViewTransform::scale(0.5, 0.5));
    image = drawOnWhite(small, {100, 100});
    EXPECT_TRUE(near(pixelAt(*image, 50, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 25, 25), {255, 255, 255, 255}));
    // A scale of zero shows nothing rather than breaking the picture.
    small->setTransform(platform::ViewTransform::scale(0, 1));
    // One zero factor is enough to leave the view without area, even though the other is 1. Such a
    // transform has no inverse, so drawing code that needs one has to handle this case.
    image = drawOnWhite(small, {100, 100});
    EXPECT_EQ(countInk(*image, Rect::make(0, 0, 100, 100), kWhite).inside, 0);
}

// Measuring and drawing must agree: sizeToFit sets the frame from the measured text, and the
// renderer must then fit every glyph into it. Accents, descenders, three sizes and both weights
// are tried, since a disagreement may appear in only some of them.
TEST_F(RenderTest, LabelSizedToFitDrawsItsWholeTextInsideItsFrame) {
    const Rgba white = kWhite;
    for (const char* text : {"Print", "Printing the bundled photo", "Ünïcödé – ok", "Wj|gy"}) {
        for (double size : {11.0, 17.0, 24.0}) {
            for (bool bold : {false, true}) {
                auto label = std::make_shared<platform::Label>(Rect::make(7, 5, 0, 0));
                label->setText(text);
                label->setFontSize(size);
                label->setBold(bold);
                // The label starts with no size. Fitting gives it one and leaves its origin at (7,
                // 5), which the comparison with the wide label below relies on.
                label->sizeToFit();
                auto fitted = drawOnWhite(label, {400, 60});
                const InkCount ink = countInk(*fitted, label->frame(), white);
                EXPECT_GT(ink.inside, 0) << text;
                EXPECT_EQ(ink.outside, 0) << text;
                // The same text in a label far too wide draws the same
                // pixels: nothing was cut or ended with an ellipsis.
                auto wide = std::make_shared<platform::Label>(Rect::make(7, 5, 380, label->frame().height()));
                // The wide label shares the origin and the fitted height, so the text starts at
                // the same place and sits equally high in both. Only the room to the right
                // differs, and the two whole pictures can be compared byte for byte.
                wide->setText(text);
                wide->setFontSize(size);
                wide->setBold(bold);
                auto reference = drawOnWhite(wide, {400, 60});
                EXPECT_EQ(fitted->rgba(), reference->rgba())
                    << text << " at " << size << (bold ? " bold" : "");
            }
        }
    }
}

// One label after another goes through the ways a text can be too big for its frame. None of them
// sets a font size, and the arithmetic below counts on the default of 17 points.
TEST_F(RenderTest, LabelTruncatesWrapsAndShrinksWithinItsFrame) {
    const std::string text = "A long message that cannot fit on one short line";
    auto narrow = std::make_shared<platform::Label>(Rect::make(10, 10, 120, 22));
    narrow->setText(text);
    auto wide = std::make_shared<platform::Label>(Rect::make(10, 10, 120, 22));
    // The first twelve characters, "A long messa", stand for a text that is simply cut off. The
    // truncated label's picture must not equal it.
    wide->setText(text.substr(0, 12));
    // Truncated: the ink stays inside, and differs from the plain start
    // of the text (the ellipsis).
    auto a = drawOnWhite(narrow, {200, 120});
    EXPECT_EQ(countInk(*a, narrow->frame(), kWhite).outside, 0);
    EXPECT_NE(a->rgba(), drawOnWhite(wide, {200, 120})->rgba());
    // Wrapped over three lines: ink on the third line's band.
    narrow->setNumberOfLines(3);
    narrow->setFrame(Rect::make(10, 10, 120, 80));
    narrow->setTextAlignment(platform::TextAlignment::Center);
    auto b = drawOnWhite(narrow, {200, 120});
    EXPECT_EQ(countInk(*b, narrow->frame(), kWhite).outside, 0);
    const double line = platform::TextMeasure::lineHeight(17);
    // The block of lines is centred in the frame's height. If a line were 20 points high, the
    // three would take 60 of the 80 points, the block would start at y 20 and the third line would
    // lie from 60 to 80.
    const double top = 10 + (80 - 3 * line) / 2;
    EXPECT_GT(countInk(*b, Rect::make(10, top + 2 * line, 120, line), kWhite).inside, 0);
    // The number of lines counts for the whole text, not per paragraph.
    auto paragraphs = std::make_shared<platform::Label>(Rect::make(10, 10, 180, 100));
    paragraphs->setText("one\ntwo\nthree\nfour");
    // A limit applied to each paragraph would let all four through, as each is a single line.
    // Applied to the whole text, it leaves "one" and "two".
    paragraphs->setNumberOfLines(2);
    auto d = drawOnWhite(paragraphs, {200, 120});
    const double mid = 10 + (100 - 2 * line) / 2;
    EXPECT_GT(countInk(*d, Rect::make(10, mid + line, 180, line), kWhite).inside, 0);
    // The two lines are centred, so the frame must be empty below them and, in the next check,
    // above them. With a line of 20 points they would fill y 40 to 80, and the empty bands would
    // be 81 downwards and 10 to 39. The spare point on each side allows for soft edges. The band
    // may run past the picture, as countInk visits only pixels that exist.
    EXPECT_EQ(countInk(*d, Rect::make(10, mid + 2 * line + 1, 180, 100), kWhite).inside, 0);
    EXPECT_EQ(countInk(*d, Rect::make(10, 10, 180, mid - 11), kWhite).inside, 0);
    // Shrunk to fit: a single line, no ellipsis, smaller font.
    auto shrink = std::make_shared<platform::Label>(Rect::make(10, 10, 120, 22));
    shrink->setText("Twenty-two characters");
    shrink->setAdjustsFontSizeToFitWidth(true);
    // The font may shrink to 0.3 of its 17 points, about 5.1, which leaves room to reach the
    // frame's width before the limit stops it.
    shrink->setMinimumScaleFactor(0.3);
    EXPECT_LT(shrink->effectiveFontSize(), 17);
    // The text is measured at the shrunken size and with no width limit, so this is the length of
    // the whole text on one line. It may pass the frame's 120 points by one at most.
    EXPECT_LE(platform::TextMeasure::sizeOfText(shrink->text(), shrink->effectiveFontSize(), 0).width, 121);
    auto c = drawOnWhite(shrink, {200, 120});
    EXPECT_EQ(countInk(*c, shrink->frame(), kWhite).outside, 0);
    // The rightmost ink is near the right end: the whole text is drawn.
    EXPECT_GT(countInk(*c, Rect::make(110, 10, 20, 22), kWhite).inside, 0);
}

// The background picture is built by hand so that its caps and its middle have different colours.
// Which colour lies where on the button then tells how the picture was stretched.
TEST_F(RenderTest, ButtonShowsTheBackgroundOfItsStateWithCapsKept) {
    // 10 x 4 pixels at scale 2: 2-point red caps, blue in the middle.
    std::vector<std::uint8_t> px(10 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            auto* p = &px[static_cast<std::size_t>((y * 10 + x) * 4)];
            // Four pixels at each end are red and the two between them blue. Green is never
            // written and stays at the zero the vector was filled with, while alpha must be set or
            // the picture would be transparent.
            const bool cap = x < 4 || x >= 6;
            p[0] = cap ? 255 : 0;
            p[2] = cap ? 0 : 255;
            p[3] = 255;
        }
    auto normal = platform::ResizableImage::fromImage(std::make_shared<platform::Image>(10, 4, 2.0, px))
                      .resizableImageWithCapInsets({0, 2, 0, 2});
    auto button = std::make_shared<platform::Button>(Rect::make(10, 10, 100, 40));
    button->setBackgroundImageForState(normal, platform::ControlStateNormal);
    button->setTitleForState("Print", platform::ControlStateNormal);
    auto image = drawOnWhite(button, {120, 60});
    // The button spans x 10 to 110, so the caps should cover 10 to 12 and 108 to 110. Stretching
    // the picture as a whole would make each cap four tenths of the width, 40 points, and the
    // probe at x 14 would be red instead of blue.
    EXPECT_TRUE(near(pixelAt(*image, 11, 30), {255, 0, 0, 255}));  // the left cap keeps 2 points
    EXPECT_TRUE(near(pixelAt(*image, 14, 30), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 109, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 30, 15), {0, 0, 255, 255}));
    // The title is white ink in the middle.
    int whiteInk = 0;
    // The half-point steps visit each pixel once at scale 2. The area lies well inside the button,
    // so the white behind the button cannot be counted, and the tolerance of 40 lets in slightly
    // softened pixels of the letters.
    for (double x = 40; x < 80; x += 0.5)
        for (double y = 20; y < 40; y += 0.5)
            whiteInk += near(pixelAt(*image, x, y), {255, 255, 255, 255}, 40);
    EXPECT_GT(whiteInk, 20);
    // Pressed: the highlighted background replaces the normal one.
    button->setBackgroundImageForState(platform::ResizableImage::fromImage(std::make_shared<platform::Image>(
                                           1, 1, 1.0, std::vector<std::uint8_t>{0, 200, 0, 255})),
                                       platform::ControlStateHighlighted);
    // The state alone selects the background. The highlighted picture is a single green pixel
    // without caps, so it stretches over the whole button and even a point near the corner turns
    // green.
    button->setHighlighted(true);
    image = drawOnWhite(button, {120, 60});
    EXPECT_TRUE(near(pixelAt(*image, 14, 14), {0, 200, 0, 255}));
}

TEST_F(RenderTest, MissingPictureDrawsANamedPlaceholderAndSaysSo) {
    // The resources folder is a static setting shared by the whole process. It is set just while
    // the two views look up their pictures and cleared again before the checks.
    platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    // Built from a picture and no frame, the view takes the picture's size in points. The size of
    // 30 x 30 checked below corresponds to 60 x 60 pixels in a file of scale 2.
    auto present = std::make_shared<platform::ImageView>(platform::ResizableImage::named("icon_info_"));
    auto missing = std::make_shared<platform::ImageView>(Rect::make(40, 0, 60, 30));
    missing->setImageNamed("no_such_picture_");
    platform::MainBundle::setResourcesFolder(std::nullopt);
    EXPECT_EQ(present->frame().size, (Size{30, 30}));
    EXPECT_EQ(present->image().image()->scale(), 2.0);  // the 2x file on a 2x screen
    // The line break in the searched text matters: it shows that the description ends right after
    // the name, without the "(missing)" that follows the name of a picture that was not found.
    EXPECT_NE(present->describe().find("image=icon_info_\n"), std::string::npos);
    EXPECT_NE(missing->describe().find("image=no_such_picture_ (missing)"), std::string::npos);
    auto image = drawOnWhite(missing, {120, 40});
    EXPECT_GT(countInk(*image, missing->frame(), kWhite).inside, 200);
    EXPECT_EQ(countInk(*image, missing->frame(), kWhite).outside, 0);
}

TEST_F(RenderTest, ImageViewPlacesItsPictureByItsContentMode) {
    // A 10 x 10 point red square in an 80 x 40 view.
    auto square = platform::ResizableImage::fromImage(std::make_shared<platform::Image>(20, 20, 2.0, [] {
        // 400 opaque red pixels, 20 by 20, which make 10 x 10 points at scale 2.
        std::vector<std::uint8_t> px;
        for (int i = 0; i < 400; ++i) px.insert(px.end(), {255, 0, 0, 255});
        return px;
    }()));
    auto view = std::make_shared<platform::ImageView>(Rect::make(0, 0, 80, 40));
    view->setImage(square);
    struct Case {
        platform::ContentMode mode;
        bool left;    // red at (5, 20)
        bool centre;  // red at (40, 20)
        bool top;     // red at (40, 2)
    };
    // Fitting scales by the smaller of 80/10 and 40/10, so the square becomes 40 x 40 at x 20 to
    // 60, full height but short of x 5. Filling takes the larger, 8, and gives 80 x 80 from y -20
    // to 60. Centring does not scale: the square covers x 35 to 45 and y 15 to 25, so it misses
    // the probe at y 2.
    const std::vector<Case> cases = {
        {platform::ContentMode::ScaleToFill, true, true, true},
        {platform::ContentMode::ScaleAspectFit, false, true, true},  // 40 x 40 in the middle
        {platform::ContentMode::ScaleAspectFill, true, true, true},  // 80 x 80, past the bounds
        {platform::ContentMode::Center, false, true, false},         // 10 x 10 in the middle
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        auto image = drawOnWhite(view, {80, 40});
        const Rgba red{255, 0, 0, 255};
        EXPECT_EQ(near(pixelAt(*image, 5, 20), red), c.left) << static_cast<int>(c.mode);
        EXPECT_EQ(near(pixelAt(*image, 40, 20), red), c.centre) << static_cast<int>(c.mode);
        EXPECT_EQ(near(pixelAt(*image, 40, 2), red), c.top) << static_cast<int>(c.mode);
    }
}

// The same word serves as placeholder, hidden text and clear text, so the pictures can differ only
// in the way the field draws it.
TEST_F(RenderTest, TextFieldShowsPlaceholderDotsAndTheCaretOfTheFocusedField) {
    auto field = std::make_shared<platform::TextField>(Rect::make(10, 10, 200, 31));
    app().keyWindow()->addSubview(field);
    field->setPlaceholder("Password");
    // renderViewImage draws from the view's own origin, so the frame's offset of (10, 10) plays no
    // part and the probes run from 0 to 200 and 0 to 31.
    const auto placeholder = platform::renderViewImage(*field, {200, 31}, 2.0);
    field->setSecureTextEntry(true);
    field->setText("Password");
    const auto dots = platform::renderViewImage(*field, {200, 31}, 2.0);
    field->setSecureTextEntry(false);
    const auto clear = platform::renderViewImage(*field, {200, 31}, 2.0);
    EXPECT_NE(clear->rgba(), dots->rgba());
    EXPECT_NE(clear->rgba(), placeholder->rgba());  // the placeholder's lighter grey
    const auto blueInk = [](const platform::Image& im) {
        int n = 0;
        for (double x = 0; x < 200; x += 0.5)
            for (double y = 0; y < 31; y += 0.5) n += near(pixelAt(im, x, y), {0, 122, 255, 255}, 10);
        return n;
    };
    // Without focus nothing in the field has the caret's blue. This zero is what lets the count
    // after becomeFirstResponder be put down to the caret.
    EXPECT_EQ(blueInk(*clear), 0);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_GT(blueInk(*platform::renderViewImage(*field, {200, 31}, 2.0)), 10);
}

// The typed text in the field's own colour (a form's blue), black by
// default; the placeholder keeps its grey whatever the colour.
TEST_F(RenderTest, TextFieldDrawsItsTextInItsColour) {
    auto field = std::make_shared<platform::TextField>(Rect::make(10, 10, 200, 31));
    app().keyWindow()->addSubview(field);
    field->setFontSize(20);
    field->setText("MMMMMM");
    // Each call draws the field anew, so it reads the state at that moment. With a tolerance of 12
    // the soft edges of the letters hardly count, which is why the text is large and made of broad
    // letters.
    const auto inkOf = [&](const Rgba& colour) {
        const auto image = platform::renderViewImage(*field, {200, 31}, 2.0);
        int n = 0;
        for (double x = 0; x < 200; x += 0.5)
            for (double y = 0; y < 31; y += 0.5) n += near(pixelAt(*image, x, y), colour, 12);
        return n;
    };
    const Rgba black{0, 0, 0, 255};
    const Rgba blue{66, 95, 143, 255};
    EXPECT_GT(inkOf(black), 20);
    EXPECT_EQ(inkOf(blue), 0);
    field->setTextColor(platform::Color{66, 95, 143, 255});
    EXPECT_GT(inkOf(blue), 20);
    EXPECT_EQ(inkOf(black), 0);
    // The placeholder shows only while the text is empty. It repeats the same letters, so a
    // placeholder drawn in the text's colour would give as much blue as the text did.
    field->setText("");
    field->setPlaceholder("MMMMMM");
    EXPECT_EQ(inkOf(blue), 0);
}

// A text longer than its field: while typing the field shows its end (the
// caret's side), otherwise its start. Heavy letters first and light dots
// last tell the two apart by the ink at the field's left.
TEST_F(RenderTest, AFocusedFieldShowsTheEndOfALongText) {
    auto field = std::make_shared<platform::TextField>(Rect::make(10, 10, 200, 31));
    app().keyWindow()->addSubview(field);
    field->setText(std::string(30, 'M') + std::string(80, '.'));
    // Counts ink in the field's first points, from x 8 to 58. The band starts below the top edge
    // and stops above the bottom one, so the field's outline there stays out of the count.
    const auto leftInk = [&] {
        const auto image = platform::renderViewImage(*field, {200, 31}, 2.0);
        return countInk(*image, Rect::make(8, 4, 50, 23), kWhite).inside;
    };
    const int start = leftInk();
    ASSERT_TRUE(field->becomeFirstResponder());
    const int end = leftInk();
    // Unfocused, the band holds letters M; focused, the text has moved left and the band holds
    // dots. A factor of four separates the two without depending on exact glyph shapes.
    EXPECT_GT(start, 4 * end) << "start " << start << ", end " << end;
    EXPECT_GT(end, 0) << "the dots at the end are drawn";
}

TEST_F(RenderTest, SwitchIsGreenOnlyWhenOn) {
    auto sw = std::make_shared<platform::Switch>(Rect::make(0, 0, 51, 31));
    // The point is near the left end at half the height, where the track shows its colour once the
    // switch is on. The lambda draws again on each call, so the second reading sees the new state.
    const auto green = [&] { return pixelAt(*platform::renderViewImage(*sw, {51, 31}, 2.0), 10, 15.5); };
    EXPECT_FALSE(near(green(), {76, 217, 100, 255}, 10));
    sw->setOn(true);
    EXPECT_TRUE(near(green(), {76, 217, 100, 255}, 10));
}

TEST_F(RenderTest, ASegmentDisabledOnItsOwnIsDimmedAndItsNeighboursAreNot) {
    auto control = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"Letter", "A4"});
    control->setFrame(Rect::make(0, 0, 200, 30));
    // The second segment is both the chosen one and the one disabled later, because only a chosen
    // segment has the blue fill whose fading can be measured.
    control->setSelectedSegmentIndex(1);
    const auto enabled = platform::renderViewImage(*control, {200, 30}, 2.0);
    control->setEnabledForSegmentAtIndex(false, 1);
    const auto dimmed = platform::renderViewImage(*control, {200, 30}, 2.0);
    // The chosen segment's fill, away from its title and corners.
    EXPECT_TRUE(near(pixelAt(*enabled, 150, 4), {0, 122, 255, 255}, 10)) << "full tint";
    // The tint (0, 122, 255) at an opacity of 0.35 over white gives 255 x 0.65 = 166 for red and
    // 122 x 0.35 + 255 x 0.65 = 208 for green, while blue stays at 255.
    EXPECT_TRUE(near(pixelAt(*dimmed, 150, 4), {166, 208, 255, 255}, 12)) << "the tint faded over white";
    // The first segment is drawn exactly as before.
    for (double x = 1; x < 99; x += 3) {
        for (double y = 1; y < 29; y += 3) {
            // The grid has 33 by 10 points, all left of the border between the segments at x 100.
            // ASSERT stops at the first difference, so one fault does not print hundreds of lines.
            ASSERT_EQ(pixelAt(*enabled, x, y), pixelAt(*dimmed, x, y)) << x << "," << y;
        }
    }
}

TEST_F(RenderTest, WindowSnapshotIsTheScreenAtTheDeviceScale) {
    auto window = app().keyWindow();
    window->setBackgroundColor(Color::fromRgb(10, 20, 30));
    window->addSubview(colouredView(Rect::make(0, 240, 320, 240), kPureRed));
    auto shot = window->snapshot();
    // 320 x 480 points at the fixture's scale of 2 make 640 x 960 pixels. The red view covers the
    // lower half, so the probes at y 100 and y 300 also tell that the picture is not upside down.
    EXPECT_EQ(shot->pixelWidth(), 640);
    EXPECT_EQ(shot->pixelHeight(), 960);
    EXPECT_EQ(shot->scale(), 2.0);
    EXPECT_TRUE(near(pixelAt(*shot, 100, 100), {10, 20, 30, 255}));
    EXPECT_TRUE(near(pixelAt(*shot, 100, 300), {255, 0, 0, 255}));
    platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("tablet"));
    // The scale given here overrides the device's own. At 1 a pixel is a point, so the picture's
    // width must equal the width of the screen's bounds.
    auto tablet = platform::renderScreenImage(app(), 1.0);
    EXPECT_EQ(tablet->pixelWidth(), static_cast<int>(app().screenBounds().width()));
}

TEST_F(RenderTest, BlurOfASnapshotSoftensItsEdges) {
    auto window = app().keyWindow();
    window->setBackgroundColor(Color::fromRgb(255, 255, 255));
    window->addSubview(colouredView(Rect::make(0, 0, 160, 480), Color::fromRgb(0, 0, 0)));
    // At scale 1 points and pixels agree. The black view ends at x 160, and the two assertions
    // after this make sure the edge is sharp before the blur, so that any grey found later comes
    // from the blur.
    auto shot = platform::snapshotView(*window, {320, 480}, 1.0);
    ASSERT_TRUE(near(pixelAt(*shot, 159, 200), {0, 0, 0, 255}));
    ASSERT_TRUE(near(pixelAt(*shot, 161, 200), {255, 255, 255, 255}));
    auto blurred = platform::ImageEffects::applyBlur(*shot, 10, std::nullopt, 1.0);
    const Rgba left = pixelAt(*blurred, 159, 200);
    const Rgba right = pixelAt(*blurred, 161, 200);
    // Right at the edge an even blur mixes black and white to about 127. The limits of 60 and 195
    // lie some 67 to either side of that, room enough for a probe slightly off the edge. The last
    // two probes are 140 points away from it, far beyond a radius of 10.
    EXPECT_GT(left[0], 60);                                         // the black edge took some white
    EXPECT_LT(right[0], 195);                                       // and the white some black
    EXPECT_TRUE(near(pixelAt(*blurred, 20, 200), {0, 0, 0, 255}));  // far from the edge, unchanged
    EXPECT_TRUE(near(pixelAt(*blurred, 300, 200), {255, 255, 255, 255}));
}

// Deriving from the delegate lets the test's body write AlertViewDelegate without its namespace.
// The alert gets an empty weak pointer, so the fixture itself is never called as a delegate.
class ScreenWithAlertTest : public RenderTest, public platform::AlertViewDelegate {};

TEST_F(ScreenWithAlertTest, AlertShowsCentredOverADimmedScreen) {
    app().keyWindow()->setBackgroundColor(Color::fromRgb(255, 255, 255));
    const auto before = platform::renderScreenImage(app());
    EXPECT_TRUE(near(pixelAt(*before, 10, 240), {255, 255, 255, 255}));
    auto alert =
        std::make_shared<platform::AlertView>("Warning", "Leave the job?", std::weak_ptr<AlertViewDelegate>(),
                                              std::string("Yes"), std::vector<std::string>{"No"});
    alert->show();
    const auto screen = platform::renderScreenImage(app());
    EXPECT_TRUE(near(pixelAt(*screen, 10, 240), {153, 153, 153, 255}));  // white under black at 0.4
    // The box's size comes from the renderer's own calculation and is then centred on the 320 x
    // 480 screen, so the probes below follow the box when its text or layout changes.
    const Size box = platform::render::alertBoxSize(*alert);
    const Rect boxRect{{(320 - box.width) / 2, (480 - box.height) / 2}, box};
    // The box's own colour, read just under its top edge, serves as the background for the ink
    // counts. Measured against white, a slightly tinted box could count as ink all over.
    const Rgba boxBack = pixelAt(*screen, 160, boxRect.minY() + 4);
    EXPECT_GT(boxBack[0], 240);                                  // the box is light, not dimmed
    EXPECT_GT(countInk(*screen, boxRect, boxBack).inside, 100);  // title, message, buttons
    // Both buttons' titles: ink in each half of the button row.
    const double row = boxRect.maxY() - 22;
    // The row of titles lies 22 points above the box's bottom. Each band is 20 points high and
    // keeps 10 points away from the box's side and from the middle, so a line between the buttons
    // is not taken for a title.
    EXPECT_GT(
        countInk(*screen, Rect::make(boxRect.minX() + 10, row - 10, box.width / 2 - 20, 20), boxBack).inside,
        0);
    EXPECT_GT(
        countInk(*screen, Rect::make(boxRect.midX() + 10, row - 10, box.width / 2 - 20, 20), boxBack).inside,
        0);
    // Dismissed without animation, the alert and its dimming must be gone from the very next
    // picture.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(near(pixelAt(*platform::renderScreenImage(app()), 10, 240), {255, 255, 255, 255}));
}

TEST_F(RenderTest, NavigationBarSitsUnderTheStatusBarWithItsTitle) {
    auto screen = std::make_shared<platform::ViewController>();
    screen->setTitle("Printers");
    screen->view()->setBackgroundColor(Color::fromRgb(255, 255, 255));
    app().keyWindow()->setRootViewController(platform::NavigationController::withRootViewController(screen));
    auto image = platform::renderScreenImage(app());
    const Rgba bar{247, 247, 247, 255};
    EXPECT_TRUE(near(pixelAt(*image, 5, 40), bar));
    EXPECT_TRUE(near(pixelAt(*image, 5, 100), {255, 255, 255, 255}));
    // The status bar takes the top 20 points and the navigation bar the 44 below it, y 20 to 64.
    // Ink is counted against the bar's grey, since against white the bare bar would come close to
    // the limit.
    EXPECT_GT(countInk(*image, Rect::make(100, 20, 120, 44), bar).inside, 50);  // the title
    EXPECT_GT(countInk(*image, Rect::make(0, 0, 320, 20), bar).inside, 50);     // the status bar's texts
}

TEST_F(RenderTest, PopoverFloatsBelowWhatItPointsAtAndItsBarTakesNoStatusBar) {
    // The profile is set twice because the process-wide device state and the application each hold
    // their own. The fixture's SetUp put a phone in the first and phone bounds in the second.
    platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("tablet"));
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    app().keyWindow()->setBackgroundColor(Color::fromRgb(255, 255, 255));
    auto content = std::make_shared<platform::ViewController>();
    content->setTitle("Settings");
    content->view()->setBackgroundColor(kPureRed);
    auto nav = platform::NavigationController::withRootViewController(content);
    auto popover = std::make_shared<platform::PopoverController>(nav);
    popover->setPopoverContentSize({200, 300});
    ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(100, 100, 50, 50), app().keyWindow(),
                                                platform::PopoverArrowDirectionUp, false));
    // The rectangle's centre is x 125, so a bubble 200 points wide runs from 25 to 225. The
    // rectangle ends at y 150, and 13 points more put the bubble's top at 163, two points above
    // the first probe.
    auto image = platform::renderScreenImage(app(), 1.0);
    // Centred under the rectangle (x 25..225), its top 13 points below it.
    const Rgba bar{247, 247, 247, 255};
    EXPECT_TRUE(near(pixelAt(*image, 125, 165), bar));                   // its bar starts at its top
    EXPECT_TRUE(near(pixelAt(*image, 125, 300), {255, 0, 0, 255}));      // its content
    EXPECT_TRUE(near(pixelAt(*image, 300, 300), {255, 255, 255, 255}));  // beside it, the window
    popover->dismissPopoverAnimated(false);
    EXPECT_TRUE(near(pixelAt(*platform::renderScreenImage(app(), 1.0), 125, 300), {255, 255, 255, 255}));
}

TEST_F(RenderTest, SplitViewShowsTheBarsOfBothPanes) {
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    auto master = std::make_shared<platform::ViewController>();
    master->setTitle("Sources");
    auto detail = std::make_shared<platform::ViewController>();
    detail->setTitle("Preview");
    // The raw pointers are borrowed for this loop alone; the shared pointers above keep the
    // controllers alive.
    for (auto* vc : {master.get(), detail.get()})
        vc->view()->setBackgroundColor(Color::fromRgb(255, 255, 255));
    auto split = std::make_shared<platform::SplitViewController>();
    split->setShowsMasterInPortrait(true);
    split->setMasterViewController(platform::NavigationController::withRootViewController(master));
    split->setDetailViewController(platform::NavigationController::withRootViewController(detail));
    app().keyWindow()->setRootViewController(split);
    auto image = platform::renderScreenImage(app(), 1.0);
    const Rgba bar{247, 247, 247, 255};
    // Each pane's title on its own bar.
    EXPECT_GT(countInk(*image, Rect::make(60, 20, 200, 44), bar).inside, 50);
    EXPECT_GT(countInk(*image, Rect::make(450, 20, 300, 44), bar).inside, 50);
}

TEST_F(RenderTest, PngFileHoldsThePictureAtTheDeviceScale) {
    TempDir dir;
    auto v = colouredView(Rect::make(30, 30, 10, 5), kPureRed);
    // The view's frame starts at (30, 30), yet the picture is just its own 10 x 5 points, 20 x 10
    // pixels at scale 2.
    auto image = platform::renderViewImage(*v, {10, 5}, 2.0);
    const auto file = dir.path() / "view.png";
    // The writers return an optional error, so an empty result means success. That is why success
    // is checked with ASSERT_FALSE here and the failing write at the end with EXPECT_TRUE.
    ASSERT_FALSE(platform::writeViewPng(*v, file).has_value());
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them C++ reads the line
    // as the declaration of a function named bytes.
    platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto back = platform::Image::imageWithData(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 20);
    EXPECT_EQ(back->rgba(), image->rgba());
    // A folder that is not there is an error, not a crash.
    EXPECT_TRUE(platform::writeScreenPng(app(), dir.path() / "none" / "screen.png").has_value());
}

// The screen's PNG is written from the drawing surface as it lies: it holds
// the screen's pixels exactly, each channel in its place (a colour of three
// different channels, over and under a half-transparent one, shows a swap),
// on a screen whose rows are not as wide as a power of two. Shot after shot,
// on screens of other sizes in between (the surface and the encoder's
// buffer are kept from one shot to the next), each holds its own screen and
// nothing of the one before.
TEST_F(RenderTest, ScreenPngHoldsTheScreensPixels) {
    TempDir dir;
    auto window = app().keyWindow();
    window->setBackgroundColor(Color::fromRgb(10, 20, 30));
    window->addSubview(colouredView(Rect::make(0, 100, 150, 100), Color::fromRgb(200, 120, 40)));
    // An alpha of 128 is just over one half. The view lies partly over the orange one and partly
    // over the window, and it is kept in a variable because each shot moves it.
    auto moving = colouredView(Rect::make(50, 150, 150, 100), Color{30, 90, 250, 128});
    window->addSubview(moving);
    int shot = 0;
    // The order covers a growing screen, the same size twice and a shrinking one, so rows or
    // pixels left over from a larger shot would show in a smaller one.
    for (const char* device : {"phone480", "tablet", "tablet", "phone480", "phone568", "tablet"}) {
        // The shot's number is raised inside this trace message, and the view's place and the
        // file's name below depend on it. The view's top is at y 170 in the first shot and 270 in
        // the sixth, so even the two tablet shots in a row differ.
        SCOPED_TRACE(std::string(device) + ", shot " + std::to_string(++shot));
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device));
        moving->setFrame(Rect::make(50, 150 + 20 * shot, 150, 100));
        const auto file = dir.path() / (std::to_string(shot) + ".png");
        ASSERT_FALSE(platform::writeScreenPng(app(), file).has_value());
        std::ifstream in(file, std::ios::binary);
        platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto back = platform::Image::imageWithData(bytes);
        ASSERT_TRUE(back);
        auto screen = platform::renderScreenImage(app());
        const double scale = screen->scale();
        EXPECT_EQ(back->pixelWidth(), std::lround(app().screenBounds().width() * scale));
        EXPECT_EQ(back->pixelHeight(), screen->pixelHeight());
        EXPECT_TRUE(back->rgba() == screen->rgba());
        // The decoded file is read in pixels, so the points are multiplied by the screen's scale
        // first. This point is left of the moving view and shows the orange unmixed.
        EXPECT_TRUE(near(pixelAt(*back, 10 * scale, 120 * scale), {200, 120, 40, 255}));
        // At x 180 the moving view, which ends at 200, lies past the orange one, which ends at
        // 150, so it mixes with the window. Half of (30, 90, 250) and half of (10, 20, 30) give
        // (20, 55, 140). The y grows with the shot to stay inside the view.
        EXPECT_TRUE(near(pixelAt(*back, 180 * scale, (220 + 20 * shot) * scale), {20, 55, 140, 255}));
    }
}

// Six rows with a new cell for each request. Only row 1 has a chevron, so the row drawn as
// selected and the row with the accessory are different ones.
class ListSource : public platform::TableViewDataSource {
public:
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t) override { return 6; }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel().setText("Row " + std::to_string(ip.row));
        if (ip.row == 1) cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

TEST_F(RenderTest, TableShowsTheRowsWithinItsBoundsWithSelectionAndSeparators) {
    auto source = std::make_shared<ListSource>();
    // Rows are 44 points high, so the table's 100 points hold rows 0 and 1 whole and the first 12
    // points of row 2.
    auto table =
        std::make_shared<platform::TableView>(Rect::make(0, 0, 320, 100), platform::TableViewStyle::Plain);
    table->setDataSource(source);
    table->reloadData();
    table->selectRowAtIndexPath({0, 0});
    // The dark green behind the table differs from the white and grey of its rows, so a row drawn
    // past the table's bottom would be noticed.
    auto back = colouredView(Rect::make(0, 0, 320, 300), Color::fromRgb(0, 100, 0));
    back->addSubview(table);
    table->layoutIfNeeded();
    auto image = platform::renderViewImage(*back, {320, 300}, 2.0);
    EXPECT_TRUE(near(pixelAt(*image, 300, 20), {217, 217, 217, 255}));      // the selected row
    EXPECT_TRUE(near(pixelAt(*image, 250, 60), {255, 255, 255, 255}));      // the next row, white
    EXPECT_FALSE(near(pixelAt(*image, 100, 87.75), {255, 255, 255, 255}));  // the separator below it
    // At scale 2, y 87.75 falls in the last pixel row of row 1, which ends at 88. The separator is
    // there at x 100 but not yet at x 5.
    EXPECT_TRUE(near(pixelAt(*image, 5, 87.75), {255, 255, 255, 255}));     // inset from the left
    EXPECT_GT(countInk(*image, Rect::make(280, 44, 40, 44), {255, 255, 255, 255}).inside, 10);  // the chevron
    // Rows 3 to 6 lie below the table's bottom: not drawn.
    EXPECT_TRUE(near(pixelAt(*image, 160, 150), {0, 100, 0, 255}));
}

TEST_F(RenderTest, AScrolledTableDrawsTheRowsAtItsOffsetWithTheDeleteButtonAndControls) {
    auto source = std::make_shared<TableTestSource>();
    source->sections = {TableTestSource::numbered(1000)};
    // Every row may be edited, which both the swipe to Delete and the controls of edit mode are
    // tested with.
    source->editable = [](const platform::IndexPath&) { return true; };
    auto table =
        std::make_shared<platform::TableView>(Rect::make(0, 0, 320, 200), platform::TableViewStyle::Plain);
    table->setDataSource(source);
    auto back = colouredView(Rect::make(0, 0, 320, 300), Color::fromRgb(0, 100, 0));
    back->addSubview(table);
    table->reloadData();
    table->selectRowAtIndexPath({0, 500});
    // With row 500 at the top, it covers y 0 to 44 of the picture and row 501 covers 44 to 88. The
    // probes use these places, not the rows' places in the whole list.
    table->scrollToRowAtIndexPath({0, 500}, platform::TableViewScrollPosition::Top);
    ASSERT_TRUE(table->userSwipeRowAtIndexPath({0, 501}, platform::SwipeDirection::Left));
    back->layoutIfNeeded();
    auto image = platform::renderViewImage(*back, {320, 300}, 2.0);
    const Rgba red{255, 59, 48, 255};
    EXPECT_TRUE(near(pixelAt(*image, 300, 20), {217, 217, 217, 255}));  // row 500, selected, at the top
    EXPECT_TRUE(near(pixelAt(*image, 316, 50), red));                   // row 501's Delete button
    EXPECT_TRUE(near(pixelAt(*image, 200, 66), kWhite));                // the rest of that row
    EXPECT_TRUE(near(pixelAt(*image, 160, 250), {0, 100, 0, 255}));     // nothing below the table

    // Edit mode: each row's control, a red disc with a white bar, at its left.
    table->setEditing(true);
    back->layoutIfNeeded();
    image = platform::renderViewImage(*back, {320, 300}, 2.0);
    // The control's centre is 22 points down the row, at y 66. Seven points higher the probe meets
    // the red disc, and at the centre the white bar.
    EXPECT_TRUE(near(pixelAt(*image, 19, 44 + 15), red));
    EXPECT_TRUE(near(pixelAt(*image, 19, 44 + 22), kWhite));
    EXPECT_TRUE(near(pixelAt(*image, 300, 66), kWhite));  // the Delete button went
}

}  // namespace
}  // namespace lumora::test
