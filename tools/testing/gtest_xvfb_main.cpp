// main() for test binaries that need a real X server: one private Xvfb per
// process, started before the first test and stopped after the last.
#include "tools/testing/xvfb_environment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
