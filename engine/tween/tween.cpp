/*
 * Moves transform properties, numbers, vectors and colours towards a value over time, singly or
 * laid out along a timeline. The makers fill a TweenData slot in the current world's TweenSystem
 * and return a handle of slot and generation, and handle calls look the data up again by that
 * pair. The hook on the Tweens phase runs Update, and from there a step goes through Advance
 * (delay, clock, callbacks), Apply (loops, easing) and Write (the target). A timeline is a tween
 * too, but its Apply drives its children, which Update then leaves alone. Endpoints are fixed
 * once, on the first Apply, so From, SetRelative and the like belong before that.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// One shape for all tweened values, so the from/change arithmetic needs no case per type. Vectors
// use x, y and z, colours use all four, and angles and single floats sit in x.
struct V4 {
    float x = 0, y = 0, z = 0, w = 0;
    V4 operator+(V4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    V4 operator-(V4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    V4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
};
V4 FromVec(Vec3 v) {
    return {v.x, v.y, v.z, 0};
}
Vec3 ToVec(V4 v) {
    return {v.x, v.y, v.z};
}
V4 FromColor(Color c) {
    return {c.r, c.g, c.b, c.a};
}
Color ToColor(V4 v) {
    return {v.x, v.y, v.z, v.w};
}

enum class Prop { Position, LocalPosition, Scale, Rotation, LocalRotation, Custom, Timeline, Punch };

// Refers to a tween by slot and generation, so a child that was killed on its own is simply not
// found and gets skipped. The start is in seconds on the timeline and leaves out the child's own
// delay.
struct Child {
    uint32_t slot;
    uint32_t generation;
    float start;
};
struct TimedCallback {
    float at;
    std::function<void()> fn;
};

// Shared by all TweenSystem instances, so a handle left over from one world does not match a tween
// that holds the same slot number in another.
uint32_t g_generation = 0;

// All state of one tween or timeline. The transform pointer is raw and Read and Write use it
// unchecked, so code that steps a tween must test TargetGone first, as Advance and ApplyTimeline
// do.
struct TweenData {
    uint32_t generation = 0;
    bool used = false, dead = false;
    Prop prop = Prop::Custom;
    uint8_t axes = 7; // bit 0 x, 1 y, 2 z
    bool blendable = false;
    bool rotation = false; // custom values that turn the shortest way
    Transform* transform = nullptr;
    // Tells a tween that never had a target from one whose target went away, since target is empty
    // in both cases.
    bool hasTarget = false;
    Ref<EngineObject> target;
    // Compared by address in Targets and never dereferenced.
    const EngineObject* targetKey = nullptr;
    std::function<V4()> get;
    std::function<void(V4)> set;

    // endValue is the goal or, for relative and blendable tweens, the amount to add. Startup turns
    // it into from and change, and lastOffset is what an additive tween has put on its target so
    // far.
    V4 endValue, fromValue, from, change, lastOffset, punch;
    // A relative move's base: the value when the move is made, so moves made in a row each add to where the
    // target stood then, not to what earlier moves have done to it by this move's first update.
    V4 relativeBase;
    bool relative = false, fromGiven = false, started = false, baseTaken = false;
    int vibrato = 10;
    float elasticity = 1;

    // duration is one cycle in seconds, while position runs over all cycles and leaves the delay
    // out. With duration 2 and loops 3, position goes from 0 to 6.
    float duration = 0, delay = 0, delayElapsed = 0, position = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool autoKill = true, unscaled = false, playing = true, backwards = false, complete = false;
    bool inTimeline = false;
    uint64_t createdFrame = 0;

    std::function<void()> onComplete, onRewind, onUpdate, onKill;

    std::vector<Child> children;
    std::vector<TimedCallback> callbacks;
    float length = 0;    // timeline: end of what is placed
    float lastStart = 0; // timeline: start of the last appended/joined
    // Lets a timeline callback placed at time 0 fire, as no step can cross 0 from below.
    // ResetToStart sets it again for the next run.
    bool firstUpdate = true;

    // Length of all cycles without the delay. Negative loops mean endless, and the infinity keeps
    // position from ever counting as the end.
    float Total() const {
        if (loops < 0)
            return std::numeric_limits<float>::infinity();
        return duration * static_cast<float>(loops);
    }
};

class TweenSystem : public WorldExtension {
public:
    explicit TweenSystem(World& w) : world_(w) {
        hook_ = w.AddPhaseHook(FramePhase::Tweens, [this](World& world) { Update(world); });
    }
    ~TweenSystem() override = default;

    // Returns null for slot 0, a slot out of range, a killed tween, or a slot that has since gone
    // to another tween, which the generation shows.
    TweenData* Get(uint32_t slot, uint32_t generation) {
        if (slot == 0 || slot >= slots_.size())
            return nullptr;
        TweenData& t = slots_[slot];
        return t.used && !t.dead && t.generation == generation ? &t : nullptr;
    }

    // Reuses the most recently freed slot before growing. The returned pointer stays valid while
    // more tweens are made, because appending to a deque does not move its elements.
    std::pair<TweenData*, TweenHandle> Make() {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
            // Resets every field, so nothing from the slot's former tween carries over.
            slots_[slot] = TweenData{};
        } else {
            if (slots_.empty())
                slots_.emplace_back(); // slot 0: none
            slot = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        TweenData& t = slots_[slot];
        t.used = true;
        t.generation = ++g_generation;
        t.createdFrame = world_.FrameCount();
        order_.push_back(slot);
        return {&t, TweenHandle(slot, t.generation)};
    }

    // Marks the tween and its children dead, and a silent kill skips onKill for all of them.
    // Outside Update the slot is released before this returns, so the reference must not be used
    // afterwards.
    void Kill(TweenData& t, bool silent) {
        if (!t.used || t.dead)
            return;
        // Set before any callback runs, so an onKill that kills the same tween again returns at
        // the top instead of recursing.
        t.dead = true;
        for (const Child& c : t.children)
            if (TweenData* ct = Get(c.slot, c.generation))
                Kill(*ct, silent);
        if (!silent && t.onKill) {
            auto fn = t.onKill;
            fn();
        }
        dirty_ = true;
        // During Update, order_ is being walked by index, so the removal waits for the Compact at
        // its end.
        if (!updating_)
            Compact();
    }

    void Update(World& w) {
        updating_ = true;
        // The count is taken up front and the walk goes by index, because callbacks can make
        // tweens and so append to order_ while it runs.
        const size_t n = order_.size();
        for (size_t i = 0; i < n; ++i) {
            TweenData& t = slots_[order_[i]];
            if (!t.used || t.dead || t.inTimeline || !t.playing)
                continue;
            // A tween made during this frame first moves in the next one, so it does not lose the
            // frame in which it was made.
            if (t.createdFrame >= w.FrameCount())
                continue;
            Advance(t, t.unscaled ? w.UnscaledDeltaTime() : w.DeltaTime());
        }
        updating_ = false;
        Compact();
    }

    // Takes finished work out of order_ and keeps the rest in creation order. Clearing the
    // functions matters, as their captures would otherwise stay alive until the slot is used
    // again.
    void Compact() {
        if (!dirty_)
            return;
        std::erase_if(order_, [this](uint32_t s) {
            TweenData& t = slots_[s];
            if (t.dead) {
                t.used = false;
                t.get = nullptr;
                t.set = nullptr;
                t.onComplete = t.onRewind = t.onUpdate = t.onKill = nullptr;
                t.children.clear();
                t.callbacks.clear();
                free_.push_back(s);
                return true;
            }
            // Tweens placed in a timeline leave the list but keep their slot, since the timeline
            // reaches them through its children.
            return t.inTimeline;
        });
        dirty_ = false;
    }

    bool TargetGone(const TweenData& t) const { return t.hasTarget && !t.target; }

    V4 Read(const TweenData& t) const {
        switch (t.prop) {
        case Prop::Position:
            return FromVec(t.transform->Position());
        case Prop::LocalPosition:
            return FromVec(t.transform->LocalPosition());
        case Prop::Scale:
            return FromVec(t.transform->LocalScale());
        case Prop::Rotation:
            return {t.transform->Rotation(), 0, 0, 0};
        case Prop::LocalRotation:
            return {t.transform->LocalRotation(), 0, 0, 0};
        case Prop::Custom:
            // A custom tween without a getter starts from zero.
            return t.get ? t.get() : V4{};
        default:
            return {};
        }
    }

    // Puts a value on the target. With axes 1 and v.x = 5 on a target at (2, 7, 0) it writes (5,
    // 7, 0). The other axes are read afresh each time, which lets an X tween and a Y tween run on
    // the same transform together.
    void Write(TweenData& t, V4 v) {
        // Single-axis moves keep the other axes as they are now.
        if (t.axes != 7 && t.prop != Prop::Custom) {
            const V4 cur = Read(t);
            if (!(t.axes & 1))
                v.x = cur.x;
            if (!(t.axes & 2))
                v.y = cur.y;
            if (!(t.axes & 4))
                v.z = cur.z;
        }
        switch (t.prop) {
        case Prop::Position:
            t.transform->SetPosition(ToVec(v));
            break;
        case Prop::LocalPosition:
            t.transform->SetLocalPosition(ToVec(v));
            break;
        case Prop::Scale:
            t.transform->SetLocalScale(ToVec(v));
            break;
        case Prop::Rotation:
            t.transform->SetRotation(v.x);
            break;
        case Prop::LocalRotation:
            t.transform->SetLocalRotation(v.x);
            break;
        case Prop::Custom:
            if (t.set)
                t.set(v);
            break;
        default:
            break;
        }
    }

    // Fixes from and change once. started is not cleared by a restart or rewind, so a replay runs
    // between the same endpoints even if the target has been moved since.
    void Startup(TweenData& t) {
        if (t.started || t.prop == Prop::Timeline) {
            t.started = true;
            return;
        }
        t.started = true;
        if (t.blendable || t.prop == Prop::Punch) {
            // Additive tweens have no absolute start. change is the whole amount to add, and
            // lastOffset begins at zero because nothing has been added yet.
            t.from = {};
            t.change = t.endValue;
            t.lastOffset = {};
            return;
        }
        const V4 current = t.relative && t.baseTaken ? t.relativeBase : Read(t);
        // An explicit start wins over the current value. A relative move by 5 with a given start
        // of 10 therefore ends at 15.
        t.from = t.fromGiven ? t.fromValue : current;
        V4 end = t.relative ? t.from + t.endValue : t.endValue;
        t.change = end - t.from;
        const bool turning = t.prop == Prop::Rotation || t.prop == Prop::LocalRotation || t.rotation;
        // Replaces the plain difference with the shortest turn, so going from 350 to 10 degrees
        // turns by 20 and not by -340. Relative turns are left out, so a relative 360 still makes
        // a full circle.
        if (turning && !t.relative)
            t.change.x = DeltaAngle(t.from.x, end.x);
    }

    // Applies the state at `pos` seconds into the tween (loops included, delay excluded).
    void Apply(TweenData& t, float pos, float prevPos) {
        if (t.prop == Prop::Timeline) {
            ApplyTimeline(t, pos, prevPos);
            return;
        }
        if (!t.started)
            Startup(t);
        float local = pos;
        bool reversed = false;
        // Finds the cycle and the time within it. With duration 2 and loops 3, pos 5 gives cycle 2
        // and local 1, so u is 0.5.
        if (t.duration > 0 && pos > 0) {
            const float total = t.Total();
            // In double and clamped: a tiny duration from scene data must not overflow the cycle count.
            int cycle = static_cast<int>(std::min(std::floor(static_cast<double>(pos) / t.duration), 2e9));
            local = pos - static_cast<float>(cycle) * t.duration;
            // Without this the exact end would count as the start of a further cycle: pos 6 of 3
            // cycles of 2 seconds would give cycle 3 and local 0, and the target would jump back
            // to its start.
            if (pos >= total) { // the end sits at the end of the last cycle
                cycle = t.loops - 1;
                local = t.duration;
            }
            // Odd cycles run back under Yoyo. Two cycles of 2 seconds end at pos 4 in cycle 1, so
            // u turns from 1 to 0 and the tween finishes at its start value.
            reversed = t.loopType == LoopType::Yoyo && (cycle % 2 == 1);
        }
        // A zero duration has no fraction to compute, so the tween jumps straight to the end, or
        // to the start when it plays backwards.
        float u = t.duration > 0 ? std::clamp(local / t.duration, 0.f, 1.f) : (t.backwards ? 0.f : 1.f);
        if (reversed)
            u = 1 - u;
        if (t.prop == Prop::Punch) {
            const float decay = 1 - u;
            const float wave = std::sin(u * static_cast<float>(t.vibrato) * kPi) * decay * std::max(t.elasticity, 0.1f);
            const V4 offset = t.change * (u >= 1 ? 0.f : wave);
            Write(t, Read(t) - t.lastOffset + offset);
            t.lastOffset = offset;
            return;
        }
        const float e = EaseValue(t.ease, u);
        // Adds only what changed since the last step, so several blendable tweens on one target
        // sum up. With a delta of 10 and eased values going from 0.2 to 0.5, the offset goes from
        // 2 to 5 and 3 is added. Going back to 0 takes the whole contribution away again.
        if (t.blendable) {
            const V4 offset = t.change * e;
            Write(t, Read(t) + (offset - t.lastOffset));
            t.lastOffset = offset;
            return;
        }
        Write(t, t.from + t.change * e);
    }

    // Moves a timeline from prevPos to pos: callbacks first, then the children in the order they
    // were added. Both loops go by index and copy what they need, since a callback may add more
    // entries and so reallocate the vectors.
    void ApplyTimeline(TweenData& tl, float pos, float prevPos) {
        // Callbacks placed at times, when play forwards crosses them.
        if (pos >= prevPos) {
            for (size_t i = 0; i < tl.callbacks.size(); ++i) {
                const float at = tl.callbacks[i].at;
                // The step covers times after prevPos up to and including pos, so a callback at
                // 1.0 fires on the step from 0.9 to 1.1 and not again on the next one from 1.1.
                const bool crossed = (at > prevPos || (tl.firstUpdate && at <= 0)) && at <= pos;
                if (crossed && tl.callbacks[i].fn) {
                    auto fn = tl.callbacks[i].fn;
                    fn();
                    if (tl.dead)
                        return;
                }
            }
        }
        tl.firstUpdate = false;
        for (size_t i = 0; i < tl.children.size(); ++i) {
            const Child c = tl.children[i];
            TweenData* ct = Get(c.slot, c.generation);
            if (!ct)
                continue;
            // A child whose target is gone is killed silently, and the rest of the timeline goes
            // on.
            if (TargetGone(*ct)) {
                Kill(*ct, true);
                continue;
            }
            // The child's span on the timeline: its delay shifts the start and its loops count
            // towards the end.
            const float s = c.start + ct->delay, e = s + ct->Total();
            const bool inside = pos >= s && pos <= e, wasInside = prevPos >= s && prevPos <= e;
            // A long step can pass over a whole child. For one spanning 1.0 to 1.1, a step from
            // 0.9 to 1.2 must still apply it at its end, or its target would never get the final
            // value.
            const bool jumped = (prevPos < s && pos > e) || (prevPos > e && pos < s);
            if (!(inside || wasInside || jumped))
                continue;
            // Applying it now would run Startup and take its start value too early, before the
            // children ahead of it have moved the target.
            if (!ct->started && pos < s)
                continue; // not reached yet
            // Turns timeline time into the child's own time, held within its length, so a child
            // that was passed lands exactly on its end or its start.
            const float local = std::clamp(pos - s, 0.f, ct->Total());
            const float prevLocal = std::clamp(prevPos - s, 0.f, ct->Total());
            Apply(*ct, local, prevLocal);
            if (ct->onUpdate) {
                auto fn = ct->onUpdate;
                fn();
            }
            // True only on the forward step that reaches the end, so later steps beyond it do not
            // call onComplete again.
            if (pos >= e && prevPos < e && ct->onComplete) {
                auto fn = ct->onComplete;
                fn();
            }
            if (tl.dead)
                return;
        }
    }

    // Steps one tween by dt seconds. The reference stays good across the callbacks, but they may
    // kill the tween, hence the checks of dead after each of them.
    void Advance(TweenData& t, float dt) {
        // Ends the tween without onKill or onComplete when its target is gone.
        if (TargetGone(t)) {
            Kill(t, true);
            return;
        }
        // Time left over after the delay goes into the tween itself: with a delay of 0.5, elapsed
        // 0.49 and dt 0.03, the tween moves on by 0.02. Backwards play does not wait for the
        // delay.
        if (!t.backwards && t.delayElapsed < t.delay) {
            t.delayElapsed += dt;
            if (t.delayElapsed < t.delay - 1e-5f)
                return;
            dt = std::max(t.delayElapsed - t.delay, 0.f);
            t.delayElapsed = t.delay;
        }
        const float total = t.Total();
        const float prev = t.position;
        // Float steps that land within a hair of an end count as reaching it.
        constexpr float kSnap = 1e-5f;
        if (!t.backwards) {
            // Landing on exactly total, not just near it, gives the final value without a
            // remainder and makes the test for the end below reliable. For an endless tween total
            // is infinite, so the time is simply added.
            t.position = t.position + dt >= total - kSnap ? total : t.position + dt;
        } else {
            t.position = t.position - dt <= kSnap ? 0.f : t.position - dt;
        }
        Apply(t, t.position, prev);
        if (t.dead)
            return;
        if (t.onUpdate) {
            // The copy keeps the function alive while it runs, even if it replaces or clears this
            // callback through the handle.
            auto fn = t.onUpdate;
            fn();
            if (t.dead)
                return;
        }
        if (!t.backwards && t.position >= total) {
            t.complete = true;
            // Stopped before onComplete runs, so that a Restart inside the callback shows up as
            // playing again and spares the tween from the automatic kill below.
            t.playing = false;
            if (t.onComplete) {
                auto fn = t.onComplete;
                fn();
            }
            if (t.autoKill && !t.dead && !t.playing)
                Kill(t, false);
        } else if (t.backwards && t.position <= 0) {
            // Arriving back at the start only stops the tween. autoKill does not apply here, so it
            // can be played forward again.
            t.playing = false;
            if (t.onRewind) {
                auto fn = t.onRewind;
                fn();
            }
        }
    }

    // Jumps to a position, held between 0 and the total length. It runs neither onUpdate nor
    // onComplete of this tween, so callers that need them call them. The children and callbacks of
    // a timeline do run theirs.
    void Goto(TweenData& t, float pos) {
        const float prev = t.position;
        t.position = std::clamp(pos, 0.f, t.Total());
        t.complete = t.position >= t.Total();
        Apply(t, t.position, prev);
    }

    // Back to the start, children included, in reverse order so earlier children win at time 0.
    void ResetToStart(TweenData& t) {
        if (t.prop == Prop::Timeline) {
            for (size_t i = t.children.size(); i-- > 0;) {
                const Child c = t.children[i];
                // Children that never started have not touched their target, so there is nothing
                // to put back.
                if (TweenData* ct = Get(c.slot, c.generation))
                    if (ct->started)
                        ResetToStart(*ct);
            }
            t.position = 0;
            t.firstUpdate = true;
            return;
        }
        if (t.started) {
            const float prev = t.position;
            t.position = 0;
            // Writes the start value at once, and for a blendable tween removes what it had added.
            Apply(t, 0, prev);
        }
        t.position = 0;
    }

    // A deque, because references to its elements must survive new tweens being made from
    // callbacks while Advance still holds one.
    std::deque<TweenData> slots_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> free_;
    bool updating_ = false, dirty_ = false;
    World& world_;
    World::HookId hook_ = 0;
};

TweenSystem* System() {
    World* w = World::Current();
    return w ? &w->Extension<TweenSystem>() : nullptr;
}

// Finds a handle's data in the current world, or null with no world or a stale handle. Handle
// methods test for null, so calls on a finished tween do nothing.
TweenData* Data(const TweenHandle& h) {
    TweenSystem* s = System();
    return s ? s->Get(h.Slot(), h.Generation()) : nullptr;
}

// Fills in a tween on a transform property. The current value is not read here, so moves made to
// the transform before the first update still count towards the start. A negative duration becomes
// 0.
TweenHandle MakeTransformTween(Transform& tr, Prop prop, V4 to, float duration, uint8_t axes, bool blendable) {
    TweenSystem* s = System();
    if (!s)
        return {};
    auto [t, h] = s->Make();
    t->prop = prop;
    t->transform = &tr;
    t->hasTarget = true;
    t->target = Ref<EngineObject>(static_cast<EngineObject*>(&tr));
    t->targetKey = &tr;
    t->endValue = to;
    t->duration = std::max(duration, 0.f);
    t->axes = axes;
    t->blendable = blendable;
    return h;
}

TweenHandle MakeCustom(EngineObject* target, std::function<V4()> get, std::function<void(V4)> set, V4 to,
                       float duration) {
    TweenSystem* s = System();
    if (!s)
        return {};
    auto [t, h] = s->Make();
    t->prop = Prop::Custom;
    // Without a target the tween is not tied to any object's life and runs until it finishes or is
    // killed.
    if (target) {
        t->hasTarget = true;
        t->target = Ref<EngineObject>(target);
        t->targetKey = target;
    }
    t->get = std::move(get);
    t->set = std::move(set);
    t->endValue = to;
    t->duration = std::max(duration, 0.f);
    return h;
}

} // namespace

// ---- handle ----

bool TweenHandle::IsActive() const {
    return Data(*this) != nullptr;
}
bool TweenHandle::IsPlaying() const {
    auto* t = Data(*this);
    return t && t->playing;
}
// With autoKill on, a finished tween is killed in the same update and reports false from then on.
// Turn autoKill off to be able to ask afterwards.
bool TweenHandle::IsComplete() const {
    auto* t = Data(*this);
    return t && t->complete;
}
bool TweenHandle::IsBackwards() const {
    auto* t = Data(*this);
    return t && t->backwards;
}
// Length of one cycle, without loops or delay, whereas Elapsed counts across all cycles.
float TweenHandle::Duration() const {
    auto* t = Data(*this);
    return t ? t->duration : 0.f;
}
float TweenHandle::Elapsed() const {
    auto* t = Data(*this);
    return t ? t->position : 0.f;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = Data(*this))
        t->ease = ease;
    return *this;
}
// For a tween that goes into a timeline, call this and SetLoops before adding it, as Place
// measures the length at that moment.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* t = Data(*this))
        t->delay = std::max(seconds, 0.f);
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
    TweenSystem* s = System();
    if (auto* t = Data(*this)) {
        t->relative = relative;
        // Inside a timeline the base is taken when the timeline reaches the move.
        t->baseTaken = relative && !t->started && !t->inTimeline && !t->blendable && t->prop != Prop::Timeline &&
                       t->prop != Prop::Punch;
        if (t->baseTaken)
            t->relativeBase = s->Read(*t);
    }
    return *this;
}
TweenHandle& TweenHandle::SetAutoKill(bool autoKill) {
    if (auto* t = Data(*this))
        t->autoKill = autoKill;
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* t = Data(*this)) {
        // Zero counts as one cycle, and a negative number makes the tween endless.
        t->loops = loops == 0 ? 1 : loops;
        t->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    if (auto* t = Data(*this))
        t->unscaled = unscaled;
    return *this;
}

// Swaps the ends: the given value becomes the start and the current value the goal. On a target at
// 10, a tween to 3 runs from 3 to 10, and a relative one by 3 runs from 13 to 10. SetRelative must
// come first, because it is consulted here.
TweenHandle& TweenHandle::From() {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t || t->prop == Prop::Timeline || t->blendable)
        return *this;
    const V4 current = s->Read(*t);
    t->fromValue = t->relative ? current + t->endValue : t->endValue;
    t->endValue = current;
    // The goal is now an absolute value, and leaving this set would add it on top of the start.
    t->relative = false;
    t->fromGiven = true;
    s->Write(*t, t->fromValue); // the target shows the start value at once
    return *this;
}
// Sets only the start and keeps the goal, so a relative tween by 5 given a start of 2 ends at 7.
// The value is also written to the target right away, before any delay.
static TweenHandle& FromValue(TweenHandle& h, V4 v) {
    TweenSystem* s = System();
    TweenData* t = Data(h);
    if (!s || !t || t->prop == Prop::Timeline || t->blendable)
        return h;
    t->fromValue = v;
    t->fromGiven = true;
    s->Write(*t, v);
    return h;
}
// Fills all four parts, so the value is found whether the tween uses x, y or a uniform scale.
TweenHandle& TweenHandle::From(float value) {
    return FromValue(*this, {value, value, value, value});
}
TweenHandle& TweenHandle::From(Vec3 value) {
    return FromValue(*this, FromVec(value));
}
TweenHandle& TweenHandle::From(Color value) {
    return FromValue(*this, FromColor(value));
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto* t = Data(*this))
        t->onComplete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnRewind(std::function<void()> fn) {
    if (auto* t = Data(*this))
        t->onRewind = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto* t = Data(*this))
        t->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::OnKill(std::function<void()> fn) {
    if (auto* t = Data(*this))
        t->onKill = std::move(fn);
    return *this;
}

// With complete set, jumps to the end and calls onComplete before killing. Endless tweens have no
// end to jump to, and tweens whose target is gone must not write, so both are just killed.
void TweenHandle::Kill(bool complete) {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t)
        return;
    if (complete && !s->TargetGone(*t) && t->loops >= 0) {
        if (!t->complete) {
            s->Goto(*t, t->Total());
            if (t->onComplete) {
                auto fn = t->onComplete;
                fn();
            }
        }
    }
    // Looked up again because onComplete may have killed the tween already.
    if ((t = Data(*this)))
        s->Kill(*t, false);
}

// Jumps to the end and calls onComplete, then kills the tween if autoKill is on. Does nothing for
// endless or already completed tweens.
void TweenHandle::Complete() {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t || t->loops < 0 || t->complete)
        return;
    s->Goto(*t, t->Total());
    t->playing = false;
    t->backwards = false;
    if (t->onComplete) {
        auto fn = t->onComplete;
        fn();
    }
    if ((t = Data(*this)) && t->autoKill)
        s->Kill(*t, false);
}

// Plays again from the start between the endpoints fixed on the first run. Without includeDelay
// the delay is marked as already served.
void TweenHandle::Restart(bool includeDelay) {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t)
        return;
    s->ResetToStart(*t);
    t->delayElapsed = includeDelay ? 0 : t->delay;
    t->complete = false;
    t->backwards = false;
    t->playing = true;
}

void TweenHandle::Rewind() {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t)
        return;
    s->ResetToStart(*t);
    // The next Play waits out the whole delay again.
    t->delayElapsed = 0;
    t->complete = false;
    t->playing = false;
}

void TweenHandle::Pause() {
    if (auto* t = Data(*this))
        t->playing = false;
}
void TweenHandle::Play() {
    if (auto* t = Data(*this)) {
        // A completed tween has nothing left to play forwards. Restart or PlayBackwards gets it
        // moving again.
        if (!t->backwards && t->complete)
            return;
        t->playing = true;
    }
}
void TweenHandle::PlayForward() {
    if (auto* t = Data(*this)) {
        t->backwards = false;
        if (!t->complete)
            t->playing = true;
    }
}
// Needs autoKill off to run back from the end, as the tween would be gone otherwise. At position 0
// only the direction changes.
void TweenHandle::PlayBackwards() {
    if (auto* t = Data(*this)) {
        t->backwards = true;
        t->complete = false;
        if (t->position > 0)
            t->playing = true;
    }
}
void TweenHandle::Goto(float seconds, bool andPlay) {
    TweenSystem* s = System();
    TweenData* t = Data(*this);
    if (!s || !t)
        return;
    // A jump counts as being past the delay, so play goes on from the new position at once.
    t->delayElapsed = t->delay;
    s->Goto(*t, seconds);
    t->playing = andPlay && !t->complete;
}

// ---- makers ----

TweenHandle TweenPosition(Transform& t, Vec3 to, float d) {
    return MakeTransformTween(t, Prop::Position, FromVec(to), d, 7, false);
}
// Single-axis makers put the value in the component that matches their axis bit, since Write takes
// that component and fills the others from the target.
TweenHandle TweenPositionX(Transform& t, float to, float d) {
    return MakeTransformTween(t, Prop::Position, {to, 0, 0, 0}, d, 1, false);
}
TweenHandle TweenPositionY(Transform& t, float to, float d) {
    return MakeTransformTween(t, Prop::Position, {0, to, 0, 0}, d, 2, false);
}
TweenHandle TweenLocalPosition(Transform& t, Vec3 to, float d) {
    return MakeTransformTween(t, Prop::LocalPosition, FromVec(to), d, 7, false);
}
TweenHandle TweenLocalPositionX(Transform& t, float to, float d) {
    return MakeTransformTween(t, Prop::LocalPosition, {to, 0, 0, 0}, d, 1, false);
}
TweenHandle TweenLocalPositionY(Transform& t, float to, float d) {
    return MakeTransformTween(t, Prop::LocalPosition, {0, to, 0, 0}, d, 2, false);
}
// Takes an amount to add, not a goal, so it can run together with other moves of the same
// transform.
TweenHandle TweenBlendablePosition(Transform& t, Vec3 delta, float d) {
    return MakeTransformTween(t, Prop::Position, FromVec(delta), d, 7, true);
}
TweenHandle TweenBlendableLocalPosition(Transform& t, Vec3 delta, float d) {
    return MakeTransformTween(t, Prop::LocalPosition, FromVec(delta), d, 7, true);
}
TweenHandle TweenScale(Transform& t, Vec3 to, float d) {
    return MakeTransformTween(t, Prop::Scale, FromVec(to), d, 7, false);
}
TweenHandle TweenScale(Transform& t, float to, float d) {
    return MakeTransformTween(t, Prop::Scale, {to, to, to, 0}, d, 7, false);
}
TweenHandle TweenRotation(Transform& t, float deg, float d) {
    return MakeTransformTween(t, Prop::Rotation, {deg, 0, 0, 0}, d, 7, false);
}
TweenHandle TweenLocalRotation(Transform& t, float deg, float d) {
    return MakeTransformTween(t, Prop::LocalRotation, {deg, 0, 0, 0}, d, 7, false);
}

static TweenHandle Punch(Transform& tr, Prop target, Vec3 punch, float d, int vibrato, float elasticity) {
    TweenHandle h = MakeTransformTween(tr, target, FromVec(punch), d, 7, false);
    if (TweenData* t = Data(h)) {
        // A punch is an additive wave on the property it names.
        t->prop = Prop::Punch;
        t->vibrato = std::max(vibrato, 1);
        t->elasticity = elasticity;
        t->ease = Ease::Linear;
        t->get = [&tr, target]() -> V4 {
            return FromVec(target == Prop::Scale ? tr.LocalScale() : tr.LocalPosition());
        };
        t->set = [&tr, target](V4 v) {
            if (target == Prop::Scale)
                tr.SetLocalScale(ToVec(v));
            else
                tr.SetLocalPosition(ToVec(v));
        };
    }
    return h;
}
TweenHandle TweenPunchScale(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return Punch(t, Prop::Scale, punch, d, vibrato, elasticity);
}
TweenHandle TweenPunchPosition(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return Punch(t, Prop::LocalPosition, punch, d, vibrato, elasticity);
}

TweenHandle TweenFloat(EngineObject* target, std::function<float()> get, std::function<void(float)> set, float to,
                       float d) {
    return MakeCustom(
        target,
        [get = std::move(get)]() -> V4 {
            float v = get ? get() : 0.f;
            return {v, 0, 0, 0};
        },
        [set = std::move(set)](V4 v) {
            if (set)
                set(v.x);
        },
        {to, 0, 0, 0}, d);
}
TweenHandle TweenVec3(EngineObject* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to,
                      float d) {
    return MakeCustom(
        target, [get = std::move(get)]() { return FromVec(get ? get() : Vec3{}); },
        [set = std::move(set)](V4 v) {
            if (set)
                set(ToVec(v));
        },
        FromVec(to), d);
}
TweenHandle TweenColor(EngineObject* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                       float d) {
    return MakeCustom(
        target, [get = std::move(get)]() { return FromColor(get ? get() : Color{}); },
        [set = std::move(set)](V4 v) {
            if (set)
                set(ToColor(v));
        },
        FromColor(to), d);
}
// Runs a bare number with no object behind it, handing each value to onValue.
TweenHandle TweenValue(float from, float to, float d, std::function<void(float)> onValue) {
    // Getter and setter are separate functions, so they share the number through a shared pointer.
    auto value = std::make_shared<float>(from);
    TweenHandle h = MakeCustom(
        nullptr,
        [value]() -> V4 {
            return {*value, 0, 0, 0};
        },
        [value, fn = std::move(onValue)](V4 v) {
            *value = v.x;
            if (fn)
                fn(v.x);
        },
        {to, 0, 0, 0}, d);
    if (TweenData* t = Data(h)) {
        t->fromValue = {from, 0, 0, 0};
        t->fromGiven = true;
    }
    return h;
}

// Matches only the very object the tween was made with, by address.
static bool Targets(const TweenData& t, const EngineObject& target) {
    return t.used && !t.dead && t.targetKey == &target;
}

int KillTweens(const EngineObject& target, bool complete) {
    TweenSystem* s = System();
    if (!s)
        return 0;
    // Handles are collected first, because killing compacts order_ and callbacks may change it.
    // One that dies in the meantime is no longer found, so its Kill does nothing.
    std::vector<TweenHandle> found;
    for (uint32_t slot : s->order_) {
        TweenData& t = s->slots_[slot];
        if (Targets(t, target))
            found.emplace_back(slot, t.generation);
    }
    for (auto& h : found)
        h.Kill(complete);
    return static_cast<int>(found.size());
}

int CountTweens(const EngineObject& target) {
    TweenSystem* s = System();
    if (!s)
        return 0;
    int n = 0;
    for (uint32_t slot : s->order_)
        n += Targets(s->slots_[slot], target) ? 1 : 0;
    return n;
}

int ActiveTweenCount() {
    TweenSystem* s = System();
    if (!s)
        return 0;
    int n = 0;
    for (uint32_t slot : s->order_) {
        const TweenData& t = s->slots_[slot];
        n += t.used && !t.dead ? 1 : 0;
    }
    return n;
}

void KillAllTweens() {
    TweenSystem* s = System();
    if (!s)
        return;
    for (uint32_t slot : s->order_)
        s->Kill(s->slots_[slot], true);
    s->Compact();
}

// ---- timeline ----

Timeline::Timeline() {
    TweenSystem* s = System();
    if (!s)
        return;
    auto [t, h] = s->Make();
    t->prop = Prop::Timeline;
    t->ease = Ease::Linear;
    handle_ = h;
}

// Puts a tween under the timeline's control at the given time. Refuses the timeline itself and a
// tween that already sits in a timeline, which would otherwise be driven twice.
static void Place(TweenHandle& timeline, TweenHandle tween, float at, bool append) {
    TweenSystem* s = System();
    TweenData* tl = Data(timeline);
    TweenData* t = Data(tween);
    if (!s || !tl || !t || t == tl || t->inTimeline)
        return;
    if (t->loops < 0)
        t->loops = 1; // an endless tween cannot sit inside a timeline
    t->inTimeline = true;
    // Drops a base read earlier, so a relative move starts from where the children before it have
    // left the target.
    t->baseTaken = false;
    t->playing = true;
    // Has the next Compact take the tween out of order_.
    s->dirty_ = true;
    tl->children.push_back({tween.Slot(), tween.Generation(), at});
    if (append)
        tl->lastStart = at;
    // With a start of 1, a delay of 0.5 and two cycles of 2 seconds, the length becomes 5.5, and
    // the next Append starts there. A timeline used as a child should be filled before it is
    // placed, since its length is measured here.
    tl->length = std::max(tl->length, at + t->delay + t->Total());
    // Total and Advance work from duration, so it has to follow every change of length.
    tl->duration = tl->length;
}

Timeline& Timeline::Append(TweenHandle tween) {
    if (TweenData* tl = Data(handle_))
        Place(handle_, tween, tl->length, true);
    return *this;
}
// Starts together with the last appended or joined tween, or at 0 if there is none. Insert and
// AppendInterval do not move that point.
Timeline& Timeline::Join(TweenHandle tween) {
    if (TweenData* tl = Data(handle_))
        Place(handle_, tween, tl->lastStart, true);
    return *this;
}
Timeline& Timeline::Insert(float at, TweenHandle tween) {
    Place(handle_, tween, std::max(at, 0.f), false);
    return *this;
}
Timeline& Timeline::AppendInterval(float seconds) {
    if (TweenData* tl = Data(handle_)) {
        tl->length += std::max(seconds, 0.f);
        tl->duration = tl->length;
    }
    return *this;
}
Timeline& Timeline::AppendCallback(std::function<void()> fn) {
    // Takes the current end as its time, so a tween appended next starts at the same moment.
    if (TweenData* tl = Data(handle_))
        tl->callbacks.push_back({tl->length, std::move(fn)});
    return *this;
}
Timeline& Timeline::InsertCallback(float at, std::function<void()> fn) {
    if (TweenData* tl = Data(handle_)) {
        tl->callbacks.push_back({std::max(at, 0.f), std::move(fn)});
        // Extends the timeline if needed, as play would otherwise stop before reaching the
        // callback.
        tl->length = std::max(tl->length, at);
        tl->duration = tl->length;
    }
    return *this;
}
float Timeline::Duration() const {
    TweenData* tl = Data(handle_);
    return tl ? tl->length : 0.f;
}

} // namespace engine
