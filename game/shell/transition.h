// The masked scene change. TransitionScene shows the cover, logs "Transition" and drops it from local y 1000 to 0
// over transitionSpeed seconds, then loads the scene in single mode; once it is active "Completed" is logged, the
// cover rises (the drop's curve reversed), the ad manager is asked once for an interstitial, and the cover hides.
// Requests while a change runs join it: the cover stays down until the latest requested scene is active, then
// rises once. Expected under the persistent root; the first live one is Instance, a later one stays idle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/data/assets.h"
#include "engine/tween/tween.h"
#include "game/shell/back_key.h"

namespace engine {
class RectTransform;
class SceneObject;
struct Sprite;
template <class S> class StructBuilder;
} // namespace engine

class Transition : public engine::Component {
public:
    enum class Phase { Idle, Covering, Loading, Uncovering };

    static engine::Ref<Transition> Instance;

    float transitionSpeed = 1;
    engine::Ref<engine::SceneObject> background;
    engine::Ref<engine::RectTransform> mask;
    std::vector<engine::AssetRef<engine::Sprite>> spriteMasks;
    engine::TweenHandle transitionTween;

    void Awake() override;
    void Start() override;

    void TransitionScene(std::string scene);

    Phase CurrentPhase() const { return phase_; }
    // The scene the cover waits for (the latest requested).
    const std::string& PendingScene() const { return latest_; }

    static void Reflect(engine::StructBuilder<Transition>& r);

private:
    engine::Transform* Cover() const;
    float CoverTop() const;
    void Drop();
    void LoadLatest();
    void Loaded(engine::AsyncOperation& op, std::uint64_t request, const std::string& scene);
    void Rise(bool askForAd);
    void Hide();

    Phase phase_ = Phase::Idle;
    std::string latest_;
    std::uint64_t requests_ = 0; // counts TransitionScene calls, so a load knows whether a newer one came
    BackLayer coverLayer_;       // while the cover is up a back press does nothing below it
};

// A plain scene-change button: ChangeScene opens sceneToLoad through the transition.
class LoadScene : public engine::Component {
public:
    std::string sceneToLoad;

    void ChangeScene();

    static void Reflect(engine::StructBuilder<LoadScene>& r);
};
