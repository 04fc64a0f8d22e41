/*
 * Keeps four replaceable callbacks and forwards each query to the matching one. A query made
 * before its setter has run does nothing or returns an empty optional, so callers need no check of
 * their own.
 */
#include "engine/core/inspect.h"

namespace engine {
namespace {
// A function-local static is built on first use, so a hook can be registered even during another
// file's static initialisation.
Inspect::RendererLister& lister() {
    static Inspect::RendererLister f;
    return f;
}
Inspect::WorldToScreenFn& toScreen() {
    static Inspect::WorldToScreenFn f;
    return f;
}
Inspect::ObjectScreenFn& objectScreen() {
    static Inspect::ObjectScreenFn f;
    return f;
}
Inspect::StateLister& stateLister() {
    static Inspect::StateLister f;
    return f;
}
} // namespace

void Inspect::SetRendererLister(RendererLister fn) {
    lister() = std::move(fn);
}
void Inspect::ListRenderers(const SceneObject& o, std::vector<RendererInfo>& out) {
    // Calling an empty std::function throws, hence the test; without a hook, out stays as it was.
    if (lister())
        lister()(o, out);
}
void Inspect::SetStateLister(StateLister fn) {
    stateLister() = std::move(fn);
}
void Inspect::ListStates(const SceneObject& o, std::vector<std::pair<std::string, double>>& out) {
    if (stateLister())
        stateLister()(o, out);
}
void Inspect::SetWorldToScreen(WorldToScreenFn fn) {
    toScreen() = std::move(fn);
}
std::optional<Vec2> Inspect::WorldToScreen(Vec3 world) {
    if (!toScreen())
        return std::nullopt;
    return toScreen()(world);
}
void Inspect::SetObjectScreen(ObjectScreenFn fn) {
    objectScreen() = std::move(fn);
}
std::optional<ScreenPlace> Inspect::ObjectScreen(const SceneObject& o) {
    if (!objectScreen())
        return std::nullopt;
    return objectScreen()(o);
}

} // namespace engine
