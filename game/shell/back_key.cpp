#include "game/shell/back_key.h"

#include "engine/data/reflection.h"
#include "engine/platform/keys.h"
#include "game/parents/exit_gate.h"

void BackKey::Update() {
    // The parents' gate, when it is up, takes the back press instead.
    if (engine::Keys::WentDown(engine::Key::Escape) && !ExitGate::HoldsBackKey())
        OnBack.Invoke();
}

void BackKey::Reflect(engine::StructBuilder<BackKey>& r) {
    r.Field("OnBack", &BackKey::OnBack);
}
