// The back key (Escape on the desktop, the back button on a phone). One press does one thing: every layer that
// answers it holds a BackLayer while it is open, and in a frame in which the key went down only the top-most open
// layer is told to act. From the top: a cover (transition or start-up), the rating prompt, the parents' gate, the
// parents' panel, then the scene's own way back (BackKey, e.g. a room's LoadScene("02_Main")).
#pragma once

#include <cstdint>

#include "engine/core/bound_event.h"
#include "engine/core/component.h"

namespace engine {
template <class S> class StructBuilder;
}

// An open layer's claim on the back key; it ends when closed or destroyed. Movable, not copyable.
class BackLayer {
public:
    enum Height : int { Scene = 0, ParentsPanel = 10, ParentsGate = 20, RatePrompt = 30, Cover = 100 };

    BackLayer() = default;
    ~BackLayer() { Close(); }
    BackLayer(BackLayer&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    BackLayer& operator=(BackLayer&& o) noexcept;
    BackLayer(const BackLayer&) = delete;
    BackLayer& operator=(const BackLayer&) = delete;

    void Open(int height);
    void Close();
    bool IsOpen() const { return id_ != 0; }
    // True once, in a frame in which the back key went down, when this layer is the top-most open one (the later
    // opened wins between equals). The winner is fixed at the frame's first ask, so the order in which layers ask,
    // or one closing as it acts, never lets a second layer take the same press.
    bool TakesBackPress();

    // The height of the top-most open layer, or -1 when none is open.
    static int TopHeight();

private:
    uint32_t id_ = 0;
};

class BackKey : public engine::Component {
public:
    engine::BoundEvent<> OnBack;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Reflect(engine::StructBuilder<BackKey>& r);

private:
    BackLayer layer_;
};
