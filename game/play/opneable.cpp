/*
 * Taps, bound events, the first frame and a restore all go through SetOpen, which keeps the flag,
 * the sprite and the Inside and Outside objects in step.
 */
#include "game/play/opneable.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/audio_manager.h"
#include "game/play/house_changes.h"

void Opneable::Awake() {
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void Opneable::Start() {
    // Without a Restore this closes the prop, even if Open() was called before the first frame.
    SetOpen(startOpen_);
}

void Opneable::Restore(bool open) {
    // Remembered for Start, which applies the state again and would otherwise close the prop.
    startOpen_ = open;
    SetOpen(open);
}

void Opneable::OnPointerClick(engine::PointerEventData&) {
    if (_open)
        Close();
    else
        Open();
    // _open already holds the new state here, so a tap that opens picks OpenClip.
    if (AudioManager::Instance)
        AudioManager::Instance->PlayClip(_open ? OpenClip : CloseClip);
}

void Opneable::Close() {
    SetOpen(false);
}

void Opneable::Open() {
    SetOpen(true);
}

void Opneable::SetOpen(bool open) {
    // Compared before _open is overwritten, so a repeated Open() or the first frame's closing of a
    // closed prop marks nothing. The looks below are still applied, since the scene may show
    // something else.
    if (open != _open)
        HouseChanges::Mark();
    _open = open;
    if (_spriteRenderer)
        _spriteRenderer->sprite = open ? OpenSprite : CloseSprite;
    if (Inside)
        Inside->SetActive(open);
    if (Outside)
        Outside->SetActive(!open);
}

void Opneable::Reflect(engine::StructBuilder<Opneable>& r) {
    r.Field("OpenSprite", &Opneable::OpenSprite)
        .Field("CloseSprite", &Opneable::CloseSprite)
        .Field("OpenClip", &Opneable::OpenClip)
        .Field("CloseClip", &Opneable::CloseClip)
        .Field("Outside", &Opneable::Outside)
        .Field("Inside", &Opneable::Inside)
        .Field("hideContentOnClose", &Opneable::hideContentOnClose)
        .Op("Open", &Opneable::Open)
        .Op("Close", &Opneable::Close);
}
