#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {

// The type names other applications put on the pasteboard.
inline constexpr const char* kPasteboardTypeWebArchive = "Apple Web Archive pasteboard type";
inline constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";
inline constexpr const char* kUTTypeText = "public.text";
inline constexpr const char* kUTTypeGIF = "com.compuserve.gif";
inline constexpr const char* kUTTypeJPEG = "public.jpeg";
inline constexpr const char* kUTTypePNG = "public.png";
inline constexpr const char* kUTTypeJPEG2000 = "public.jpeg-2000";
inline constexpr const char* kUTTypeImage = "public.image";
inline constexpr const char* kUTTypePDF = "com.adobe.pdf";

// The device's general pasteboard: what the user copied in another
// application, as an ordered list of (type, bytes). Here the runner and the
// tests fill it. Any thread.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // The types in the order they were put on, one entry per item.
    std::vector<std::string> pasteboardTypes() const;
    // The bytes of the first item of that type; nothing when there is none.
    std::optional<Data> dataForPasteboardType(const std::string& type) const;

    void addItem(std::string type, Data bytes);
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Data>> items_;
};

// The main resource of a copied web page: a web archive is a property list
// (binary or XML) whose "WebMainResource" dictionary holds the page's bytes,
// MIME type and text encoding.
struct WebResource {
    Data data;
    std::string mimeType;
    std::string textEncodingName;
};

struct WebArchiveReading {
    // False when the bytes are no property list, not a dictionary, or past
    // kMaxWebArchiveBytes: a reader stops there.
    bool isDictionary = false;
    // Nothing when the dictionary has no main resource.
    std::optional<WebResource> mainResource;
};

// Archives come from other applications: larger ones are not parsed at all.
inline constexpr std::size_t kMaxWebArchiveBytes = 32 * 1024 * 1024;

WebArchiveReading readWebArchive(const Data& bytes);

}  // namespace platform
