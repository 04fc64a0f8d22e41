#include "game/play/opneable.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/sprite_renderer.h"

void Opneable::Awake() {
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void Opneable::Start() {
    Close();
}

void Opneable::OnPointerClick(engine::PointerEventData&) {
    if (_open)
        Close();
    else
        Open();
}

void Opneable::Close() {
    _open = false;
    if (_spriteRenderer)
        _spriteRenderer->sprite = CloseSprite;
    if (Inside)
        Inside->SetActive(false);
    if (Outside)
        Outside->SetActive(true);
}

void Opneable::Open() {
    _open = true;
    if (_spriteRenderer)
        _spriteRenderer->sprite = OpenSprite;
    if (Inside)
        Inside->SetActive(true);
    if (Outside)
        Outside->SetActive(false);
}

void Opneable::Reflect(engine::StructBuilder<Opneable>& r) {
    r.Field("OpenSprite", &Opneable::OpenSprite)
        .Field("CloseSprite", &Opneable::CloseSprite)
        .Field("Outside", &Opneable::Outside)
        .Field("Inside", &Opneable::Inside)
        .Field("hideContentOnClose", &Opneable::hideContentOnClose)
        .Op("Open", &Opneable::Open)
        .Op("Close", &Opneable::Close);
}
