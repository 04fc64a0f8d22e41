// ExitGate: the parents' gate that stands before every way out of the game. LeaveGame(address) applies the link
// rule and then asks the live gate: it shows its overlay (the year-of-birth pad of the parents' panel) over
// everything, and only a right answer opens the address. A wrong four-digit year, the backdrop or the back key
// closes it and opens nothing; so does leaving without a live gate. One address waits at a time: a newer request
// replaces it. While the gate is open, or in the frame it closed, it holds the back key (HoldsBackKey), so the
// layers below do not take the same press.
#pragma once

#include "engine/core/component.h"

#include <cstdint>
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
    static bool HoldsBackKey();

    static void Reflect(engine::StructBuilder<ExitGate>& r);

private:
    void SetEntry(std::string entry);
    void Finish(bool open);

    std::string pending_;
    std::string entry_;
    std::uint64_t closedFrame_ = 0;
};

// The one way out of the game: true when the address is admitted and the gate was shown for it.
bool LeaveGame(std::string_view address);
