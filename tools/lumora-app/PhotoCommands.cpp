#include "tools/lumora-app/PhotoCommands.h"

#include "Platform/Photos/AssetsLibrary.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

Command photoCommand() {
    return {
        .name = "photo",
        .usage = "photo add FILE [ALBUM]",
        .description = "copy a picture file into an album of the photo library (the camera roll without one)",
        .minArguments = 2,
        .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
            if (w[1] != "add") return "photo add FILE [ALBUM]";
            const std::string album = w.size() > 3 ? joinUnquoted(w, 3) : std::string();
            // A link is refused as a folder is, as `file add` refuses it:
            // a script copies the files it names, not what they point at.
            auto [url, refusal] = platform::AssetsLibrary::addPhotoFile(unquote(w[2]), album, false);
            if (!url) return "photo not added: " + refusal;
            return std::nullopt;
        }};
}

}  // namespace lumora::app
