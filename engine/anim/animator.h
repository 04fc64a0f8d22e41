// Animator: runs an animation controller on its object. Parameters are set by game code
// (SetTrigger, SetInteger, SetBool, SetFloat, ResetTrigger); each frame, after tweens and before
// LateUpdate, the state machine advances, the current state's tracks are applied to their targets
// (transform, sprite renderer or image colour and sprite, active flag, skeleton bones, rectangle
// transforms) and crossed animation events call named operations on components. Re-enabling the
// object restarts the controller from its default state, as a panel's opening animation expects.
#pragma once
#include "engine/anim/controller.h"
#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/data/assets.h"
#include "engine/render/sprite.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

template <class S> class StructBuilder;

class Animator : public Component {
public:
    AssetRef<AnimatorController> runtimeAnimatorController;
    float speed = 1;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    int GetInteger(std::string_view name) const { return runtime_.GetInteger(name); }
    bool GetBool(std::string_view name) const { return runtime_.GetBool(name); }
    float GetFloat(std::string_view name) const { return runtime_.GetFloat(name); }
    void Play(std::string_view state);
    bool IsInState(std::string_view state) const { return runtime_.IsInState(state); }
    std::string CurrentStateName() const;
    void SetController(std::shared_ptr<const AnimatorController> c);

    // One step of the state machine and the application of the current state (called by the world).
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(StructBuilder<Animator>& r);

private:
    void Apply();
    SpriteRef Frame(const std::string& path);
    void FireEvent(const AnimationEvent& e);
    SceneObject* Target(const std::string& path);
    ControllerRuntime runtime_;
    std::vector<std::pair<int, int>> fired_;
    std::vector<SpriteRef> frames_; // sprites the tracks have shown
    bool ready_ = false;
};

class AnimatorWorld : public WorldExtension {
public:
    explicit AnimatorWorld(World& w);
    ~AnimatorWorld() override;
    void Add(Animator& a);
    void Remove(Animator& a);

private:
    World& world_;
    World::HookId hook_ = 0;
    std::vector<Animator*> animators_;
    std::vector<Animator*> snapshot_;
};

} // namespace engine
