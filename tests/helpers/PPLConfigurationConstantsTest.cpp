/*
 * Pins the names and codes that go with the print protocol's numbers: each test feeds raw numbers
 * or strings to a lookup and compares what comes back. The rows reach past both ends of a table
 * and into its gaps, where a status falls back to "Unknown" and an image to an empty string. The
 * first tests go through PPLConfigurationConstants, the last one through the statusName overloads.
 * The two meet at the authorisation status, where the expected names are taken from the first
 * lookup, so a change to that table moves both.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {
namespace {

using C = PPLConfigurationConstants;

// The whole string has to match once case is folded: "PPLX", "WIF" and "PPL " with its trailing
// blank end as OTHER. Missing and empty differ, since nullopt gives ENTERPRISE while "" gives
// OTHER.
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
    // The numbers are checked as well, because a renumbered enum would still pass the comparisons
    // of enumerators above.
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
    // Passing the enumerator has to land on the same rows as passing its number, here 7 and 13;
    // the returned string, not the enumerator's spelling, is what is compared.
    EXPECT_EQ(C::PPLResponseStatusString(PPLResponseStatus::RequestInvalid), "ReuquestInvalid");
    EXPECT_EQ(C::PPLResponseStatusString(PPLResponseStatus::PasswordMismatch), "PasswordMissmatch");
}

TEST(PPLConfigurationConstantsTest, SeverityJobAndAuthorizationNames) {
    const NameCase severities[] = {{0, "NotRelevant"}, {1, "Information"}, {2, "Warning"},
                                   {3, "Fatal"},       {4, "Unknown"},     {-1, "Unknown"}};
    for (const auto& c : severities)
        EXPECT_EQ(C::PPLResponseStatusSeverityString(c.number), c.name) << c.number;

    // Numbers 5 and 9 are the two ends of the gap between Ready (4) and Cancelled (10), and 14 is
    // one past the last name. Number 0 gives "Unknown" as well, so the text alone does not tell it
    // from a number outside the table.
    const NameCase jobs[] = {{0, "Unknown"}, {1, "Created"},  {2, "InProgress"},    {3, "Processing"},
                             {4, "Ready"},   {5, "Unknown"},  {9, "Unknown"},       {10, "Cancelled"},
                             {11, "Denied"}, {12, "Aborted"}, {13, "NotSupported"}, {14, "Unknown"}};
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
    for (const auto& c : authorizations)
        EXPECT_EQ(C::PPLAuthorizationStatusString(c.number), c.name) << c.number;
    // UserTagReset is a real enumerator, yet this table has no name for it; statusName, tested
    // below, does.
    EXPECT_EQ(C::PPLAuthorizationStatusString(PPLAuthorizationStatus::UserTagReset), "Unknown");
    EXPECT_EQ(C::PPLPrintJobStatusString(PPLPrintJobStatus::Ready), "Ready");
    EXPECT_EQ(C::PPLResponseStatusSeverityString(PPLResponseSeverity::Fatal), "Fatal");
}

TEST(PPLConfigurationConstantsTest, ImageNamesFollowTheGroups) {
    // A name is a group letter and a place in the group counted from 1. Group c starts at 9, so 15
    // gives 15 - 9 + 1 = 7 and "c7". The rows sit on the first and last number of the groups,
    // where a wrong group size would show.
    const NameCase cases[] = {
        {0, "a1"},  {4, "a5"},  {5, "b1"},  {8, "b4"},  {9, "c1"},   {15, "c7"},  {16, "d1"},
        {20, "d5"}, {21, "e1"}, {26, "e6"}, {27, "f1"}, {36, "f10"}, {37, "f11"}, {38, "g1"},
        {46, "g9"}, {47, "h1"}, {48, "i1"}, {49, "i2"}, {50, ""},    {-1, ""},    {1000, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(C::GetPPLImageName(c.number), c.name) << c.number;
    std::set<std::string> names;
    // The set drops duplicates, so a size of 50 means no two numbers from 0 to 49 share a name.
    for (int i = 0; i < 50; ++i) names.insert(C::GetPPLImageName(i));
    EXPECT_EQ(names.size(), 50u) << "every image has its own name";
}

// The listeners' name tables: every enumerator has its name, a number
// between or beyond them is "Unknown" (the payloads may carry any number).
template <typename Status>
void expectNames(const std::vector<std::pair<int, std::string_view>>& table) {
    for (const auto& [number, name] : table) {
        // Status is named by the caller, as it cannot be deduced from a table of ints, and it
        // picks the statusName overload.
        EXPECT_EQ(statusName(static_cast<Status>(number)), name) << number;
    }
}

TEST(StatusNamesTest, EveryListenerStatusHasItsNameAndOthersAreUnknown) {
    expectNames<PrintJobNotificationStatus>({{-1, "Unknown"},
                                             {0, "ReadyWaitEnded"},
                                             {1, "JobCreated"},
                                             {2, "FilesUploaded"},
                                             {3, "JobClosed"},
                                             {4, "JobReady"},
                                             {5, "CreateFailed"},
                                             {6, "UploadFailed"},
                                             {7, "CloseFailed"},
                                             {8, "UploadProgress"},
                                             {9, "JobCancelled"},
                                             {10, "Unknown"}});
    // Authorisation: the protocol's table (tested above) with the account
    // resets, which it leaves out, named too.
    for (int number = -1; number <= 13; ++number) {
        const auto status = static_cast<PPLAuthorizationStatus>(number);
        // Both resets are spelled out here; the other numbers borrow their text from the protocol
        // table, which has names up to 12, so -1 and 13 try one number beyond each end.
        const std::string expected = status == PPLAuthorizationStatus::UserTagReset ? "UserTagReset"
                                     : status == PPLAuthorizationStatus::EnterpriseUserTagReset
                                         ? "EnterpriseUserTagReset"
                                         : C::PPLAuthorizationStatusString(number);
        EXPECT_EQ(statusName(status), expected) << number;
    }
    expectNames<ServiceSearchStatus>({{-1, "Unknown"},
                                      {0, "Failed"},
                                      {1, "Unknown"},
                                      {2, "DirectoryResults"},
                                      {3, "AllResults"},
                                      {4, "Unknown"}});
    expectNames<DirectorySyncStatus>(
        {{-1, "Unknown"}, {0, "Failed"}, {1, "Started"}, {2, "Done"}, {3, "Unknown"}});
}

}  // namespace
}  // namespace lumora
