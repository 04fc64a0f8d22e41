// SetTextParental: binds a label to a text code. On its first frame it finds the label on its own object (a plain
// interface label first, else a rich interface label, else a rich label outside any canvas), shows the code's
// text in the container's language, or "Missing" without a code. It looks the text up again whenever the
// container's language differs from the one shown, and keeps trying while no container exists.
#pragma once

#include "engine/core/component.h"
#include "engine/data/reflection.h"
#include "engine/ui/graphic.h"
#include "game/texts/language_code.h"

#include <string>

class SetTextParental : public engine::Component {
public:
    std::string textCode;
    bool textChanged = false;
    engine::Ref<engine::Text> textComponent;
    engine::Ref<engine::RichText> textProUGUIComponent;
    engine::Ref<engine::RichText> textProComponent;
    std::string text_;
    LanguageCode language_ = LanguageCode::EN;

    std::string GetRawText() const { return text_; }

    void Start() override;
    void Update() override;

    static void Reflect(engine::StructBuilder<SetTextParental>& r) { r.Field("textCode", &SetTextParental::textCode); }

private:
    void Refresh();
    void Write(const std::string& text);
};
