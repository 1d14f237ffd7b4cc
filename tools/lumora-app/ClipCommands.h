#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "tools/lumora-app/CommandTable.h"

namespace lumora::app {

// The pasteboard of the device, filled by the person driving the runner.
Command clipCommand();

// The pasteboard type of a kind the runner names (text, png, jpeg, gif,
// jpeg2000, image, pdf, webarchive); nothing for another word.
std::optional<std::string> pasteboardTypeOfKind(const std::string& kind);
// Puts the bytes on the pasteboard as that kind, after what is there; an
// error text when the kind is unknown or the bytes are past the cap.
std::optional<std::string> addToPasteboard(const std::string& kind, platform::Data bytes);

}  // namespace lumora::app
