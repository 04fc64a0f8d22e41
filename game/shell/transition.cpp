#include "game/shell/transition.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/data/scenes.h"
#include "engine/render/sprite.h"
#include "engine/ui/rect_transform.h"
#include "game/ads/admob_ads_manager.h"

engine::Ref<Transition> Transition::Instance;

namespace {
constexpr float kCoverTop = 1000;
} // namespace

void Transition::Reflect(engine::StructBuilder<Transition>& r) {
    r.Field("transitionSpeed", &Transition::transitionSpeed)
        .Field("background", &Transition::background)
        .Field("mask", &Transition::mask)
        .Field("spriteMasks", &Transition::spriteMasks)
        .Op("TransitionScene", &Transition::TransitionScene);
}

void Transition::Awake() {
    if (!Instance)
        Instance = this;
}

void Transition::Start() {
    // A request made before the first frame keeps its cover.
    if (phase_ == Phase::Idle && background)
        background->SetActive(false);
}

engine::Transform* Transition::Cover() const {
    return background ? &background->GetTransform() : nullptr;
}

float Transition::CoverTop() const {
    // A cover taller than the drop (a portrait screen) starts and ends wholly above the screen.
    if (background)
        if (auto* rect = background->GetComponent<engine::RectTransform>())
            return std::max(kCoverTop, rect->GetRect().height);
    return kCoverTop;
}

void Transition::TransitionScene(std::string scene) {
    if (background)
        background->SetActive(true);
    coverLayer_.Open(BackLayer::Cover);
    engine::Log("Transition");
    latest_ = std::move(scene);
    ++requests_;
    // Read the scene and prepare its pictures while the cover slides down, so the load after it only builds.
    engine::Scenes::Prefetch(latest_);
    switch (phase_) {
    case Phase::Idle:
    case Phase::Uncovering:
        Drop();
        break;
    case Phase::Covering:
    case Phase::Loading:
        // The running change picks up the latest request once the cover is down or the load is done.
        break;
    }
}

void Transition::Drop() {
    transitionTween.Kill();
    engine::Transform* cover = Cover();
    const bool fromTop = phase_ == Phase::Idle || !cover;
    phase_ = Phase::Covering;
    if (!cover) {
        LoadLatest();
        return;
    }
    // From idle the cover starts at the top; a rising cover turns back from where it is.
    transitionTween = engine::TweenLocalPositionY(*cover, 0, transitionSpeed);
    if (fromTop)
        transitionTween.From(CoverTop());
    engine::Ref<Transition> self(this);
    transitionTween.OnComplete([self] {
        if (Transition* t = self.Get())
            t->LoadLatest();
    });
}

void Transition::LoadLatest() {
    phase_ = Phase::Loading;
    const std::uint64_t request = requests_;
    engine::Ref<Transition> self(this);
    engine::Scenes::LoadAsync(latest_, engine::LoadMode::Single)
        ->OnCompleted([self, request, scene = latest_](engine::AsyncOperation& op) {
            if (Transition* t = self.Get())
                t->Loaded(op, request, scene);
        });
}

void Transition::Loaded(engine::AsyncOperation& op, std::uint64_t request, const std::string& scene) {
    if (request != requests_ && (scene != latest_ || op.Failed())) {
        // Newer requests came during the load: the cover stays down for the latest one.
        LoadLatest();
        return;
    }
    if (op.Failed()) {
        // The scene on show stays; uncover it without asking for an ad.
        engine::LogWarning("Transition to '" + latest_ + "' failed: " + op.Error());
        Rise(false);
        return;
    }
    engine::Log("Completed");
    Rise(true);
}

void Transition::Rise(bool askForAd) {
    phase_ = Phase::Uncovering;
    transitionTween.Kill();
    if (engine::Transform* cover = Cover()) {
        // The drop's ease-out curve played in reverse is an ease-in rise.
        transitionTween =
            engine::TweenLocalPositionY(*cover, CoverTop(), transitionSpeed).SetEase(engine::Ease::InQuad);
        engine::Ref<Transition> self(this);
        transitionTween.OnComplete([self] {
            if (Transition* t = self.Get())
                t->Hide();
        });
    } else {
        Hide();
    }
    if (askForAd)
        if (AdmobAdsManager* ads = AdmobAdsManager::Instance.Get())
            ads->ShowInterstitialAd();
}

void Transition::Hide() {
    phase_ = Phase::Idle;
    transitionTween = {};
    coverLayer_.Close();
    if (background)
        background->SetActive(false);
}

void LoadScene::Reflect(engine::StructBuilder<LoadScene>& r) {
    r.Field("sceneToLoad", &LoadScene::sceneToLoad).Op("ChangeScene", &LoadScene::ChangeScene);
}

void LoadScene::ChangeScene() {
    if (Transition* t = Transition::Instance.Get())
        t->TransitionScene(sceneToLoad);
}
