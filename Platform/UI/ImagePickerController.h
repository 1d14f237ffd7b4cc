#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/NavigationController.h"

namespace platform {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // The picture taken; nothing when the camera gave none.
    virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController&,
                                                            std::shared_ptr<Image> /*image*/) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController&) {}
};

// The camera's screen, presented modally by its caller. There is no camera
// here: the driver (a test, the runner's `camera` command) hands the front
// picker a picture file, or cancels it. The delegate is told on the main
// thread; dismissing the picker is the delegate's business, as on the
// device. Main thread only.
class ImagePickerController : public NavigationController {
public:
    ImagePickerController();
    std::string className() const override { return "ImagePickerController"; }

    // The camera is available unless set otherwise (tests and the runner).
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static void setCameraAvailable(bool available);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

    // The front-most picker on screen (ScreenOrder), if any.
    static std::shared_ptr<ImagePickerController> frontPicker();
    // The driver's hand: the front picker takes the picture in the file
    // (decoded upright; a file that is no image gives the delegate
    // nothing), or is cancelled. False when no picker is shown.
    static bool takePictureFromFile(const std::filesystem::path& file);
    static bool cancelFrontPicker();

protected:
    // Black, with "Camera" in the middle: what stands for the camera's view.
    void loadView() override;

private:
    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace platform
