// ExitGate: the parents' gate that stands before every way out of the game. LeaveGame(address) applies the link
// rule and then asks the live gate: it shows its overlay (the year-of-birth pad of the parents' panel) over
// everything, and only a right answer opens the address. A wrong four-digit year, the backdrop or the back key
// closes it and opens nothing; so does leaving without a live gate. One address waits at a time: a newer request
// replaces it. While it is open it is the parents' gate layer of the back key, above the panel and the scene.
#pragma once

#include "engine/core/component.h"
#include "game/shell/back_key.h"

#include <string>
#include <string_view>

namespace engine {
class Animator;
class Text;
template <class S> class StructBuilder;
} // namespace engine

class ExitGate : public engine::Component {
public:
    static inline engine::Ref<ExitGate> Instance;

    engine::Ref<engine::Text> solution;         // the digits typed so far
    engine::Ref<engine::SceneObject> numeros;   // the overlay: backdrop and pad, shown while an address waits
    engine::Ref<engine::Animator> _animNumeros; // receives "CloseTrigger" when the gate closes

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Shows the gate for `address` (already admitted by the link rule).
    void Ask(std::string address);
    void PutChar(int i);
    // Closes without opening anything (backdrop, back key).
    void Close();

    bool IsOpen() const { return !pending_.empty(); }
    const std::string& Pending() const { return pending_; }
    const std::string& Entry() const { return entry_; }

    static void Reflect(engine::StructBuilder<ExitGate>& r);

private:
    void SetEntry(std::string entry);
    void Finish(bool open);

    std::string pending_;
    std::string entry_;
    BackLayer backLayer_;
};

// The one way out of the game: true when the address is admitted and the gate was shown for it.
bool LeaveGame(std::string_view address);
