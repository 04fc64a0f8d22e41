// GameTextsContainerParental: holds the text table and the application's current language. The first container
// created builds the table from the "TextsParental" resource, then registers as Instance; later ones stay inert.
// The language comes from the "idioma" preference (one of the five code names), else the system language.
// Keys 1-5 of the main row switch to EN, ES, FR, IT, PT (the highest wins); a switch is not stored.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "game/texts/language_code.h"
#include "game/texts/texts_parental.h"

#include <string_view>

class GameTextsContainerParental : public engine::Component {
public:
    static inline engine::Ref<GameTextsContainerParental> Instance;
    static constexpr std::string_view PP_language = "idioma";

    TextsParental texts_;
    LanguageCode language_ = LanguageCode::EN;

    void Awake() override;
    void Update() override;

    static void Reflect(engine::StructBuilder<GameTextsContainerParental>&) {}
};
