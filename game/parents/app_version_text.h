// AppVersionText: writes the application's version into a plain label (its setting, else the label on its own
// object) on its first frame; without a label it does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "engine/ui/graphic.h"

class AppVersionText : public engine::Component {
public:
    engine::Ref<engine::Text> versionText;

    void Awake() override;
    void Start() override;

    static void Reflect(engine::StructBuilder<AppVersionText>& r) {
        r.Field("versionText", &AppVersionText::versionText);
    }
};
