/*
 * Checks that AppVersionText writes the application version into the label it is given or a Text
 * on its own object, and copes with having neither.
 */
#include "engine/top/register.h"
#include "game/parents/app_version_text.h"
#include "tests/game/support/game_fixture.h"

namespace {

class AppVersionTextTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::RegisterEngineTypes();
        engine::SystemInfo::SetVersion("2.4.1");
    }
};

TEST_F(AppVersionTextTest, WritesTheVersionIntoItsOwnOrTheConfiguredLabel) {
    auto& own = engine::CreateObject("Own");
    auto& ownLabel = own.AddComponent<engine::Text>();
    own.AddComponent<AppVersionText>();
    auto& other = engine::CreateObject("Other");
    auto& otherLabel = other.AddComponent<engine::Text>();
    auto& configured = engine::CreateObject("Configured").AddComponent<AppVersionText>();
    // This object has no Text of its own, so the version can reach a label only through the field.
    configured.versionText = &otherLabel;
    auto& bare = engine::CreateObject("Bare").AddComponent<AppVersionText>();
    Step();
    EXPECT_EQ(ownLabel.GetText(), "2.4.1");
    EXPECT_EQ(otherLabel.GetText(), "2.4.1");
    EXPECT_FALSE(bare.versionText);
}

} // namespace
