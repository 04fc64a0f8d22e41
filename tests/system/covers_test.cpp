// While a cover is up (the start-up card, the transition), nothing below it takes a touch.
#include <gtest/gtest.h>

#include <string>

#include "tests/system/headless_run.h"

namespace {

class Covers : public system_support::HeadlessRun {};

TEST_F(Covers, TheStartUpCardTakesEveryTouchTheHouseAfterIt) {
    // A background drag to the left scrolls the house right; under the card it must do nothing. It starts on the
    // wall above mum's head, clear of her touch area.
    WritePrefs(R"({"rated": 2})");
    const nlohmann::json d =
        Run("wait 0.2\ndrag 900 470 300 470 0.4\nwait 0.6\ndump under\nwait 2\ndrag 900 470 300 470 0.4\nwait 1.5\n",
            "--scene 02_Main");
    ASSERT_FALSE(d.is_null());
    const nlohmann::json under = Read("under");
    ASSERT_TRUE(Active(under, "StartupCanvas/Loading")) << "the card is still up";
    const nlohmann::json* before = Find(under, "Main Camera");
    const nlohmann::json* after = Find(d, "Main Camera");
    ASSERT_TRUE(before && after);
    EXPECT_NEAR((*before)["world"][0].get<double>(), 6.5, 1e-3) << "the house scrolled under the card";
    EXPECT_GT((*after)["world"][0].get<double>(), 7.5) << "once the card is gone the same drag scrolls";
}

} // namespace
