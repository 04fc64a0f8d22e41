// The real game run the browser's way (DOLLHOUSE_NO_THREADS=1): no service threads and no parse thread, the
// stand-ins on main-queue timers. From the splash (which waits for the scene parsed on the main thread) into the
// house past the start-up cover (which waits for the ad service), and a drag that places an item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

TEST(ThreadlessApp, SplashIntoTheHouseAndADropWithoutThreads) {
    const fs::path dir = fs::temp_directory_path() / ("dollhouse-threadless-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The apple from the counter onto the kitchen table, once the start-up cover has gone.
    std::ofstream(dir / "script.txt") << "wait 6\ndrag 216 305 1120 320 0.7\nwait 2\n";
    const std::string cmd = "DOLLHOUSE_NO_THREADS=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                            system_support::DollhouseBinary().string() + " --headless --content " +
                            system_support::ContentDir().string() + " --data-dir " + (dir / "data").string() +
                            " --script " + (dir / "script.txt").string() + " --dump " + (dir / "d.json").string() +
                            " >" + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(system_support::ExitStatus(std::system(cmd.c_str())), 0) << cmd;
    std::ifstream in(dir / "d.json");
    ASSERT_TRUE(in);
    const auto dump = nlohmann::json::parse(in);
    std::string active, appleParent;
    for (const auto& s : dump["scenes"])
        if (s["active"].get<bool>())
            active = s["name"];
    for (const auto& o : dump["objects"])
        if (o["path"].get<std::string>().ends_with("/Apple"))
            appleParent = o["parent"].is_string() ? o["parent"].get<std::string>() : "";
    EXPECT_EQ(active, "02_Main");
    EXPECT_EQ(appleParent, "House/DownStairs/Table");
    for (const auto& line : dump["log"])
        EXPECT_EQ(line.get<std::string>().find("rror"), std::string::npos) << line;
    fs::remove_all(dir);
}
