// A cooking vessel: Cook() darkens every active Cookable item it holds now (items with their own sprite renderer)
// by `cookSpeed` colour units per second on red, green and blue, for `cookTime` × 10 seconds. A run keeps its
// renderer, so food taken out keeps darkening until the run ends. Channels stop at 0; a sprite has at most one run
// (a new Cook() gives a running one its full time again); a run whose renderer is gone ends. StopCooking() ends every
// run and keeps the colours reached.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class SpriteRenderer;
template <class S> class StructBuilder;
} // namespace engine

class CookChilds : public engine::Component {
public:
    float cookTime = 0.5f;
    float cookSpeed = 0.1f;

    void OnDisable() override;

    void Cook();
    void StopCooking();
    // Runs in progress (for tests and dumps).
    int RunningCount() const;

    static void Reflect(engine::StructBuilder<CookChilds>& r);

private:
    struct Run {
        engine::Ref<engine::SpriteRenderer> renderer;
        float remaining = 0;
        bool done = false;
    };
    engine::Routine DarkingSprite(std::shared_ptr<Run> run);

    std::vector<std::shared_ptr<Run>> runs_;
};
