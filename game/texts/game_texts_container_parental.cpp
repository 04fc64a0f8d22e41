/*
 * Fills the text table and picks the starting language in the first container to wake, then lets
 * the number keys change that language while the program runs. Awake sets Instance as its last
 * step, and Update acts only in the container that Instance points to.
 */
#include "game/texts/game_texts_container_parental.h"

#include "engine/core/keys.h"
#include "engine/core/log.h"
#include "engine/data/prefs.h"
#include "engine/data/text_resources.h"

#include <string>
#include <utility>

void GameTextsContainerParental::Awake() {
    if (Instance)
        return;
    // Build everything first so that no label ever sees a registered container without its table.
    if (auto csv = engine::TextResources::Load("TextsParental"))
        texts_ = TextsParental(*csv);
    const LanguageCode system = TextsParental::GetSystemLanguage();
    // The fallback is the system language's own name, which parses, so the warning below concerns
    // only a stored name outside the five.
    const std::string stored = engine::Prefs::GetString(PP_language, LanguageCodeName(system));
    if (const auto code = ParseLanguageCode(stored)) {
        language_ = *code;
    } else {
        engine::LogWarning("GameTextsContainerParental: stored language \"" + stored +
                           "\" is not one of EN, ES, FR, PT, IT; using the system language");
        language_ = system;
    }
    Instance = this;
}

void GameTextsContainerParental::Update() {
    // A later container left Awake early with an empty table, so its keys must do nothing.
    if (Instance.Get() != this)
        return;
    constexpr std::pair<engine::Key, LanguageCode> kSwitches[] = {
        {engine::Key::Alpha1, LanguageCode::EN}, {engine::Key::Alpha2, LanguageCode::ES},
        {engine::Key::Alpha3, LanguageCode::FR}, {engine::Key::Alpha4, LanguageCode::IT},
        {engine::Key::Alpha5, LanguageCode::PT},
    };
    for (const auto& [key, language] : kSwitches)
        if (engine::Keys::WentDown(key))
            language_ = language;
}
