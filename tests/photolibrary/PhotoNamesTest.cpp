/*
 * Checks the functions that choose file names for photos, working on strings without touching a
 * disk. storedPhotoName cleans a source name, numberedPhotoName tells copies apart, and
 * savedPictureNumber reads back the number that savedPictureName writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Photos/PhotoNames.h"

using namespace platform::photos;

namespace {

TEST(PhotoNamesTest, AStoredNameKeepsOnlyPlainCharactersAndNoLeadingDots) {
    const std::string longStem(150, 'n');
    // In "../../x.jpg" the leading dots go and each slash becomes an underscore, giving
    // "_.._x.jpg". A name with nothing left becomes "photo". The stem is cut to keep the
    // extension: 95 + 5 = 100 bytes.
    const struct {
        std::string source;
        std::string stored;
    } cases[] = {
        {"Beach day-2_final.JPG", "Beach day-2_final.JPG"},
        {"../../x.jpg", "_.._x.jpg"},
        {"a\nb.png", "a_b.png"},
        {std::string("nul\0l.png", 9), "nul_l.png"},
        {"\xC3\xA9t\xC3\xA9.jpg", "_t_.jpg"},
        {"\xFF\xFE.png", "__.png"},
        {".profile.png", "profile.png"},
        {"...", "photo"},
        {"", "photo"},
        {longStem + ".jpeg", std::string(95, 'n') + ".jpeg"},
        {std::string(120, 'n'), std::string(100, 'n')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedPhotoName(c.source), c.stored) << c.source;
    }
}

TEST(PhotoNamesTest, NumberedNamesKeepTheExtensionAndTheLengthLimit) {
    EXPECT_EQ(numberedPhotoName("beach.jpg", 1), "beach.jpg");
    EXPECT_EQ(numberedPhotoName("beach.jpg", 2), "beach 2.jpg");
    EXPECT_EQ(numberedPhotoName("photo", 12), "photo 12");
    // The name is already full at 96 + 4 bytes, so " 345" costs the stem four: 92 + 4 + 4 = 100.
    const std::string longest = std::string(96, 'n') + ".jpg";
    const std::string numbered = numberedPhotoName(longest, 345);
    EXPECT_EQ(numbered, std::string(92, 'n') + " 345.jpg");
    EXPECT_EQ(numbered.size(), kMaxStoredNameBytes);
}

TEST(PhotoNamesTest, SavedPictureNamesAreNumberedWithFourDigitsAtLeast) {
    EXPECT_EQ(savedPictureName(7), "IMG_0007.JPG");
    EXPECT_EQ(savedPictureName(12345), "IMG_12345.JPG");
    // Zero means the name isn't a saved picture's. Ten nines don't fit a 32-bit int and also give
    // zero.
    const struct {
        const char* name;
        int number;
    } cases[] = {{"IMG_0007.JPG", 7}, {"IMG_12345.JPG", 12345}, {"IMG_007.JPG", 0},
                 {"IMG_0007.jpg", 0}, {"IMG_00x7.JPG", 0},      {"img_0007.JPG", 0},
                 {"IMG_.JPG", 0},     {"IMG_0007.JPG.tmp", 0},  {"IMG_9999999999.JPG", 0}};
    for (const auto& c : cases) EXPECT_EQ(savedPictureNumber(c.name), c.number) << c.name;
}

}  // namespace
