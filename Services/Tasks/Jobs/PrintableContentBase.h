#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// One file to print as the service layer sees it. The content sources make
// every instance (as the richer PrintableContent); the print request carries
// a list of them, and the print task and the job creation read them. A plain
// value: whoever holds the list owns it, and one thread changes it at a time
// (the print task renames duplicated files on its worker thread).
class PrintableContentBase {
public:
    PrintableContentBase() = default;
    virtual ~PrintableContentBase() = default;
    PrintableContentBase(const PrintableContentBase&) = default;
    PrintableContentBase& operator=(const PrintableContentBase&) = default;

    // The content in memory, when its source has it there; nothing otherwise.
    const std::optional<platform::Data>& data() const { return data_; }
    void setData(std::optional<platform::Data> value) { data_ = std::move(value); }

    // The content kind; any number may arrive, "Unknown" covers the rest.
    PrintableContentType type() const { return type_; }
    void setType(PrintableContentType value) { type_ = value; }

    // The name under which the file is sent and listed (stored in Unicode
    // normalization form KC by the makers).
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string value) { fileName_ = std::move(value); }

    // The file address of the stored copy, as a path: the file inside its
    // own job folder under "Print" in Library.
    const std::filesystem::path& url() const { return url_; }
    void setUrl(std::filesystem::path value) { url_ = std::move(value); }

    // The text encoding name of a mail part; carried, never read here.
    const std::optional<std::string>& charset() const { return charset_; }
    void setCharset(std::optional<std::string> value) { charset_ = std::move(value); }

    // The print service renders this file; the create-job body marks it.
    bool shouldRenderOnServer() const { return shouldRenderOnServer_; }
    void setShouldRenderOnServer(bool value) { shouldRenderOnServer_ = value; }

private:
    std::optional<platform::Data> data_;
    PrintableContentType type_ = PrintableContentType::Image;
    std::string fileName_;
    std::filesystem::path url_;
    std::optional<std::string> charset_;
    bool shouldRenderOnServer_ = false;
};

}  // namespace lumora
