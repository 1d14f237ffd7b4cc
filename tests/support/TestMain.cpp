// Every test run starts here: each run gets a fresh data root, so that no
// test reads or writes the folders of a real installation or of another run.
//
// All suites are compiled into one executable; ctest runs it once per suite
// with --lumora_sources=<file>,<file>..., the suite's files relative to the
// source tree, and only the tests defined in those files run. Without the
// flag every test runs (GoogleTest's own --gtest_filter still applies).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Runtime/Runtime.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::string_view kSourcesFlag = "--lumora_sources=";

// Whether a test's file (as the compiler named it) is one of the suite's
// files: the same path, or a path ending in "/" followed by it.
bool isSuiteFile(std::string_view file, const std::set<std::string>& suiteFiles) {
    for (const std::string& suiteFile : suiteFiles) {
        if (file == suiteFile) {
            return true;
        }
        if (file.size() > suiteFile.size() && file.ends_with(suiteFile) &&
            file[file.size() - suiteFile.size() - 1] == '/') {
            return true;
        }
    }
    return false;
}

// Narrows the run to the tests of the given files. Returns false when none
// of them defines a test, so that a mistyped suite cannot pass by running
// nothing.
bool selectSuiteFiles(std::string_view list) {
    std::set<std::string> suiteFiles;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view file = list.substr(0, comma);
        if (!file.empty()) {
            suiteFiles.emplace(file);
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (isSuiteFile(test.file(), suiteFiles)) {
                if (!filter.empty()) {
                    filter += ':';
                }
                filter += test.test_suite_name();
                filter += '.';
                filter += test.name();
            }
        }
    }
    if (filter.empty()) {
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kSourcesFlag)) {
            // A death test's child is started with its own filter: keep it.
            if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
                continue;
            }
            if (!selectSuiteFiles(arg.substr(kSourcesFlag.size()))) {
                std::cerr << "No test is defined in " << arg.substr(kSourcesFlag.size()) << '\n';
                return 1;
            }
        } else {
            std::cerr << "Unknown argument " << arg << '\n';
            return 1;
        }
    }
    // Tests run on the main thread: it owns the main run loop and counts for
    // the manual clock's auto-advance.
    platform::Runtime::adoptMainThread();
    lumora::test::TempDir root("lumora-test-root");
    ::setenv("LUMORA_DATA_ROOT", root.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
