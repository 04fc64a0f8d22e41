/*
 * Tests how the parental text container picks its language and finds its texts. A stored choice
 * under "idioma" comes first, and the system language is used when there is none or it is unknown.
 * The container does this as soon as it is added, so most tests read the result without stepping a
 * frame. Number keys then change the language for the running game and leave the stored choice
 * alone. One container registers as the shared instance, and a second one stays empty and deaf to
 * keys.
 */
#include "engine/core/log.h"
#include "game/texts/game_texts_container_parental.h"
#include "tests/game/support/game_fixture.h"

namespace {

class GameTextsContainerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The instance is static, so it is cleared to let the first container of this test
        // register.
        GameTextsContainerParental::Instance = nullptr;
    }
    GameTextsContainerParental& MakeContainer() {
        return engine::CreateObject("Texts").AddComponent<GameTextsContainerParental>();
    }
};

TEST_F(GameTextsContainerTest, StartsInTheSystemLanguageWithoutAStoredChoice) {
    engine::SystemInfo::SetLanguage("French");
    auto& texts = MakeContainer();
    ASSERT_EQ(GameTextsContainerParental::Instance.Get(), &texts);
    EXPECT_EQ(texts.language_, LanguageCode::FR);
    EXPECT_EQ(texts.texts_.GetText(texts.language_, "PRIVACY_POLICY"), "Politique de confidentialité");
    // Falling back to the device language must not write the key, or it would later count as a
    // choice of the player.
    EXPECT_FALSE(engine::Prefs::HasKey("idioma"));
}

TEST_F(GameTextsContainerTest, StoredChoiceBeatsTheDeviceLanguage) {
    engine::SystemInfo::SetLanguage("Spanish");
    engine::Prefs::SetString("idioma", "IT");
    EXPECT_EQ(MakeContainer().language_, LanguageCode::IT);
}

TEST_F(GameTextsContainerTest, UnknownStoredChoiceFallsBackToTheSystemLanguage) {
    engine::SystemInfo::SetLanguage("Portuguese");
    engine::Prefs::SetString("idioma", "Klingon");
    auto& texts = MakeContainer();
    EXPECT_EQ(texts.language_, LanguageCode::PT);
    EXPECT_EQ(texts.texts_.GetText(texts.language_, "MORE_GAMES"), "Mais jogos");
}

TEST_F(GameTextsContainerTest, NumberKeysSwitchWithoutStoring) {
    auto& texts = MakeContainer();
    // The cases share one container and run in order. With 5, 2 and 4 queued for one frame the
    // result is PT, so the last key pushed does not simply win. Key 9 has no language, so PT from
    // the case before must remain.
    const std::pair<std::vector<std::string>, LanguageCode> cases[] = {
        {{"4"}, LanguageCode::IT}, {{"5"}, LanguageCode::PT}, {{"2"}, LanguageCode::ES},
        {{"3"}, LanguageCode::FR}, {{"1"}, LanguageCode::EN}, {{"5", "2", "4"}, LanguageCode::PT},
        {{"9"}, LanguageCode::PT},
    };
    for (const auto& [keys, language] : cases) {
        for (const auto& key : keys)
            PressKey(key);
        Step();
        EXPECT_EQ(texts.language_, language) << keys.front();
    }
    EXPECT_FALSE(engine::Prefs::HasKey("idioma"));
}

TEST_F(GameTextsContainerTest, SecondContainerStaysInert) {
    engine::Prefs::SetString("idioma", "ES");
    auto& first = MakeContainer();
    // Changed between the two containers, so a second one that took over or made the first reread
    // the store would show up as FR.
    engine::Prefs::SetString("idioma", "FR");
    auto& second = MakeContainer();
    EXPECT_EQ(GameTextsContainerParental::Instance.Get(), &first);
    EXPECT_EQ(first.language_, LanguageCode::ES);
    EXPECT_TRUE(second.texts_.texts_.empty());
    PressKey("4");
    Step();
    EXPECT_EQ(first.language_, LanguageCode::IT);
    // EN is simply the value it began with: neither the stored FR nor the key changed it.
    EXPECT_EQ(second.language_, LanguageCode::EN);
}

TEST_F(GameTextsContainerTest, MissingTableStillRegistersWithVisibleFallbacks) {
    // The private data directory holds no text table, so the load fails while the container must
    // still register.
    engine::SetContentDir(dataDir_.string());
    engine::LogCapture log;
    auto& texts = MakeContainer();
    EXPECT_EQ(GameTextsContainerParental::Instance.Get(), &texts);
    // The lookup returns the code itself with a suffix, so a missing text can be seen on screen.
    EXPECT_EQ(texts.texts_.GetText(texts.language_, "PARENTS_TITLE"), "PARENTS_TITLE Key Not Found");
    EXPECT_TRUE(log.Contains("TextsParental"));
}

} // namespace
