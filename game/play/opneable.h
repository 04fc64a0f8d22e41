// A prop with a closed and an open look (a cupboard): closed shows CloseSprite and Outside and hides Inside; open
// shows OpenSprite and Inside and hides Outside. Each tap toggles and plays OpenClip or CloseClip (when set);
// Open() and Close() from bound events are silent, since whatever calls them (a switch) makes its own sound.
// Every openable starts closed on its first frame, whatever the scene shows, unless the house store restored it
// open.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"
#include "engine/render/sprite.h"

namespace engine {
class SpriteRenderer;
template <class S> class StructBuilder;
} // namespace engine

class Opneable : public engine::Component, public engine::IPointerClickHandler {
public:
    engine::AssetRef<engine::Sprite> OpenSprite;
    engine::AssetRef<engine::Sprite> CloseSprite;
    engine::AssetRef<engine::AudioClip> OpenClip;
    engine::AssetRef<engine::AudioClip> CloseClip;
    engine::Ref<engine::SceneObject> Outside;
    engine::Ref<engine::SceneObject> Inside;
    bool hideContentOnClose = false; // carried for scene data; closing always hides Inside
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;
    bool _open = false;

    void Awake() override;
    void Start() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void Open();
    void Close();
    // The saved state, put back before the first frame (which then keeps it).
    void Restore(bool open);

    static void Reflect(engine::StructBuilder<Opneable>& r);

private:
    void SetOpen(bool open);

    bool startOpen_ = false;
};
