// The main of every test program: the services report for the foundation, as in the programs.
#include <gtest/gtest.h>

#include "services/start/ServiceReporting.h"

int main(int argc, char** argv) {
    InstallServiceReporting();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
