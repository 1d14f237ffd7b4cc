/*
 * Checks that two errors are equal only when domain, code and message all match, and how an error
 * reads as text.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"

namespace platform {
namespace {

TEST(ErrorTest, ComparesEveryFieldAndDescribesItself) {
    const Error timeout{"Domain", -1001, "Connection timeout."};
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(timeout, (Error{"Domain", -1001, "Connection timeout."}));
    EXPECT_NE(timeout, (Error{"Domain", -1205, "Connection timeout."}));
    EXPECT_NE(timeout, (Error{"Other", -1001, "Connection timeout."}));
    EXPECT_NE(timeout, (Error{"Domain", -1001, "Certificate rejected."}));
    EXPECT_EQ(describeError(timeout), "Domain (-1001): Connection timeout.");
    EXPECT_EQ(Error{}.code, 0);
}

}  // namespace
}  // namespace platform
