// Orthographic camera component. It shows 2 * OrthographicSize() world units of height and Aspect() times that of
// width, centred on its object's world position (the game's cameras never turn, so rotation is ignored). Screen
// points are pixels of the whole screen with the origin at the bottom left; viewport points run 0..1 over it; the
// z of a screen or viewport point is the depth in front of the camera (world z minus camera z), so a point at depth
// 0 of the screen lies in the camera's own plane. An enabled camera takes its scene's main-camera slot when empty,
// and runs the enabled hook for its world (the app installs pointer input there: a world that shows can be touched).
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

template <class S> class StructBuilder;

// The conversions on plain values, for the Camera and for code that has no camera object.
struct OrthoView {
    Vec3 position{};
    float size = 5.0f;           // half the visible height in world units
    float aspect = 16.0f / 9.0f; // width over height
    float pixelWidth = 1280.0f;
    float pixelHeight = 720.0f;

    Vec3 ViewportToWorld(Vec3 v) const;
    Vec3 WorldToViewport(Vec3 w) const;
    Vec3 ScreenToViewport(Vec3 s) const;
    Vec3 ViewportToScreen(Vec3 v) const;
    Vec3 ScreenToWorld(Vec3 s) const { return ViewportToWorld(ScreenToViewport(s)); }
    Vec3 WorldToScreen(Vec3 w) const { return ViewportToScreen(WorldToViewport(w)); }
};

class Camera : public Component {
public:
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    bool Orthographic() const { return true; }
    // Screen width over height, unless SetAspect fixed it.
    float Aspect() const;
    void SetAspect(float aspect) { aspectOverride_ = aspect; }
    void ResetAspect() { aspectOverride_ = 0.0f; }
    int PixelWidth() const;
    int PixelHeight() const;
    Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c) { backgroundColor_ = c; }
    // Visible world rectangle (x, y of the bottom-left corner).
    Rect WorldRect() const;

    Vec3 ScreenToWorldPoint(Vec3 screen) const { return View().ScreenToWorld(screen); }
    Vec3 WorldToScreenPoint(Vec3 world) const { return View().WorldToScreen(world); }
    Vec3 WorldToViewportPoint(Vec3 world) const { return View().WorldToViewport(world); }
    Vec3 ViewportToWorldPoint(Vec3 viewport) const { return View().ViewportToWorld(viewport); }
    Vec3 ScreenToViewportPoint(Vec3 screen) const { return View().ScreenToViewport(screen); }
    Vec3 ViewportToScreenPoint(Vec3 viewport) const { return View().ViewportToScreen(viewport); }
    OrthoView View() const;

    // The active scene's main camera, else the first main camera of any loaded scene; null when none.
    static Camera* Main();
    // Runs with the camera's world each time a camera is enabled.
    static void SetEnabledHook(std::function<void(World&)> hook);

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(StructBuilder<Camera>& r);

private:
    float orthographicSize_ = 5.0f;
    float aspectOverride_ = 0.0f;
    Color backgroundColor_{0.19f, 0.30f, 0.47f, 1.0f};
};

} // namespace engine
