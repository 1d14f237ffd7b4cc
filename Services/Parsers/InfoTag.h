#pragma once

#include <string>

#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// One information tag of a reply header (a new server address, a renewed
// user tag, recommendation budgets ...). `infoType` is 0 when the tag had no
// type element, and may be a number that InfoTagType does not name.
class InfoTag {
public:
    InfoTagType infoType() const { return infoType_; }
    void setInfoType(InfoTagType value) { infoType_ = value; }
    const std::string& infoData() const { return infoData_; }
    void setInfoData(std::string value) { infoData_ = std::move(value); }
    const std::string& infoDisplay() const { return infoDisplay_; }
    void setInfoDisplay(std::string value) { infoDisplay_ = std::move(value); }

private:
    InfoTagType infoType_ = InfoTagType{0};
    std::string infoData_;
    std::string infoDisplay_;
};

}  // namespace lumora
