#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Services/Tasks/Jobs/PrintableContentBase.h"

namespace lumora {

class LMDirectory;

// The printable item every content source makes: a file stored alone in a
// job folder, wrapped with what the destination screens show of it. The
// service layer reads only the base fields.
//
// Threads: the class operations use only the file system and may run on any
// thread; an item is made on one thread and then handed on, never changed by
// two threads at once. isContentSupportedForDirectory reads stored objects,
// so it runs on the thread of the directory's data context.
class PrintableContent : public PrintableContentBase {
public:
    // A new item; `type` from the name as passed in, the stored name in
    // Unicode normalization form KC. Never fails.
    static std::shared_ptr<PrintableContent> contentWithDataFileNameUrlShouldRender(
        std::optional<platform::Data> data, const std::string& fileName, std::filesystem::path url,
        bool shouldRender);
    // The same with the given type.
    static std::shared_ptr<PrintableContent> contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
        std::optional<platform::Data> data, PrintableContentType type, const std::string& fileName,
        std::filesystem::path url, bool shouldRender);

    // The content kind of a file name: the first of an ordered list of
    // extension texts found anywhere in the name, without regard to case
    // (".xls" before ".doc" before ".txt", ...); Unknown for nothing or
    // when none is found.
    static PrintableContentType typeForFilename(const std::optional<std::string>& fileName);

    // Makes a new job folder Print/<new UUID> in Library and answers its
    // path. The folder is made without intermediate folders (the shell makes
    // Print at launch) and with mode 0700; a failed creation is not reported,
    // the path is answered all the same. Two calls never share a folder.
    static std::filesystem::path getPathForJob();
    // The same, for a writer that must know: nothing when the folder could
    // not be made. The folder answered is this call's own.
    static std::optional<std::filesystem::path> makePathForJob();
    // The job folder of that UUID, made when missing (an existing one is
    // left as it is). Nothing when `guid` is not a UUID text: no other text
    // may name a folder.
    static std::optional<std::filesystem::path> getPathForJobWithGuid(std::string_view guid);

    // The MIME type of `type`; nothing for the e-mail body and other kinds.
    std::optional<std::string> getMimeType() const;

    // Where the support check takes the file's size from: a fresh read of
    // the stored file (written to fileSize once the type checks have
    // passed), or fileSize as the last measureFileSize left it, for a
    // caller that checks one item against many directories and reads the
    // size once.
    enum class SizeReading { Measure, AsMeasured };

    // Whether the directory accepts the item: not excluded, among the
    // accepted types (exactly "*" accepts all; no list accepts nothing), and
    // not larger than a non-zero jobMaximumFileSize in MB of 1,048,576
    // bytes. Writes isSupported only when the answer is no; callers use the
    // returned value.
    bool isContentSupportedForDirectory(const LMDirectory& directory,
                                        SizeReading size = SizeReading::Measure);

    // The pieces of a directory's comma-separated list of file types, each
    // trimmed of punctuation at both ends and then of white space; a list
    // has one piece more than it has commas.
    static std::vector<std::string> fileTypeListPieces(const std::string& list);
    // The text after the last "." of the name's last path element; empty
    // when there is none.
    static std::string fileNameExtension(const std::string& fileName);

    // Reads the stored file's size into fileSize (0 for no file).
    void measureFileSize();
    // How many times any item read its file's size in this process (any
    // thread), so that a caller's promise to read once can be checked.
    static std::uint64_t fileSizeReads();

    // A downloaded thumbnail file of the item (Box, Dropbox).
    const std::optional<std::string>& thumbnailPath() const { return thumbnailPath_; }
    void setThumbnailPath(std::optional<std::string> value) { thumbnailPath_ = std::move(value); }
    // The thumbnail picture (photo conversion). Images are immutable, so the
    // item may carry one made on the conversion's queue to the main thread.
    const std::shared_ptr<const platform::Image>& thumbnailImage() const { return thumbnailImage_; }
    void setThumbnailImage(std::shared_ptr<const platform::Image> value) {
        thumbnailImage_ = std::move(value);
    }
    // Size of the stored file in bytes; 0 until measured. A double: a
    // 32-bit float loses whole bytes above 16 MiB, and a quota test near
    // its edge would flip.
    double fileSize() const { return fileSize_; }
    void setFileSize(double value) { fileSize_ = value; }
    // Outcome of the last failed support check; Supported at creation.
    ContentSupportState isSupported() const { return isSupported_; }
    void setIsSupported(ContentSupportState value) { isSupported_ = value; }

private:
    std::optional<std::string> thumbnailPath_;
    std::shared_ptr<const platform::Image> thumbnailImage_;
    double fileSize_ = 0;
    ContentSupportState isSupported_ = ContentSupportState::Supported;
};

}  // namespace lumora
