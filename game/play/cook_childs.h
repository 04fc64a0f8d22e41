// A cooking vessel: Cook() darkens every active Cookable item it holds now (items with their own sprite renderer)
// by `cookSpeed` colour units per second on red, green and blue, for `cookTime` × 10 seconds. A run keeps its
// renderer, so food taken out keeps darkening until the run ends. Channels stop at 0; a sprite has at most one run
// (a new Cook() gives a running one its full time again); a run whose renderer is gone ends. StopCooking() ends every
// run and keeps the colours reached.
// Cook() also turns the heat on and StopCooking() off: while the heat is on, cookable food put into the vessel
// starts cooking by itself. When `cookedColor` is set (alpha above 0) food browns instead: each run moves the colour
// straight to `cookedColor` over its time, and food that has reached it is done and never cooks again; at that
// moment an ImageCollection beside its renderer shows its next picture (a raw egg becomes a fried one).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class SpriteRenderer;
template <class S> class StructBuilder;
} // namespace engine

class CookChilds : public engine::Component {
public:
    float cookTime = 0.5f;
    float cookSpeed = 0.1f;
    engine::Color cookedColor{0, 0, 0, 0}; // alpha 0: no browning, plain darkening

    void OnDisable() override;
    void Update() override;

    void Cook();
    void StopCooking();
    // Runs in progress (for tests and dumps).
    int RunningCount() const;
    bool Heating() const { return heating_; }

    static void Reflect(engine::StructBuilder<CookChilds>& r);

private:
    struct Run {
        engine::Ref<engine::SpriteRenderer> renderer;
        float remaining = 0;
        bool done = false;
    };
    void StartRuns(bool renewRunning);
    bool Browns() const { return cookedColor.a > 0; }
    bool IsCooked(const engine::SpriteRenderer& r) const;
    void Finish(engine::SpriteRenderer& r);
    engine::Routine DarkingSprite(std::shared_ptr<Run> run);

    std::vector<std::shared_ptr<Run>> runs_;
    bool heating_ = false;
    int seenChildren_ = -1;
};
