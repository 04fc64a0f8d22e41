// The cross-promotion button: shows the manager's default picture and link until the remote ones are loaded,
// then the remote ones; PressButton asks the parents' gate to open the
// current link. Without a live RemoteConfigManager it keeps what
// scene data gave it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/notification.h"
#include "engine/ui/graphic.h"

class RemoteButton : public engine::Component {
public:
    engine::Ref<engine::Image> img;
    std::string link;

    void OnEnable() override;
    void OnDisable() override;

    void PressButton();
    static void Reflect(engine::StructBuilder<RemoteButton>& r);

private:
    void GetRemoteInfo();
    void Show(const engine::SpriteRef& sprite, const std::string& url);

    engine::ListenerToken subscription_ = 0;
};
