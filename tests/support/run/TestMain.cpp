// The main of the test programs without a GUI.
#include "support/run/TestRun.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kx9test::CTestRun run;
    ::testing::InitGoogleTest(&argc, argv);
    run.CheckTemporaryFolder();
    return RUN_ALL_TESTS();
}
