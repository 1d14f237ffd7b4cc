// Mail nested deeper than the readers go: a chain of multipart/mixed parts,
// each inside the one before, for the tests of both roads and of the
// screens.
#pragma once

#include <string>

namespace lumora::test {

// The deepest chain whose structure the IMAP reader still lists parts of;
// one level more is past its cap.
constexpr int kListedNestingLevels = 30;

// A message of `levels` multipart/mixed parts, each inside the one before,
// the innermost holding the plain text "At the bottom."; `outer` (a whole
// part, headers included) comes first in the outermost when it is not
// empty.
inline std::string nestedMessage(const std::string& subject, int levels, const std::string& outer) {
    std::string text = "From: Deep Sender <deep@example.org>\r\nTo: ann@example.org\r\nSubject: " + subject +
                       "\r\nDate: Tue, 8 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"d0\"\r\n\r\n";
    if (!outer.empty()) text += "--d0\r\n" + outer + "\r\n";
    for (int level = 1; level < levels; ++level)
        text += "--d" + std::to_string(level - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"d" +
                std::to_string(level) + "\"\r\n\r\n";
    text += "--d" + std::to_string(levels - 1) +
            "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAt the bottom.\r\n";
    for (int level = levels - 1; level >= 0; --level) text += "--d" + std::to_string(level) + "--\r\n";
    return text;
}

}  // namespace lumora::test
