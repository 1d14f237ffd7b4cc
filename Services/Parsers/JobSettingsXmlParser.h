#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Services/DataModel/JobSettings.h"
#include "Services/Parsers/Parser.h"

namespace lumora {

// Turns an enterprise server's list of supported job options into the
// directory's one "JobSettings" row and its "SettingType" rows. The list may
// stand alone ("/settings") or follow a reply header
// ("/response/body/settings"); both read alike. A new list replaces the
// options of the row found by the directory's identifier.
class JobSettingsXmlParser : public Parser {
public:
    // Contained in both root forms; the handlers match full paths.
    static constexpr std::string_view kSection = "/settings";

    std::string_view parseSection() const override { return kSection; }
    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;

    // The row being filled; nothing before the settings element starts.
    const std::shared_ptr<JobSettings>& jobSettings() const { return jobSettings_; }

private:
    void startSettings(const XmlAttributes& attributes);
    void startType(const XmlAttributes& attributes);

    std::shared_ptr<JobSettings> jobSettings_;
};

}  // namespace lumora
