#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

using system_support::DollhouseBinary;
using system_support::ExitStatus;

int RunApp(const std::string& args, std::string* err = nullptr) {
    const fs::path errFile = fs::temp_directory_path() / ("dollhouse-err-" + std::to_string(getpid()));
    const std::string cmd = DollhouseBinary().string() + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int rc = std::system(cmd.c_str());
    if (err) {
        std::ifstream in(errFile);
        err->assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(errFile);
    return ExitStatus(rc);
}

class HeadlessAppTest : public system_support::ScratchGameTest {
protected:
    HeadlessAppTest() : ScratchGameTest("app") {}

    void SetUp() override {
        ScratchGameTest::SetUp();
        WriteContent("scenes/01_Test.json", R"({"objects": [{"name": "Root", "transform": {"position": [1, 2, 0]},
                  "children": [{"name": "Child", "active": false}]}]})");
        base_ = HeadlessArgs();
    }
    std::string base_;
};

TEST_F(HeadlessAppTest, RunsAScriptAndWritesADump) {
    std::ofstream(dir_ / "s.txt") << "# a tap then a second\ntap 100 100\nwait 1\ndump mid\n";
    const fs::path dump = dir_ / "out" / "final.json";
    fs::create_directories(dump.parent_path());
    ASSERT_EQ(RunApp(base_ + " --scene 01_Test --script " + (dir_ / "s.txt").string() + " --frames 3 --size 800x600" +
                     " --safe-area 10,0,780,600 --dump " + dump.string()),
              0);
    std::ifstream in(dump);
    nlohmann::json d = nlohmann::json::parse(in);
    EXPECT_EQ(d["frame"], 2 + 60 + 3);
    EXPECT_NEAR(d["time"].get<double>(), 65.0 / 60, 1e-3);
    EXPECT_EQ(d["screen"]["size"], nlohmann::json::array({800, 600}));
    EXPECT_EQ(d["screen"]["safeArea"], nlohmann::json::array({10, 0, 780, 600}));
    EXPECT_EQ(d["scenes"][0]["name"], "01_Test");
    EXPECT_EQ(d["objects"][1]["path"], "Root/Child");
    for (const char* key : {"frame", "time", "screen", "scenes", "objects", "prefs", "log"})
        EXPECT_TRUE(d.contains(key));
    EXPECT_TRUE(fs::exists(dump.parent_path() / "mid.json"));
}

TEST_F(HeadlessAppTest, MalformedScriptStopsWithItsLineNumberAndStatusTwo) {
    std::ofstream(dir_ / "bad.txt") << "wait 1\n\nfly 1 2\n";
    std::string err;
    EXPECT_EQ(RunApp(base_ + " --scene 01_Test --script " + (dir_ / "bad.txt").string(), &err), 2);
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    EXPECT_EQ(RunApp(base_ + " --frames many"), 2);
    EXPECT_EQ(RunApp(base_ + " --scene NoSuchScene --frames 1"), 1);
}

} // namespace
