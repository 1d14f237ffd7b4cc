#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace lumora {

// The face of one tile, from the interface file "DirectoryGridTile": the
// directory's logo or, without one, its name; the enterprise mark; the
// distance of the nearest store; the offline mark of an unreachable
// enterprise server.
class DirectoryGridTile : public platform::View {
public:
    static constexpr const char* kInterface = "DirectoryGridTile";

    std::string className() const override { return "DirectoryGridTile"; }

    // A new face from the interface file with the marks' texts set
    // ("Enterprise", "Closest Store", "Offline"); nothing when the file fails.
    static std::shared_ptr<DirectoryGridTile> viewFromNib();

    std::shared_ptr<platform::ImageView> directoryLogo() const;
    std::shared_ptr<platform::Label> nameLabel() const;
    std::shared_ptr<platform::Label> enterpriseLabel() const;
    std::shared_ptr<platform::Label> closesStoreLabel() const;
    std::shared_ptr<platform::Label> closesStoreValue() const;
    std::shared_ptr<platform::ImageView> closesStoreIcon() const;
    std::shared_ptr<platform::Label> offlineLabel() const;

private:
    std::shared_ptr<platform::ImageView> directoryLogo_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> enterpriseLabel_;
    std::shared_ptr<platform::Label> closesStoreLabel_;
    std::shared_ptr<platform::Label> closesStoreValue_;
    std::shared_ptr<platform::ImageView> closesStoreIcon_;
    std::shared_ptr<platform::Label> offlineLabel_;
};

}  // namespace lumora
