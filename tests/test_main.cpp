// Shared main of the test programs: gives every test the headless drivers, the source tree's content folder and a
// data folder in the build tree unless the caller chose otherwise, so a test runs alike from ctest or by hand.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("DOLLHOUSE_CONTENT_DIR", DOLLHOUSE_SOURCE_DIR "/content", 0);
    setenv("DOLLHOUSE_DATA_DIR", DOLLHOUSE_TEST_DATA_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
