/*
 * Converts points between screen, viewport and world space, and decides which camera is a scene's
 * main one. Each Camera conversion takes a fresh OrthoView from the transform, the size and the
 * current screen, so nothing cached can go stale. Enabling and disabling cameras keep the scene's
 * main-camera slot filled, and Main() reads those slots.
 */
#include "engine/render/camera.h"

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"

namespace engine {

namespace {
// One hook serves the cameras of all worlds, and setting it replaces the last one. As a
// function-local static it is built on first use, whatever the order of static initialisation.
std::function<void(World&)>& EnabledHook() {
    static std::function<void(World&)> hook;
    return hook;
}
} // namespace

void Camera::SetEnabledHook(std::function<void(World&)> hook) {
    EnabledHook() = std::move(hook);
}

// Viewport 0.5 is the camera's centre. With size 5 and aspect 2, viewport x 1 lies 0.5 * 2 * 5 * 2
// = 10 units to the right of it.
Vec3 OrthoView::ViewportToWorld(Vec3 v) const {
    return {position.x + (v.x - 0.5f) * 2.0f * size * aspect, position.y + (v.y - 0.5f) * 2.0f * size,
            position.z + v.z};
}

// Inverse of ViewportToWorld. A view with no width or height would divide by zero, so that axis
// reports the centre, 0.5.
Vec3 OrthoView::WorldToViewport(Vec3 w) const {
    const float h = 2.0f * size, wd = h * aspect;
    return {wd != 0.0f ? (w.x - position.x) / wd + 0.5f : 0.5f, h != 0.0f ? (w.y - position.y) / h + 0.5f : 0.5f,
            w.z - position.z};
}

Vec3 OrthoView::ScreenToViewport(Vec3 s) const {
    return {pixelWidth > 0.0f ? s.x / pixelWidth : 0.0f, pixelHeight > 0.0f ? s.y / pixelHeight : 0.0f, s.z};
}

Vec3 OrthoView::ViewportToScreen(Vec3 v) const {
    return {v.x * pixelWidth, v.y * pixelHeight, v.z};
}

// An override of zero or less counts as unset. A screen without a size gives 1, which avoids a
// division by zero.
float Camera::Aspect() const {
    if (aspectOverride_ > 0.0f)
        return aspectOverride_;
    const int w = Screen::Width(), h = Screen::Height();
    return w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

int Camera::PixelWidth() const {
    return Screen::Width();
}
int Camera::PixelHeight() const {
    return Screen::Height();
}

OrthoView Camera::View() const {
    OrthoView v;
    v.position = GetTransform().Position();
    v.size = orthographicSize_;
    v.aspect = Aspect();
    v.pixelWidth = static_cast<float>(PixelWidth());
    v.pixelHeight = static_cast<float>(PixelHeight());
    return v;
}

Rect Camera::WorldRect() const {
    const OrthoView v = View();
    const float h = 2.0f * v.size, w = h * v.aspect;
    return {v.position.x - w * 0.5f, v.position.y - h * 0.5f, w, h};
}

Camera* Camera::Main() {
    World* w = World::Current();
    if (!w)
        return nullptr;
    // A slot can still hold a camera that is destroyed, inactive or disabled, so each candidate is
    // checked before it is returned.
    auto live = [](Scene* s) -> Camera* {
        if (!s)
            return nullptr;
        auto* c = dynamic_cast<Camera*>(s->MainCamera());
        return c && c->Alive() && c->IsActiveAndEnabled() ? c : nullptr;
    };
    if (Camera* c = live(w->ActiveScene()))
        return c;
    for (Scene* s : w->LoadedScenes())
        if (Camera* c = live(s))
            return c;
    // The persistent scene is asked last, so a usable main camera in a loaded scene wins over it.
    return live(&w->PersistentScene());
}

void Camera::OnEnable() {
    Scene* s = Object().Scene();
    if (!s)
        return;
    // Runs before the slot is decided, so it also runs for a camera that doesn't become the main
    // one.
    if (EnabledHook())
        EnabledHook()(s->GetWorld());
    auto* current = dynamic_cast<Camera*>(s->MainCamera());
    // A usable main camera keeps its slot, so enabling a second camera doesn't take over the view.
    if (!current || current == this || !current->Alive() || !current->IsActiveAndEnabled())
        s->SetMainCamera(this);
}

void Camera::OnDisable() {
    Scene* s = Object().Scene();
    if (!s || s->MainCamera() != this)
        return;
    // Another enabled camera of the same scene takes over, so the scene keeps a main camera while it has one.
    Camera* next = nullptr;
    for (Camera* c : FindComponents<Camera>())
        if (c != this && c->Object().Scene() == s && c->IsActiveAndEnabled()) {
            next = c;
            break;
        }
    s->SetMainCamera(next);
}

void Camera::Reflect(StructBuilder<Camera>& r) {
    r.Field("orthographicSize", &Camera::orthographicSize_).Field("backgroundColor", &Camera::backgroundColor_);
}

} // namespace engine
