// Tweens: timed interpolations of a transform's position (world or local, all axes or one), scale, rotation
// (shortest turn), or any float / colour / Vec3 through a getter and setter owned by a target object. A tween
// starts at once and advances in the frame's tween slot from the next frame on (game clock unless unscaled).
// Defaults: OutQuad, no delay, auto-kill on completion. Non-blendable tweens on one target coexist and update in
// start order (the latest wins); blendable moves add their deltas. A tween whose target is destroyed ends
// silently. TweenHandle is generation-checked: calls on an ended tween do nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/tween/ease.h"

namespace engine {

class Transform;

enum class LoopType { Restart, Yoyo };

class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}

    // Alive: not killed (auto-kill after completion kills it).
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsBackwards() const;
    explicit operator bool() const { return IsActive(); }
    float Duration() const; // without delay or loops
    float Elapsed() const;  // position inside one cycle, in seconds

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // The end value is an offset from the start value.
    TweenHandle& SetRelative(bool relative = true);
    TweenHandle& SetAutoKill(bool autoKill);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart); // -1: endless
    TweenHandle& SetUnscaled(bool unscaled = true);
    // Swaps start and end: the target jumps to the end value now and tweens back to where it was.
    TweenHandle& From();
    // Starts from `value` (applied now) instead of the current value.
    TweenHandle& From(float value);
    TweenHandle& From(Vec3 value);
    TweenHandle& From(Color value);
    TweenHandle& OnComplete(std::function<void()> fn);
    TweenHandle& OnRewind(std::function<void()> fn);
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnKill(std::function<void()> fn);

    // complete: jump to the end and fire completion first.
    void Kill(bool complete = false);
    void Complete();
    // Back to the start (delay included unless told otherwise) and play forwards; fires neither rewind nor complete.
    void Restart(bool includeDelay = true);
    void Rewind();
    void Pause();
    void Play();
    void PlayForward();
    void PlayBackwards();
    // Jump to a position (seconds inside the tween, no delay).
    void Goto(float seconds, bool andPlay = false);

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    bool operator==(const TweenHandle&) const = default;

private:
    uint32_t slot_ = 0, generation_ = 0;
};

// Transform tweens.
TweenHandle TweenPosition(Transform& t, Vec3 to, float duration);
TweenHandle TweenPositionX(Transform& t, float to, float duration);
TweenHandle TweenPositionY(Transform& t, float to, float duration);
TweenHandle TweenLocalPosition(Transform& t, Vec3 to, float duration);
TweenHandle TweenLocalPositionX(Transform& t, float to, float duration);
TweenHandle TweenLocalPositionY(Transform& t, float to, float duration);
TweenHandle TweenBlendablePosition(Transform& t, Vec3 delta, float duration);
TweenHandle TweenBlendableLocalPosition(Transform& t, Vec3 delta, float duration);
TweenHandle TweenScale(Transform& t, Vec3 to, float duration);
TweenHandle TweenScale(Transform& t, float to, float duration);
TweenHandle TweenRotation(Transform& t, float degrees, float duration);
TweenHandle TweenLocalRotation(Transform& t, float degrees, float duration);
// Punch-like jiggle: offsets added and removed over the duration (vibrato oscillations, elasticity 0..1).
TweenHandle TweenPunchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenHandle TweenPunchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

// Value tweens; `target` (may be null) ends the tween when destroyed.
TweenHandle TweenFloat(EngineObject* target, std::function<float()> get, std::function<void(float)> set, float to,
                       float duration);
TweenHandle TweenVec3(EngineObject* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to,
                      float duration);
TweenHandle TweenColor(EngineObject* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                       float duration);
// A plain value from `from` to `to`, reported each update.
TweenHandle TweenValue(float from, float to, float duration, std::function<void(float)> onValue);

// Kills every tween on `target` (a transform, or the target given to a value tween). Returns how many.
int KillTweens(const EngineObject& target, bool complete = false);
int CountTweens(const EngineObject& target);
int ActiveTweenCount();
void KillAllTweens();

// A timeline places tweens and callbacks on one time axis and runs linearly as a whole; each inner tween keeps
// its own ease. Inner tweens start (take their start values) when the timeline reaches them. The timeline itself
// is a tween: its handle takes delays, callbacks, loops, kill, backwards play and so on.
class Timeline {
public:
    Timeline();
    // At the end of what is placed so far.
    Timeline& Append(TweenHandle tween);
    // At the start time of the last appended or joined item.
    Timeline& Join(TweenHandle tween);
    Timeline& Insert(float at, TweenHandle tween);
    Timeline& AppendInterval(float seconds);
    Timeline& AppendCallback(std::function<void()> fn);
    Timeline& InsertCallback(float at, std::function<void()> fn);
    float Duration() const;

    TweenHandle& Handle() { return handle_; }
    operator TweenHandle() const { return handle_; }

private:
    TweenHandle handle_;
};

} // namespace engine
