// A long headless run of the house must keep its memory flat: every frame is handed to the driver, so nothing
// piles up behind frames that were drawn but never finished.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "tests/system/system_support.h"

namespace {

std::string ContentDir() {
    const char* dir = std::getenv("DOLLHOUSE_CONTENT_DIR");
    return dir && *dir ? dir : DOLLHOUSE_SOURCE_DIR "/content";
}

TEST(HeadlessMemory, TwentySecondsOfTheHouseStayUnderHalfAGigabyte) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer shadow memory swamps the measure";
#endif
    const auto data = std::filesystem::temp_directory_path() / ("dollhouse-memory-" + std::to_string(getpid()));
    const std::string cmd = system_support::DollhouseBinary().string() + " --headless --content " + ContentDir() +
                            " --data-dir " + data.string() + " --scene 02_Main --frames 1200 >/dev/null 2>&1";
    ASSERT_EQ(system_support::ExitStatus(std::system(cmd.c_str())), 0);
    std::filesystem::remove_all(data);
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const long peakMegabytes = usage.ru_maxrss / 1024; // kilobytes on Linux
    EXPECT_LT(peakMegabytes, 500) << "peak resident memory of the run";
}

} // namespace
