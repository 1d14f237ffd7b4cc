// Names and subjects in any script the application meets draw as letters:
// a character no installed font has shows as a box, which pango counts.
#include <gtest/gtest.h>

#include "Platform/UI/TextMeasure.h"

namespace lumora::test {
namespace {

TEST(TextCoverageTest, ChineseJapaneseAndKoreanDrawAsLettersAndAMissingCharacterAsABox) {
    struct Case {
        const char* name;
        const char* text;
        int boxes;
    };
    const Case cases[] = {
        {"Chinese", "打印机的文件 会议纪要.pdf", 0},
        {"Japanese", "写真をプリントする ｶﾀｶﾅ", 0},
        {"Korean", "사진 인쇄 견적서.pdf", 0},
        {"Latin beside Korean", "Re: 회의 Grüße", 0},
        // A noncharacter: no font has it, so the count can tell.
        {"no font's", "A\xF4\x8F\xBF\xBF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::TextMeasure::unknownGlyphCount(c.text), c.boxes);
        EXPECT_EQ(platform::TextMeasure::unknownGlyphCount(c.text, 12), c.boxes);
    }
}

}  // namespace
}  // namespace lumora::test
