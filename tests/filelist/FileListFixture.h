// The file list opened from the details screen of a stored printer (over
// the shell, the process's facade and the simulated cloud service), as a
// person opens it: the details' file row, then the list pushed on top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Destinations/Files/ViewFilesListViewController.h"
#include "Destinations/Files/ViewFilesPreviewViewController.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"

namespace lumora::test {

constexpr std::size_t kListMiB = 1024 * 1024;

class FileListTest : public ServiceDetailsTest {
protected:
    void TearDown() override {
        list_.reset();
        ServiceDetailsTest::TearDown();
    }

    // A directory with the limits and a printer of it.
    std::shared_ptr<Service> printerWith(const StoredDirectory& wanted, double maxFileSizeMB = 0) {
        auto directory = storeDirectory(wanted);
        if (maxFileSizeMB > 0) {
            directory->Capabilities()->setJobMaximumFileSize(maxFileSizeMB);
            EXPECT_TRUE(mainContext()->save());
        }
        return storeService(directory);
    }

    // The details of the printer with the items, then its file list.
    void openList(const std::shared_ptr<Service>& service,
                  std::vector<std::shared_ptr<PrintableContent>> items,
                  const std::string& profile = "phone568") {
        openService(service, std::move(items), profile);
        ASSERT_TRUE(details_);
        details_->whatYouWillPrint();
        step(0.5);
        list_ = std::dynamic_pointer_cast<ViewFilesListViewController>(top());
        ASSERT_TRUE(list_) << topClass();
    }

    std::shared_ptr<platform::TableView> table() const { return list_->viewFilesTableView(); }
    std::shared_ptr<FileCell> row(std::size_t section, std::size_t index) const {
        return std::dynamic_pointer_cast<FileCell>(table()->cellForRowAtIndexPath({section, index}));
    }
    // A tap on the row, as a finger gives it.
    void toggle(std::size_t section, std::size_t index) {
        ASSERT_EQ(platform::ScreenInput::selectRow({section, index}), platform::InputResult::Done);
        step(0.1);
    }
    std::string headText() const {
        return list_->totalSelectedLabel() ? list_->totalSelectedLabel()->text() : std::string("(no head)");
    }
    // The count text as the list words it.
    static std::string counted(int checked, const std::string& count, double bytes) {
        return platform::localizedFormat(checked == 1 ? "notification62" : "notification61", count,
                                         NumberHelper::stringFromFileSize(static_cast<float>(bytes)));
    }

    // A picture file of one colour, w x h pixels, as PNG.
    std::filesystem::path pictureFile(const std::string& name, int w, int h, std::uint8_t red,
                                      std::uint8_t green = 0, std::uint8_t blue = 0) {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {red, green, blue, 255});
        const platform::Image image(w, h, 1.0, std::move(rgba));
        const auto bytes = platform::pngRepresentation(image);
        EXPECT_TRUE(bytes);
        const auto path = thumbs_.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        return path;
    }

    TempDir thumbs_{"lumora-filelist-thumbs"};
    std::shared_ptr<ViewFilesListViewController> list_;
};

}  // namespace lumora::test
