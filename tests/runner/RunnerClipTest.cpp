// The runner's `clip` command: each line puts its kind on the pasteboard
// after what is there, or is refused leaving the pasteboard as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Platform/UI/Pasteboard.h"
#include "tests/support/TempDir.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {
namespace {

// Runs `clip` through the session's command table and reads the result back from the general
// pasteboard, both its types and its bytes. No answer means that the line was accepted; otherwise
// the answer is the refusal. The pasteboard is a shared object, so it is emptied before the first
// line, and the two items added first are what the refused lines must leave alone.
TEST(RunnerClipTest, LinesAppendTheirKindInOrderOrAreRefused) {
    test::TempDir dir;
    const auto picture = (dir.path() / "a picture.png").string();
    std::ofstream(picture) << "PNGBYTES";
    auto& pasteboard = platform::Pasteboard::generalPasteboard();
    pasteboard.clear();
    AppSession session([](const std::string&) {});
    const auto run = [&](CommandWords words) { return session.commands().run(session, words); };
    const CommandAnswer usage =
        "clip clear | add text|png|jpeg|gif|jpeg2000|image|pdf|webarchive FILE|\"TEXT\"";

    EXPECT_EQ(run({"clip", "add", "text", "\"two words\""}), std::nullopt);
    // The path holds a space, so it is quoted as in a typed line; the quotes are dropped before
    // the file is opened, as they are from the text above.
    EXPECT_EQ(run({"clip", "add", "png", "\"" + picture + "\""}), std::nullopt);
    EXPECT_EQ(pasteboard.pasteboardTypes(),
              (std::vector<std::string>{platform::kUTTypeUTF8PlainText, platform::kUTTypePNG}));
    const auto text = pasteboard.dataForPasteboardType(platform::kUTTypeUTF8PlainText);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "two words");
    const auto png = pasteboard.dataForPasteboardType(platform::kUTTypePNG);
    ASSERT_TRUE(png);
    EXPECT_EQ(std::string(png->begin(), png->end()), "PNGBYTES");

    const std::vector<std::pair<CommandWords, CommandAnswer>> refused = {
        {{"clip", "add", "bmp", picture}, usage},
        {{"clip", "add", "png"}, usage},
        {{"clip", "paste"}, usage},
        {{"clip", "clear", "now"}, usage},
        {{"clip", "add", "pdf", (dir.path() / "missing.pdf").string()},
         "no such file: " + (dir.path() / "missing.pdf").string()},
        {{"clip", "add", "pdf", dir.path().string()}, "no such file: " + dir.path().string()},
    };
    // A wrong kind, a missing or surplus word and an unknown form get the usage; a directory is
    // answered like a missing file.
    for (const auto& [words, answer] : refused) {
        SCOPED_TRACE(words.back());
        EXPECT_EQ(run(words), answer);
        EXPECT_EQ(pasteboard.pasteboardTypes().size(), 2u);
    }
    EXPECT_EQ(run({"clip", "clear"}), std::nullopt);
    EXPECT_TRUE(pasteboard.pasteboardTypes().empty());
}

}  // namespace
}  // namespace lumora::app
