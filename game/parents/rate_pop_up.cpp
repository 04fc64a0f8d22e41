#include "game/parents/rate_pop_up.h"

#include "engine/data/prefs.h"
#include "game/parents/android_rate.h"
#include "game/play/game_manager.h"

void RatePopUp::Show(bool shown) {
    if (PopUp)
        PopUp->SetActive(shown);
    if (shown && PopUp)
        backLayer_.Open(BackLayer::RatePrompt);
    else
        backLayer_.Close();
}

void RatePopUp::Update() {
    // Closed by other means (its object switched off from outside) it no longer holds the back key.
    if (backLayer_.IsOpen() && !(PopUp && PopUp->ActiveInHierarchy()))
        backLayer_.Close();
    if (backLayer_.TakesBackPress())
        No();
}

void RatePopUp::OnDisable() {
    backLayer_.Close();
}

void RatePopUp::Store(int rated) {
    // Saved at once: a phone may end the process without a clean quit.
    engine::Prefs::SetInt(PP_rated, rated);
    engine::Prefs::Save();
}

void RatePopUp::Start() {
    Show(false);
    GameManager* manager = GameManager::Instance.Get();
    if (!manager || manager->RateAsked)
        return;
    manager->RateAsked = true;
    const int rated = engine::Prefs::GetInt(PP_rated, 0);
    if (rated == 1)
        Show(true);
    else if (rated == 0)
        Store(1);
}

void RatePopUp::Yes() {
    Store(2);
    Show(false);
    if (AndroidRate* rate = AndroidRate::Instance.Get())
        rate->RateAndroid();
}

void RatePopUp::No() {
    Store(0);
    Show(false);
}

void RatePopUp::NoMore() {
    Show(false);
    Store(2);
}
