/*
 * Pins down what a SearchArguments object reads back when nothing is set and the exact query
 * string it builds once fields are filled. Strings are compared whole, so the order of the
 * parameters, their separators and their encoding are all fixed by the table of cases. Each case
 * fills a fresh object, so no field carries over from the one before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Services/Tasks/Search/SearchArguments.h"

namespace lumora {
namespace {

TEST(SearchArguments, DefaultsMatchTheNearbyAndKeywordSearchesExpectations) {
    SearchArguments arguments;
    EXPECT_TRUE(arguments.directories().empty());
    EXPECT_EQ(arguments.keywords(), "");
    EXPECT_EQ(arguments.maxResults(), 50);
    EXPECT_EQ(arguments.profile(), "full");
    EXPECT_FALSE(arguments.segments());
    EXPECT_FALSE(arguments.tag());
    EXPECT_FALSE(arguments.nearBy());
    EXPECT_FALSE(arguments.latitude() || arguments.longitude() || arguments.accuracy());
}

TEST(SearchArguments, KeywordsSetToNothingReadBackEmpty) {
    SearchArguments arguments;
    arguments.setKeywords("lab");
    // Clearing has to undo the earlier value: the getter gives an empty string, and the parameter
    // is left out of the query instead of being sent without a value.
    arguments.setKeywords(std::nullopt);
    EXPECT_EQ(arguments.keywords(), "");
    EXPECT_EQ(arguments.getQueryString().find("keywords"), std::string::npos);
}

struct QueryCase {
    const char* name;
    std::function<void(SearchArguments&)> fill;
    std::string expected;
};

TEST(SearchArguments, QueryString) {
    // With no location the string starts with an ampersand, because the later parameters bring
    // their own separator whether or not something stands before them.
    const std::vector<QueryCase> cases = {
        {"default request", [](SearchArguments&) {}, "&maxresults=50&profile=full"},
        {"location, accuracy and encoded keywords",
         [](SearchArguments& a) {
             a.setLatitude(45.5);
             a.setLongitude(-73.25);
             // The fraction is cut, not rounded: 10.9 is sent as 10.
             a.setAccuracy(10.9);
             a.setKeywords("a b");
         },
         "latitude=45.500000&longitude=-73.250000&accuracy=10&keywords=a%20b&maxresults=50&profile=full"},
        {"coordinates pass through single precision",
         [](SearchArguments& a) {
             // Six decimals of the double would read 45.123457; going through a float gives
             // 45.123455.
             a.setLatitude(45.123456789);
             // Zero counts as a coordinate that is set, so the location is still sent.
             a.setLongitude(0.0);
         },
         "latitude=45.123455&longitude=0.000000&maxresults=50&profile=full"},
        {"one coordinate alone sends no location, nor the accuracy",
         [](SearchArguments& a) {
             a.setLatitude(45.5);
             a.setAccuracy(10);
         },
         "&maxresults=50&profile=full"},
        {"nearby search", [](SearchArguments& a) { a.setMaxResults(30); }, "&maxresults=30&profile=full"},
        {"empty segments add nothing", [](SearchArguments& a) { a.setSegments(""); },
         "&maxresults=50&profile=full"},
        {"segments keep their commas",
         [](SearchArguments& a) {
             a.setSegments("0,12");
             a.setKeywords("x");
         },
         "&keywords=x&maxresults=50&segments=0,12&profile=full"},
        {"segments and profile cannot add a parameter",
         [](SearchArguments& a) {
             // Ampersand, equals sign and space are percent-encoded while the comma stays, which
             // keeps the whole text inside one parameter.
             a.setSegments("0&userTag=x,1 2");
             a.setProfile("full&maxresults=1000");
         },
         "&maxresults=50&segments=0%26userTag%3Dx,1%202&profile=full%26maxresults%3D1000"},
        {"keywords with reserved and non-ASCII characters",
         [](SearchArguments& a) { a.setKeywords("café&x=1"); },
         "&keywords=caf%C3%A9%26x%3D1&maxresults=50&profile=full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchArguments arguments;
        c.fill(arguments);
        EXPECT_EQ(arguments.getQueryString(), c.expected);
    }
}

}  // namespace
}  // namespace lumora
