/*
 * Keeps one shared list of open layers and decides once for each press which of them owns it. Open
 * adds an entry under a fresh id and Close removes it. The first TakesBackPress of a press stores
 * the winner beside the press's serial, and later asks are compared with that stored answer, even
 * if layers have opened or closed since.
 */
#include "game/shell/back_key.h"

#include <algorithm>
#include <vector>

#include "engine/core/keys.h"
#include "engine/data/reflection.h"

namespace {

struct OpenLayer {
    uint32_t id;
    int height;
};

std::vector<OpenLayer>& OpenLayers() {
    static std::vector<OpenLayer> layers; // in opening order
    return layers;
}
uint32_t g_nextId = 0;

// One press and the layer it belongs to, fixed at its first ask.
struct Press {
    uint64_t serial = 0;
    uint32_t winner = 0;
};
Press g_press;

uint32_t TopId() {
    const auto& layers = OpenLayers();
    uint32_t id = 0;
    int best = -1;
    // Starting from -1 lets a Scene layer at height 0 win, and >= lets a later equal replace an
    // earlier one: heights 10, 20, 20 give the third layer.
    for (const OpenLayer& l : layers)
        if (l.height >= best) {
            best = l.height;
            id = l.id;
        }
    return id;
}

} // namespace

BackLayer& BackLayer::operator=(BackLayer&& o) noexcept {
    if (this != &o) {
        // The entry held so far must leave the list before its id is overwritten, or nothing could
        // remove it afterwards.
        Close();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void BackLayer::Open(int height) {
    // Opening again drops the old entry and appends a new one, so the layer then ranks as the
    // latest among equals.
    Close();
    id_ = ++g_nextId;
    OpenLayers().push_back({id_, height});
}

void BackLayer::Close() {
    if (id_ == 0)
        return;
    std::erase_if(OpenLayers(), [this](const OpenLayer& l) { return l.id == id_; });
    id_ = 0;
}

bool BackLayer::TakesBackPress() {
    if (id_ == 0 || !engine::Keys::WentDown(engine::Key::Escape))
        return false;
    const uint64_t serial = engine::Keys::Presses(engine::Key::Escape);
    if (g_press.serial != serial) {
        g_press.serial = serial;
        g_press.winner = TopId();
    }
    if (g_press.winner != id_)
        return false;
    // Ids start at 1, so 0 matches no open layer and even the winner gets false if it asks again
    // during this press.
    g_press.winner = 0; // taken
    return true;
}

int BackLayer::TopHeight() {
    int best = -1;
    for (const OpenLayer& l : OpenLayers())
        best = std::max(best, l.height);
    return best;
}

void BackKey::OnEnable() {
    layer_.Open(BackLayer::Scene);
}

void BackKey::OnDisable() {
    layer_.Close();
}

void BackKey::Update() {
    if (layer_.TakesBackPress())
        OnBack.Invoke();
}

void BackKey::Reflect(engine::StructBuilder<BackKey>& r) {
    r.Field("OnBack", &BackKey::OnBack);
}
