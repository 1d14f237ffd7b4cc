// A script line's $NAME words: the run's values put in where a name has
// one, and what is no name (a lone $, lower case after it) or a name the
// run has no value for yet (ENTERPRISE without the enterprise server) left
// as written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/lumora-app/RunnerServices.h"

namespace lumora::app {
namespace {

// Every name of these lines has a value, or is one a run need not give.
std::string askedNothing(const std::string& name) {
    ADD_FAILURE() << "asked for " << name;
    return {};
}

TEST(RunnerValuesTest, NamesWithAValueAreReplacedAndTheRestStaysAsWritten) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"(type "Your e-mail address" $EMAIL)", R"(type "Your e-mail address" main.job@example.com)"},
        {"type code $CODE_2", "type code second-code"},
        // A name is capitals, digits and _: it ends at the first other character.
        {"$EMAIL,$CODE_2.", "main.job@example.com,second-code."},
        {"$EMAILx", "main.job@example.comx"},
        {"$CODE_2$EMAIL", "second-codemain.job@example.com"},
        {R"(type "print.example.com" $ENTERPRISE)", R"(type "print.example.com" $ENTERPRISE)"},
        {"costs $ 5 or $", "costs $ 5 or $"},
        {"$lower stays", "$lower stays"},
        {"no names at all", "no names at all"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> values = {{"EMAIL", "main.job@example.com"},
                                                     {"CODE_2", "second-code"}};
        EXPECT_EQ(withScriptValues(c.line, values, askedNothing), c.expected) << c.line;
        EXPECT_EQ(values.size(), 2u) << c.line;
    }
}

TEST(RunnerValuesTest, AValueIsPutInAsTextAndNotReadForNamesAgain) {
    // A value holding a $ word (an address the user typed) is not a name.
    std::map<std::string, std::string> values = {{"EMAIL", "$CODE@example.com"}, {"CODE", "1234"}};
    EXPECT_EQ(withScriptValues("type $EMAIL", values, askedNothing), "type $CODE@example.com");
}

}  // namespace
}  // namespace lumora::app
