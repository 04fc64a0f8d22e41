/*
 * Cooks the food under a vessel by changing sprite colours over time, one routine for each
 * cookable sprite. Cook() heats the vessel and starts the runs; while it is hot, Update starts
 * runs for food added later. runs_ records what is cooking and shares each Run with its routine,
 * so both sides see the same remaining amount. StopCooking and OnDisable end the routines and
 * clear the records together.
 */
#include "game/play/cook_childs.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/reflection.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/house_changes.h"
#include "game/play/image_collection.h"
#include "game/play/interaction_tags.h"

namespace {
constexpr float kCookPerSecond = 0.1f; // the remaining amount falls at this fixed rate, whatever cookSpeed is

float Darker(float channel, float step) {
    // A channel already at or below zero is returned as it is, so darkening never raises it.
    return channel > 0 ? std::max(0.0f, channel - step) : channel;
}
} // namespace

void CookChilds::OnDisable() {
    // A vessel switched off stops cooking; its runs are forgotten so a later Cook() starts afresh.
    StopAllRoutines();
    runs_.clear();
    heating_ = false;
}

void CookChilds::Update() {
    // Food put into a hot vessel becomes its child: a changed child count is the cue to look for it.
    if (!heating_)
        return;
    const int children = GetTransform().ChildCount();
    if (children == seenChildren_)
        return;
    seenChildren_ = children;
    StartRuns(false);
}

void CookChilds::Cook() {
    heating_ = true;
    // Noting the count now keeps the next Update from taking the present children for new ones.
    seenChildren_ = GetTransform().ChildCount();
    StartRuns(true);
}

void CookChilds::StartRuns(bool renewRunning) {
    // Finished runs go first, or their sprites would still count as cooking below.
    std::erase_if(runs_, [](const std::shared_ptr<Run>& r) { return r->done; });
    for (InteractionsTags* tags : GetComponentsInChildren<InteractionsTags>()) {
        if (!tags->Contains(InteractionTag::Cookable))
            continue;
        auto* sprite = tags->GetComponent<engine::SpriteRenderer>();
        if (!sprite || IsCooked(*sprite))
            continue;
        auto running = std::find_if(runs_.begin(), runs_.end(),
                                    [sprite](const std::shared_ptr<Run>& r) { return r->renderer.Get() == sprite; });
        if (running != runs_.end()) {
            // A new Cook() sets running food back to the full time; food merely added to the
            // vessel leaves the other runs alone.
            if (renewRunning)
                (*running)->remaining = cookTime;
            continue;
        }
        auto run = std::make_shared<Run>();
        run->renderer = sprite;
        run->remaining = cookTime;
        runs_.push_back(run);
        StartRoutine(DarkingSprite(run));
    }
}

void CookChilds::StopCooking() {
    StopAllRoutines();
    // Stopped routines never reach the line that sets done, so records left here would pass for
    // running ones and block a restart.
    runs_.clear();
    heating_ = false;
}

int CookChilds::RunningCount() const {
    return static_cast<int>(std::count_if(runs_.begin(), runs_.end(), [](const auto& r) { return !r->done; }));
}

// Without browning there is no final colour to recognise, so nothing counts as cooked. Alpha is
// left out of the comparison.
bool CookChilds::IsCooked(const engine::SpriteRenderer& r) const {
    if (!Browns())
        return false;
    const engine::Color c = r.color;
    return c.r == cookedColor.r && c.g == cookedColor.g && c.b == cookedColor.b;
}

void CookChilds::Finish(engine::SpriteRenderer& r) {
    if (auto* look = r.GetComponent<ImageCollection>())
        look->NextSprite();
}

// Holds its own share of the Run, which therefore outlives its removal from runs_. A cookTime of 1
// falls by 0.1 a second and lasts about 10 seconds.
engine::Routine CookChilds::DarkingSprite(std::shared_ptr<Run> run) {
    for (;;) {
        // Looked up anew each frame, because the food may be destroyed between frames.
        engine::SpriteRenderer* r = run->renderer.Get();
        if (!r)
            break;
        const float dt = engine::Time::DeltaTime();
        const float cooked = kCookPerSecond * dt;
        engine::Color c = r->color;
        if (Browns()) {
            // A straight line from wherever the colour is now to the cooked colour, reached as the run ends.
            const float f = run->remaining > cooked ? cooked / run->remaining : 1.0f;
            c.r += (cookedColor.r - c.r) * f;
            c.g += (cookedColor.g - c.g) * f;
            c.b += (cookedColor.b - c.b) * f;
            if (f >= 1.0f) {
                // Set exactly, since IsCooked compares with == and a rounding error would make the
                // food cook again.
                c.r = cookedColor.r;
                c.g = cookedColor.g;
                c.b = cookedColor.b;
            }
        } else {
            const float step = cookSpeed * dt;
            c.r = Darker(c.r, step);
            c.g = Darker(c.g, step);
            c.b = Darker(c.b, step);
        }
        r->color = c;
        HouseChanges::Mark();
        run->remaining -= cooked;
        if (run->remaining <= 0) {
            // Only browned food moves on to its next picture; darkened food keeps the one it has.
            if (Browns())
                Finish(*r);
            break;
        }
        co_await engine::EndOfFrame();
    }
    // Reached when the time is up and when the sprite is gone, so the next StartRuns can drop the
    // record.
    run->done = true;
}

void CookChilds::Reflect(engine::StructBuilder<CookChilds>& r) {
    r.Field("cookTime", &CookChilds::cookTime)
        .Field("cookSpeed", &CookChilds::cookSpeed)
        .Field("cookedColor", &CookChilds::cookedColor)
        .Op("Cook", &CookChilds::Cook)
        .Op("StopCooking", &CookChilds::StopCooking);
}
