// GameManager: the game's persistent singleton. The first one created registers as Instance; a later one stays
// idle. RateAsked records that the rating prompt has been considered in this run, so scene reloads skip it.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"

class GameManager : public engine::Component {
public:
    static inline engine::Ref<GameManager> Instance;

    bool RateAsked = false;

    void Awake() override;

    static void Reflect(engine::StructBuilder<GameManager>&) {}
};
