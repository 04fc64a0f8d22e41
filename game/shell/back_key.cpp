#include "game/shell/back_key.h"

#include "engine/data/reflection.h"
#include "engine/platform/keys.h"

void BackKey::Update() {
    if (engine::Keys::WentDown(engine::Key::Escape))
        OnBack.Invoke();
}

void BackKey::Reflect(engine::StructBuilder<BackKey>& r) {
    r.Field("OnBack", &BackKey::OnBack);
}
