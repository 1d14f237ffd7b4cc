// Which directory is the retail photo-order directory.
#include <gtest/gtest.h>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Tasks/Executor/Utils.h"
#include "tests/support/ScopedEnvironment.h"

namespace lumora {
namespace {

// Both conditions have to hold: the directory id, in upper or lower case, and a 3 among the
// comma-separated delivery methods.
TEST(RetailDirectoryTest, RetailDirectoryNeedsItsIdAndDeliveryMethodThree) {
    struct Case {
        const char* directoryId;
        std::optional<std::string> methods;
        bool withCapabilities;
        bool retail;
    };
    // The last two false rows for the right id differ in what is absent: first the capabilities
    // exist without a list of methods, then there are no capabilities at all, even though the row
    // names method 3.
    const Case cases[] = {
        {"WGREENS", "1,3", true, true},         {"wgreens", "3", true, true},
        {"wgreens", "1,2", true, false},        {"ppl", "3", true, false},
        {"wgreens", std::nullopt, true, false}, {"wgreens", "3", false, false},
    };
    // The records are made in a private context of their own, and this test does not save it.
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    ASSERT_TRUE(context);
    for (const auto& c : cases) {
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId(std::string(c.directoryId));
        if (c.withCapabilities) {
            auto capabilities = context->insertNew<Capability>();
            capabilities->setContentDeliveryMethods(c.methods);
            directory->setCapabilities(capabilities);
        }
        EXPECT_EQ(Utils::isMethod3Walgreens(directory), c.retail)
            << c.directoryId << " " << c.methods.value_or("(none)") << " " << c.withCapabilities;
    }
    // A null directory is allowed and is simply not the retail one.
    EXPECT_FALSE(Utils::isMethod3Walgreens(nullptr));
}

// Under zones east and west of GMT (neither keeps summer time), so that a
// sign turned the wrong way shows.
TEST(RetailDirectoryTest, GmtConversionsMoveByTheZonesOffset) {
    struct Case {
        const char* zone;
        long offset;
    };
    // Lives for the whole test, and each round of the loop sets TZ anew through it, so all three
    // zones run in one process.
    test::ScopedEnvironment environment;
    const auto date = std::chrono::system_clock::from_time_t(1767323045);
    // Offsets are seconds east of GMT: 19800 is five and a half hours, -18000 is five hours west.
    // The half hour would expose a conversion that counts in whole hours.
    for (const auto& c : {Case{"Asia/Kolkata", 19800}, Case{"America/Bogota", -18000}, Case{"UTC", 0}}) {
        SCOPED_TRACE(c.zone);
        environment.set("TZ", c.zone);
        EXPECT_EQ(Utils::currentGmtOffsetSeconds(), c.offset);
        // Going to GMT subtracts the offset and coming back adds it. For Asia/Kolkata 1767323045
        // becomes 1767303245 one way and 1767342845 the other.
        EXPECT_EQ(Utils::convertDateToGMT(date),
                  std::chrono::system_clock::from_time_t(1767323045 - c.offset));
        EXPECT_EQ(Utils::convertDateFromGMT(date),
                  std::chrono::system_clock::from_time_t(1767323045 + c.offset));
        // The two conversions undo each other, so a date that goes out and comes back is
        // unchanged.
        EXPECT_EQ(Utils::convertDateFromGMT(Utils::convertDateToGMT(date)), date);
    }
}

}  // namespace
}  // namespace lumora
