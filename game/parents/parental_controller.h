// ParentalController: the parents' panel. Opening it clears the entry and shows the number pad, or the
// information panel at once after a valid entry earlier in the scene. Digits typed on the pad are judged by
// JudgeEntry against the local calendar year: an adult age opens the information panel, a wrong four-digit
// year closes the panel. Closing fires "CloseTrigger" and deactivates the panel 0.2 s later (one pending close
// at a time, cancelled when the panel opens again); the back key closes it too, when it is the top-most layer. Every
// link goes out through the parents' gate (LeaveGame).
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "game/shell/back_key.h"

#include <string>
#include <string_view>

class ParentalController : public engine::Component {
public:
    static constexpr std::string_view kPrivacyPolicyUrl = "https://tavrin.example/privacy-policy";
    static constexpr double kCloseDelay = 0.2;

    engine::Ref<engine::Text> solution;
    engine::Ref<engine::Animator> _animNumeros;
    engine::Ref<engine::Animator> _animInfo;
    bool isAdult = false;
    engine::Ref<engine::SceneObject> numeros;
    engine::Ref<engine::SceneObject> info;
    engine::Ref<engine::VerticalLayoutGroup> hlg;
    std::string URL_MORE_Android = "market://search?q=pub:Tavrin";
    std::string URL_TWITTER = "https://tavrin.example/";
    std::string URL_FACEBOOK = "https://tavrin.example/";
    std::string URL_INSTAGRAM = "https://tavrin.example/";
    std::string URL_TIKTOK = "https://tavrin.example/";
    std::string URL_TAVRIN = "https://tavrin.example/";
    std::string iOSID;
    std::string URL_MORE_IOS = "https://tavrin.example/";

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void PutChar(int i);
    void CheckSolution();
    void CloseNumeros();
    void CloseInfo();
    void CloseFromBackground();
    void Disable();
    void RateApp();
    void MoreGames();
    void OpenTwitter();
    void OpenInstagram();
    void OpenFacebook();
    void OpenTiktok();
    void OpenTavrin();
    void OpenPrivacy();
    engine::Routine Reenable();

    const std::string& Entry() const { return entry_; }

    static void Reflect(engine::StructBuilder<ParentalController>& r);

private:
    void SetEntry(std::string entry);
    void ScheduleDisable();
    void ResetLayoutPosition();

    std::string entry_;
    engine::RoutineHandle pendingDisable_;
    BackLayer backLayer_;
};
