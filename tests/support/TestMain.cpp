// Every test binary starts here: each run gets a fresh data root, so that no
// test reads or writes the folders of a real installation or of another run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Runtime/Runtime.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests run on the main thread: it owns the main run loop and counts for
    // the manual clock's auto-advance.
    platform::Runtime::adoptMainThread();
    lumora::test::TempDir root("lumora-test-root");
    ::setenv("LUMORA_DATA_ROOT", root.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
