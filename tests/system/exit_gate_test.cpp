// The cross-promotion button of the shipped house and room, played by the dollhouse executable with a script: a
// tap shows the parents' gate over everything; only an adult's year of birth opens the store page, while a wrong
// year, the backdrop or the back key close the gate and open nothing (and the back key does not also leave the
// room).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

// Screen points (origin bottom left, 1280x720) of the cross-promotion button and of the gate's year pad.
constexpr const char* kCrossPromo = "tap 190 650";
constexpr const char* kAdult = "tap 440 290\ntap 740 190\ntap 640 190\ntap 840 190";    // 1980
constexpr const char* kWrong = "tap 540 290\ntap 840 190\ntap 540 290\ntap 740 190";    // 2029
constexpr const char* kBackdrop = "tap 440 290\ntap 100 600\ntap 740 190\ntap 640 190"; // 1, out, ...
constexpr const char* kBack = "tap 440 290\nkey Escape\ntap 740 190\ntap 640 190";      // 1, back, ...

class ExitGateTest : public system_support::ScratchGameTest {
protected:
    ExitGateTest() : ScratchGameTest("exitgate") {}

    struct Played {
        bool gateShown = false;
        bool gateOpenAtEnd = true;
        int opened = 0;
        std::string scene;
        bool leftScene = false;
    };

    Played Play(const std::string& scene, const std::string& answer) {
        fs::create_directories(dir_ / "out");
        const fs::path script = dir_ / "script.txt";
        // The house's start-up cover holds its buttons for 2 s.
        std::ofstream(script) << "wait 2.6\n" << kCrossPromo << "\nwait 0.2\ndump asked\n" << answer << "\nwait 0.5\n";
        const std::string cmd = system_support::DollhouseBinary().string() + " --headless --content " +
                                system_support::ContentDir().string() + " --data-dir " + (dir_ / "data").string() +
                                " --scene " + scene + " --script " + script.string() + " --dump " +
                                (dir_ / "out" / "end.json").string() + " >/dev/null 2>&1";
        Played p;
        EXPECT_EQ(system_support::ExitStatus(std::system(cmd.c_str())), 0);
        const auto asked = nlohmann::json::parse(std::ifstream(dir_ / "out" / "asked.json"), nullptr, false);
        const auto end = nlohmann::json::parse(std::ifstream(dir_ / "out" / "end.json"), nullptr, false);
        if (asked.is_discarded() || end.is_discarded()) {
            ADD_FAILURE() << "no dump";
            return p;
        }
        p.gateShown = GateActive(asked);
        p.gateOpenAtEnd = GateActive(end);
        p.scene = end["scenes"][0]["name"];
        for (const auto& line : end["log"]) {
            const std::string l = line;
            p.opened += l.rfind("OpenURL", 0) == 0 ? 1 : 0;
            p.leftScene |= l == "Transition";
        }
        return p;
    }

    static bool GateActive(const nlohmann::json& dump) {
        for (const auto& o : dump["objects"])
            if (o["path"] == "Persistent/GateCanvas/Gate")
                return o["active"].get<bool>();
        return false;
    }
};

TEST_F(ExitGateTest, TheCrossPromotionButtonOpensItsStorePageOnlyPastTheParentsGate) {
    struct Case {
        const char* answer;
        int opened;
    };
    const Case cases[] = {{kAdult, 1}, {kWrong, 0}, {kBackdrop, 0}, {kBack, 0}};
    for (const char* scene : {"02_Main", "05_Room"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scene) + ": " + c.answer);
            fs::remove_all(dir_ / "data");
            const Played p = Play(scene, c.answer);
            EXPECT_TRUE(p.gateShown);
            EXPECT_FALSE(p.gateOpenAtEnd);
            EXPECT_EQ(p.opened, c.opened);
            EXPECT_EQ(p.scene, scene);
            EXPECT_FALSE(p.leftScene) << "the back press that closed the gate also left the scene";
        }
    }
}

} // namespace
