// A fixture for system tests that run the shipped game headless: a scratch data folder per test, a script run
// with extra arguments, the final dump read back, and look-ups into dumps (objects by path, the active scene,
// preferences, log lines).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace system_support {

class HeadlessRun : public ::testing::Test {
public:
    // The dumped object at `path`; null when it is missing.
    static const nlohmann::json* Find(const nlohmann::json& dump, const std::string& path) {
        if (dump.contains("objects"))
            for (const auto& o : dump["objects"])
                if (o["path"] == path)
                    return &o;
        return nullptr;
    }
    static bool Active(const nlohmann::json& dump, const std::string& path) {
        const nlohmann::json* o = Find(dump, path);
        return o && (*o)["active"].get<bool>();
    }
    static std::string ActiveScene(const nlohmann::json& dump) {
        if (dump.contains("scenes"))
            for (const auto& s : dump["scenes"])
                if (s["active"].get<bool>())
                    return s["name"];
        return {};
    }
    static int Pref(const nlohmann::json& dump, const std::string& key) {
        const auto& p = dump["prefs"];
        return p.contains(key) ? p[key].get<int>() : -1;
    }
    static int LogCount(const nlohmann::json& dump, const std::string& line) {
        int n = 0;
        if (dump.contains("log"))
            for (const auto& l : dump["log"])
                n += l == line;
        return n;
    }

protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir_ = std::filesystem::temp_directory_path() / ("dollhouse-run-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void WritePrefs(const std::string& json) const { std::ofstream(dir_ / "data" / "prefs.json") << json; }

    // Runs the game with `script` and `extra` arguments; the final dump (null when the run wrote none).
    nlohmann::json Run(const std::string& script, const std::string& extra = {}) {
        std::ofstream(dir_ / "script.txt") << script;
        const std::filesystem::path dump = dir_ / "final.json";
        std::filesystem::remove(dump);
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + DollhouseBinary().string() +
                                " --headless --content " + ContentDir().string() + " " + extra + " --data-dir " +
                                (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string() + " --shots " +
                                (dir_ / "shots").string() + " --dump " + dump.string() + " >" +
                                (dir_ / "out.txt").string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(ExitStatus(rc), 0) << cmd;
        return Read("final");
    }
    // A dump named in the script (`dump NAME`), written beside the final one.
    nlohmann::json Read(const std::string& name) const {
        std::ifstream in(dir_ / (name + ".json"));
        if (!in)
            return {};
        return nlohmann::json::parse(in);
    }
    std::filesystem::path Shot(const std::string& name) const { return dir_ / "shots" / (name + ".png"); }

    std::filesystem::path dir_;
};

} // namespace system_support
