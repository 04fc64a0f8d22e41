/*
 * Runs a panel with two faces, a number pad and an information view, and picks between them by
 * isAdult. Each accepted PutChar appends to entry_ and has CheckSolution judge the result, which
 * leads to the information view, to a close or to more waiting. Both closes meet in
 * ScheduleDisable, whose delayed Disable switches the object off; OnEnable cancels that delay and
 * starts again from an empty entry. The link methods hand an address to LeaveGame.
 */
#include "game/parents/parental_controller.h"

#include "engine/core/keys.h"
#include "engine/platform/clock.h"
#include "engine/platform/system_info.h"
#include "engine/ui/rect_transform.h"
#include "game/parents/exit_gate.h"
#include "game/parents/parental_gate.h"

void ParentalController::Reflect(engine::StructBuilder<ParentalController>& r) {
    using P = ParentalController;
    // The strings are the keys these members are bound by, so a renamed member must keep its
    // string. isAdult is not among them and starts false.
    r.Field("solution", &P::solution)
        .Field("_animNumeros", &P::_animNumeros)
        .Field("_animInfo", &P::_animInfo)
        .Field("numeros", &P::numeros)
        .Field("info", &P::info)
        .Field("hlg", &P::hlg)
        .Field("URL_MORE_Android", &P::URL_MORE_Android)
        .Field("URL_TWITTER", &P::URL_TWITTER)
        .Field("URL_FACEBOOK", &P::URL_FACEBOOK)
        .Field("URL_INSTAGRAM", &P::URL_INSTAGRAM)
        .Field("URL_TIKTOK", &P::URL_TIKTOK)
        .Field("URL_TAVRIN", &P::URL_TAVRIN)
        .Field("iOSID", &P::iOSID)
        .Field("URL_MORE_IOS", &P::URL_MORE_IOS)
        .Op("PutChar", &P::PutChar)
        .Op("CheckSolution", &P::CheckSolution)
        .Op("CloseNumeros", &P::CloseNumeros)
        .Op("CloseInfo", &P::CloseInfo)
        .Op("CloseFromBackground", &P::CloseFromBackground)
        .Op("Disable", &P::Disable)
        .Op("RateApp", &P::RateApp)
        .Op("MoreGames", &P::MoreGames)
        .Op("OpenTwitter", &P::OpenTwitter)
        .Op("OpenInstagram", &P::OpenInstagram)
        .Op("OpenFacebook", &P::OpenFacebook)
        .Op("OpenTiktok", &P::OpenTiktok)
        .Op("OpenTavrin", &P::OpenTavrin)
        .Op("OpenPrivacy", &P::OpenPrivacy);
}

// Keeps entry_ and the visible text in step; entry_ is what gets judged, so the pad works even
// without a text object.
void ParentalController::SetEntry(std::string entry) {
    entry_ = std::move(entry);
    if (solution)
        solution->SetText(entry_);
}

void ParentalController::ResetLayoutPosition() {
    if (!hlg)
        return;
    if (auto* rect = hlg->GetComponent<engine::RectTransform>())
        rect->SetAnchoredPosition({0, 0});
}

void ParentalController::OnEnable() {
    // A close still pending from before must not shut the panel that has just opened.
    StopRoutine(pendingDisable_);
    SetEntry("");
    ResetLayoutPosition();
    // Exactly one of the two views is on after opening, which CloseFromBackground relies on to
    // choose the right close.
    if (numeros)
        numeros->SetActive(!isAdult);
    if (info)
        info->SetActive(isAdult);
    StartRoutine(Reenable());
    backLayer_.Open(BackLayer::ParentsPanel);
}

// Gives up the back key however the panel was switched off, not just after Disable.
void ParentalController::OnDisable() {
    backLayer_.Close();
}

void ParentalController::Start() {
    ResetLayoutPosition();
}

void ParentalController::Update() {
    if (backLayer_.TakesBackPress())
        CloseFromBackground();
}

// Switches the layout group off at the end of one frame and on at the end of the next. hlg is
// tested after each wait because the reference may have emptied meanwhile.
engine::Routine ParentalController::Reenable() {
    co_await engine::EndOfFrame();
    if (hlg)
        hlg->SetEnabled(false);
    co_await engine::EndOfFrame();
    if (hlg)
        hlg->SetEnabled(true);
}

void ParentalController::PutChar(int i) {
    // Once the year is accepted the pad is done; more taps would only close the panel.
    if (isAdult)
        return;
    // Every tap is judged at once, so no confirm key is needed: in 2024, "199" waits and "1990"
    // (age 34) opens.
    SetEntry(entry_ + std::to_string(i));
    CheckSolution();
}

void ParentalController::CheckSolution() {
    switch (JudgeEntry(entry_, engine::Clock::LocalNow().year)) {
    case GateVerdict::Open:
        isAdult = true;
        if (_animNumeros)
            _animNumeros->SetTrigger("CloseTrigger");
        // The pad is not deactivated here, only sent its close trigger; the next OnEnable switches
        // it off.
        if (info)
            info->SetActive(true);
        StartRoutine(Reenable());
        break;
    case GateVerdict::Close:
        CloseNumeros();
        break;
    case GateVerdict::Wait:
        break;
    }
}

void ParentalController::ScheduleDisable() {
    // A second close restarts the delay instead of adding a second Disable.
    StopRoutine(pendingDisable_);
    pendingDisable_ = Invoke([this] { Disable(); }, kCloseDelay);
}

void ParentalController::CloseNumeros() {
    if (_animNumeros)
        _animNumeros->SetTrigger("CloseTrigger");
    ScheduleDisable();
}

void ParentalController::CloseInfo() {
    if (_animInfo)
        _animInfo->SetTrigger("CloseTrigger");
    ScheduleDisable();
}

void ParentalController::CloseFromBackground() {
    // ActiveSelf reads the view's own flag, the one OnEnable and CheckSolution set.
    if (info && info->ActiveSelf())
        CloseInfo();
    else
        CloseNumeros();
}

void ParentalController::Disable() {
    // The timer has fired, so its handle is dropped before the object goes off and a later
    // StopRoutine finds nothing stale.
    pendingDisable_ = {};
    Object().SetActive(false);
}

void ParentalController::RateApp() {
    LeaveGame("market://details?id=" + engine::SystemInfo::ApplicationId());
}
void ParentalController::MoreGames() {
    LeaveGame(URL_MORE_Android);
}
void ParentalController::OpenTwitter() {
    LeaveGame(URL_TWITTER);
}
void ParentalController::OpenInstagram() {
    LeaveGame(URL_INSTAGRAM);
}
void ParentalController::OpenFacebook() {
    LeaveGame(URL_FACEBOOK);
}
void ParentalController::OpenTiktok() {
    LeaveGame(URL_TIKTOK);
}
void ParentalController::OpenTavrin() {
    LeaveGame(URL_TAVRIN);
}
void ParentalController::OpenPrivacy() {
    // This address is a compiled-in constant, while the other link addresses come from reflected
    // fields or, for RateApp, the application id.
    LeaveGame(kPrivacyPolicyUrl);
}
