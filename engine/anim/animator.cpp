/*
 * Plays an animator controller on a scene object: each frame the runtime moves its state and clip
 * time on, the current state's tracks are sampled and written to the object or its descendants,
 * and then the animation events passed on the way are called. AnimatorWorld drives this from a
 * hook in the Tweens phase, over the animators that OnEnable registered and OnDisable has not yet
 * removed. Triggers, parameters and Play go straight to the runtime. Events reach components by
 * name through the component registry.
 */
#include "engine/anim/animator.h"

#include "engine/core/render_log.h"
#include "engine/data/component_registry.h"
#include "engine/data/reflection.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

// The operations registered here can also be called by name from an animation event, since
// FireEvent looks its function up in the component's registered type.
void Animator::Reflect(StructBuilder<Animator>& r) {
    r.Field("runtimeAnimatorController", &Animator::runtimeAnimatorController)
        .Field("speed", &Animator::speed)
        .Op("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger))
        .Op("ResetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::ResetTrigger))
        .Op("Play", static_cast<void (Animator::*)(std::string_view)>(&Animator::Play));
}

// The path field receives the controller's name, or an empty string for null. Setting ready_ makes
// a later OnEnable reset the runtime without going through Awake.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    runtimeAnimatorController.handle = std::const_pointer_cast<AnimatorController>(c);
    runtimeAnimatorController.path = c ? c->name : std::string();
    runtime_.Reset(c);
    ready_ = true;
}

// An already assigned handle wins; the path is loaded only when there is no handle.
void Animator::Awake() {
    if (!runtimeAnimatorController.handle && !runtimeAnimatorController.path.empty())
        runtimeAnimatorController.Load();
    runtime_.Reset(runtimeAnimatorController.handle);
    ready_ = true;
}

// Either branch resets the runtime exactly once, so enabling again does not carry on from where
// the animator was disabled. OnEnable may come before Awake, in which case it runs Awake itself.
void Animator::OnEnable() {
    if (!ready_)
        Awake();
    else
        runtime_.Reset(runtimeAnimatorController.handle);
    if (World* w = World::Current())
        w->Extension<AnimatorWorld>().Add(*this);
}

void Animator::OnDisable() {
    if (World* w = World::Current())
        w->Extension<AnimatorWorld>().Remove(*this);
}

void Animator::SetTrigger(std::string_view n) {
    runtime_.SetTrigger(n);
}
void Animator::ResetTrigger(std::string_view n) {
    runtime_.ResetTrigger(n);
}
void Animator::SetInteger(std::string_view n, int v) {
    runtime_.SetInteger(n, v);
}
void Animator::SetBool(std::string_view n, bool v) {
    runtime_.SetBool(n, v);
}
void Animator::SetFloat(std::string_view n, float v) {
    runtime_.SetFloat(n, v);
}
void Animator::Play(std::string_view s) {
    runtime_.Play(s);
}

std::string Animator::CurrentStateName() const {
    const ControllerState* s = runtime_.CurrentStateData();
    return s ? s->name : std::string();
}

// An empty path means the animator's own object; other paths are looked up from its transform.
// Null means not found: Apply skips that track, FireEvent logs it.
SceneObject* Animator::Target(const std::string& path) {
    if (path.empty())
        return &Object();
    Transform* t = GetTransform().Find(path);
    return t ? &t->Object() : nullptr;
}

// The pose is applied before the events fire, so handlers see the objects as they stand at the new
// clip time. Speed scales the step: at 0.5, a 0.02 s frame advances 0.01 s.
void Animator::Advance(float dt) {
    if (!runtime_.Controller())
        return;
    fired_.clear();
    runtime_.Advance(dt * speed, fired_);
    Apply();
    const AnimatorController* c = runtime_.Controller();
    for (auto [state, event] : fired_) {
        // A handler may destroy or disable this animator; the events still queued are then
        // dropped.
        if (!Alive() || !IsActiveAndEnabled())
            break;
        FireEvent(c->states[static_cast<std::size_t>(state)].events[static_cast<std::size_t>(event)]);
    }
}

// An empty path yields a null sprite and is not stored.
SpriteRef Animator::Frame(const std::string& path) {
    if (path.empty())
        return nullptr;
    // Held for the animator's life: a blink or a walk cycle comes back to its frames, which stay loaded.
    for (const SpriteRef& f : frames_)
        if (f->path == path)
            return f;
    return frames_.emplace_back(LoadSprite(path));
}

// Targets are looked up again on every call and values are written outright, so a track overrides
// whatever else changed its property since the last frame, and the later of two tracks on one
// property wins.
void Animator::Apply() {
    const ControllerState* s = runtime_.CurrentStateData();
    if (!s)
        return;
    float t = runtime_.ClipTime();
    for (const Track& track : s->tracks) {
        SceneObject* o = Target(track.target);
        if (!o)
            continue;
        const std::string* text = nullptr;
        float v = SampleTrack(track, t, &text);
        const std::string& p = track.property;
        Transform& tr = o->GetTransform();
        if (p == "active") {
            // The animator's own object is left out, because deactivating it would stop the
            // animator that has to switch it back on.
            if (o != &Object() && o->ActiveSelf() != (v != 0))
                o->SetActive(v != 0);
        } else if (p.rfind("position.", 0) == 0) {
            Vec3 lp = tr.LocalPosition();
            (p.back() == 'x' ? lp.x : p.back() == 'y' ? lp.y : lp.z) = v;
            tr.SetLocalPosition(lp);
        } else if (p == "rotation") {
            tr.SetLocalRotation(v);
        } else if (p == "scale" || p == "scale.x" || p == "scale.y") {
            // Plain "scale" sets x and y and leaves z: a value of 2 turns (1, 1, 1) into (2, 2,
            // 1), while "scale.y" gives (1, 2, 1).
            Vec3 sc = tr.LocalScale();
            if (p != "scale.y")
                sc.x = v;
            if (p != "scale.x")
                sc.y = v;
            tr.SetLocalScale(sc);
        } else if (p == "sprite") {
            // A track without text counts as an empty path, which clears the sprite through Frame.
            // The static string gives the reference something to bind to.
            static const std::string none;
            const std::string& want = text ? *text : none;
            if (auto* sr = o->GetComponent<SpriteRenderer>()) {
                // Comparing paths first avoids setting the same sprite again every frame.
                if (sr->sprite.path != want)
                    sr->SetSprite(Frame(want));
            } else if (auto* img = o->GetComponent<Image>()) {
                if (img->sprite.path != want)
                    img->SetSprite(Frame(want));
            }
        } else if (p.rfind("color.", 0) == 0 || p == "alpha") {
            // "alpha" and "color.a" both write the alpha channel, as does any last letter other
            // than r, g or b.
            char ch = p == "alpha" ? 'a' : p.back();
            auto set = [&](Color& c) { (ch == 'r' ? c.r : ch == 'g' ? c.g : ch == 'b' ? c.b : c.a) = v; };
            if (auto* sr = o->GetComponent<SpriteRenderer>())
                set(sr->color);
            else if (auto* g = o->GetComponent<Graphic>())
                set(g->color);
        } else if (p.rfind("bone.", 0) == 0) {
            auto* sk = o->GetComponent<SkeletonRenderer>();
            // The last dot ends the bone name, so names may contain dots: "bone.arm.l.x" has it at
            // index 10, giving the 5 characters "arm.l" and the field "x". A field not listed
            // below falls through to scaleY.
            std::size_t dot = p.rfind('.');
            Bone* b = sk ? sk->FindBone(std::string_view(p).substr(5, dot - 5)) : nullptr;
            if (!b)
                continue;
            std::string_view f = std::string_view(p).substr(dot + 1);
            (f == "x"          ? b->x
             : f == "y"        ? b->y
             : f == "rotation" ? b->rotation
             : f == "scaleX"   ? b->scaleX
                               : b->scaleY) = v;
        } else if (auto* rt = o->GetComponent<RectTransform>()) {
            if (p.rfind("anchoredPosition.", 0) == 0) {
                Vec2 a = rt->AnchoredPosition();
                (p.back() == 'x' ? a.x : a.y) = v;
                rt->SetAnchoredPosition(a);
            } else if (p.rfind("sizeDelta.", 0) == 0) {
                (p.back() == 'x' ? rt->sizeDelta.x : rt->sizeDelta.y) = v;
            }
        }
    }
}

// Calls at most one operation: the first component, in the object's order, that has the function
// and matches the type name, if one is given. If nothing matches, the event is logged and dropped.
void Animator::FireEvent(const AnimationEvent& e) {
    SceneObject* o = Target(e.target);
    if (!o) {
        RenderLog("animation event " + e.function + ": no object \"" + e.target + "\" under " + Object().Path());
        return;
    }
    for (Component* c : o->Components()) {
        const ComponentType* type = ComponentRegistry::TypeOf(*c);
        if (!type || (!e.component.empty() && type->name != e.component))
            continue;
        const Operation* op = type->FindOperation(e.function);
        if (!op)
            continue;
        // The text is converted to the kind the operation declares. Text that is not a number
        // becomes 0, an Int stops at the first non-digit ("12.7" gives 12), and a Bool is true
        // only for "true" or "1". Other kinds keep the default argument.
        OpArg arg;
        switch (op->argKind) {
        case OpArg::Kind::Float:
            arg = OpArg::Float(std::strtod(e.argument.c_str(), nullptr));
            break;
        case OpArg::Kind::Int:
            arg = OpArg::Int(std::strtoll(e.argument.c_str(), nullptr, 10));
            break;
        case OpArg::Kind::Bool:
            arg = OpArg::Bool(e.argument == "true" || e.argument == "1");
            break;
        case OpArg::Kind::String:
            arg = OpArg::String(e.argument);
            break;
        default:
            break;
        }
        // Returning straight after the call also means the component list, which the operation may
        // have changed, is not walked any further.
        ComponentRegistry::CallOperation(*c, e.function, arg);
        return;
    }
    RenderLog("animation event: no operation " + (e.component.empty() ? "" : e.component + ".") + e.function + " on " +
              o->Path());
}

AnimatorWorld::AnimatorWorld(World& w) : world_(w) {
    hook_ = world_.AddPhaseHook(FramePhase::Tweens, [this](World& world) {
        // Events fired by Advance can enable, disable or destroy animators, so the loop walks a
        // copy. The membership test must come first: it compares only addresses, so a removed
        // animator's pointer is never dereferenced. Animators added during the pass wait for the
        // next frame.
        snapshot_ = animators_;
        for (Animator* a : snapshot_)
            if (std::find(animators_.begin(), animators_.end(), a) != animators_.end() && a->Alive() &&
                a->IsActiveAndEnabled())
                a->Advance(world.DeltaTime());
    });
}

// The hook captures this, so it must not outlive the object.
AnimatorWorld::~AnimatorWorld() {
    world_.RemovePhaseHook(hook_);
}

// A second entry would advance the animator twice per frame, so duplicates are ignored.
void AnimatorWorld::Add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end())
        animators_.push_back(&a);
}
// Keeps the order of the rest, and does nothing if the animator is not in the list.
void AnimatorWorld::Remove(Animator& a) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end());
}

} // namespace engine
