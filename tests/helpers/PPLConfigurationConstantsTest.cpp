#include <gtest/gtest.h>

#include <set>

#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {
namespace {

using C = PPLConfigurationConstants;

TEST(PPLConfigurationConstantsTest, DirectoryTypeComparesWithoutRegardToCase) {
    const std::pair<std::optional<std::string_view>, DirectoryTypeCode> cases[] = {
        {"enterprise", DirectoryTypeCode::ENTERPRISE},
        {"ENTERPRISE", DirectoryTypeCode::ENTERPRISE},
        {"PPL", DirectoryTypeCode::PPL},
        {"ppl", DirectoryTypeCode::PPL},
        {"Partner", DirectoryTypeCode::PARTNER},
        {"LUMORA", DirectoryTypeCode::LUMORA},
        {"Wifi", DirectoryTypeCode::WIFI},
        {"", DirectoryTypeCode::OTHER},
        {"PPL ", DirectoryTypeCode::OTHER},
        {"PPLX", DirectoryTypeCode::OTHER},
        {"WIF", DirectoryTypeCode::OTHER},
        {std::nullopt, DirectoryTypeCode::ENTERPRISE},
    };
    for (const auto& [type, code] : cases) {
        EXPECT_EQ(C::DirectoryType(type), code) << type.value_or("(missing)");
    }
    EXPECT_EQ(toInt(C::DirectoryType("Wifi")), 5);
    EXPECT_EQ(toInt(C::DirectoryType("")), 4);
    const std::optional<std::string> stored = "lumora";
    EXPECT_EQ(C::DirectoryType(stored), DirectoryTypeCode::LUMORA);
}

struct NameCase {
    int number;
    const char* name;
};

TEST(PPLConfigurationConstantsTest, ResponseStatusNamesKeepTheirSpelling) {
    const NameCase cases[] = {
        {0, "Ok"},
        {1, "Unauthorized"},
        {2, "NotAvailable"},
        {3, "ServerError"},
        {4, "ServiceSuspended"},
        {5, "Discontinued"},
        {6, "ServerTimeout"},
        {7, "ReuquestInvalid"},
        {8, "RedirectionRequested"},
        {9, "ServiceReset"},
        {10, "UserTagNeedsActivation"},
        {11, "AppIdNotAuthorized"},
        {12, "OperationNotAllowed"},
        {13, "PasswordMissmatch"},
        {14, "AuthenticationReset"},
        {15, "Unknown"},
        {-1, "Unknown"},
        {1000, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(C::PPLResponseStatusString(c.number), c.name) << c.number;
    EXPECT_EQ(C::PPLResponseStatusString(PPLResponseStatus::RequestInvalid), "ReuquestInvalid");
    EXPECT_EQ(C::PPLResponseStatusString(PPLResponseStatus::PasswordMismatch), "PasswordMissmatch");
}

TEST(PPLConfigurationConstantsTest, SeverityJobAndAuthorizationNames) {
    const NameCase severities[] = {{0, "NotRelevant"}, {1, "Information"}, {2, "Warning"}, {3, "Fatal"},
                                   {4, "Unknown"},     {-1, "Unknown"}};
    for (const auto& c : severities) EXPECT_EQ(C::PPLResponseStatusSeverityString(c.number), c.name) << c.number;

    const NameCase jobs[] = {{0, "Unknown"},    {1, "Created"}, {2, "InProgress"}, {3, "Processing"},
                             {4, "Ready"},      {5, "Unknown"}, {9, "Unknown"},    {10, "Cancelled"},
                             {11, "Denied"},    {12, "Aborted"}, {13, "NotSupported"}, {14, "Unknown"}};
    for (const auto& c : jobs) EXPECT_EQ(C::PPLPrintJobStatusString(c.number), c.name) << c.number;

    const NameCase authorizations[] = {
        {0, "ErrorRequestingUserTag"},
        {1, "UserTagActivated"},
        {2, "UserTagNotActivated"},
        {3, "UserTagActivationRequested"},
        {4, "UserTagActivationUnauthorized"},
        {5, "UserTagNotValid"},
        {6, "UserTagAlreadyActivated"},
        {7, "Unknown"},
        {8, "Unknown"},
        {9, "NoUserTag"},
        {10, "ServiceNotAvailable"},
        {11, "ErrorRequestingActivation"},
        {12, "ErrorActivating"},
        {13, "Unknown"},
        {-5, "Unknown"},
    };
    for (const auto& c : authorizations) EXPECT_EQ(C::PPLAuthorizationStatusString(c.number), c.name) << c.number;
    EXPECT_EQ(C::PPLAuthorizationStatusString(PPLAuthorizationStatus::UserTagReset), "Unknown");
    EXPECT_EQ(C::PPLPrintJobStatusString(PPLPrintJobStatus::Ready), "Ready");
    EXPECT_EQ(C::PPLResponseStatusSeverityString(PPLResponseSeverity::Fatal), "Fatal");
}

TEST(PPLConfigurationConstantsTest, ImageNamesFollowTheGroups) {
    const NameCase cases[] = {
        {0, "a1"},  {4, "a5"},  {5, "b1"},  {8, "b4"},  {9, "c1"},   {15, "c7"}, {16, "d1"},
        {20, "d5"}, {21, "e1"}, {26, "e6"}, {27, "f1"}, {36, "f10"}, {37, "f11"}, {38, "g1"},
        {46, "g9"}, {47, "h1"}, {48, "i1"}, {49, "i2"}, {50, ""},    {-1, ""},    {1000, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(C::GetPPLImageName(c.number), c.name) << c.number;
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) names.insert(C::GetPPLImageName(i));
    EXPECT_EQ(names.size(), 50u) << "every image has its own name";
}

}  // namespace
}  // namespace lumora
