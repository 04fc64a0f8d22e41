/*
 * Finds the label once in Start and from then on keeps its text in step with the shared container
 * through Refresh. The flag textChanged separates two phases: until it is set, Update retries on
 * each frame; afterwards only a change of language causes a new lookup.
 */
#include "game/texts/set_text_parental.h"

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "game/texts/game_texts_container_parental.h"

void SetTextParental::Start() {
    textComponent = GetComponent<engine::Text>();
    if (engine::RichText* rich = GetComponent<engine::RichText>()) {
        if (GetComponentInParent<engine::Canvas>(true))
            textProUGUIComponent = rich;
        else
            textProComponent = rich;
    }
    Write("");
    if (!textCode.empty()) {
        Refresh();
    } else {
        Write("Missing");
        textChanged = true;
    }
}

void SetTextParental::Update() {
    if (!textChanged) {
        Refresh();
        return;
    }
    if (GameTextsContainerParental* texts = GameTextsContainerParental::Instance.Get())
        if (texts->language_ != language_)
            Refresh();
}

void SetTextParental::Refresh() {
    GameTextsContainerParental* texts = GameTextsContainerParental::Instance.Get();
    // Returning before textChanged is set makes the next Update try again.
    if (!texts)
        return;
    engine::Log(textCode);
    // Storing the language used here keeps Update from refreshing again on the next frame.
    language_ = texts->language_;
    text_ = texts->texts_.GetText(language_, textCode);
    Write(text_);
    textChanged = true;
}

void SetTextParental::Write(const std::string& text) {
    if (textComponent)
        textComponent->SetText(text);
    else if (textProUGUIComponent)
        textProUGUIComponent->SetText(text);
    else if (textProComponent)
        textProComponent->SetText(text);
}
