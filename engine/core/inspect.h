// Hooks through which drawing layers describe objects for the headless dump: the renderers on an object, the
// screen position of a world point (through the main camera) and the screen place of an interface object (through
// its own canvas, whatever the canvas's mode); and the game's states of an object's props ("Opneable.open" 1).
// Empty until a layer registers them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

// Where an interface object shows, in screen pixels (origin bottom left): its pivot point, and the bounds of its
// rectangle when it has one.
struct ScreenPlace {
    Vec2 point;
    bool hasRect = false;
    Rect rect;
};

struct RendererInfo {
    std::string type;
    std::string sortingLayer;
    int order = 0;
    std::string mask; // "None", "VisibleInsideMask", "VisibleOutsideMask"
    Color color;
    std::string sprite; // the picture's content path, when the renderer draws one
};

class Inspect {
public:
    using RendererLister = std::function<void(const SceneObject&, std::vector<RendererInfo>&)>;
    using WorldToScreenFn = std::function<std::optional<Vec2>(Vec3 world)>;
    using ObjectScreenFn = std::function<std::optional<ScreenPlace>(const SceneObject&)>;

    static void SetRendererLister(RendererLister fn);
    static void ListRenderers(const SceneObject& o, std::vector<RendererInfo>& out);
    static void SetWorldToScreen(WorldToScreenFn fn);
    static std::optional<Vec2> WorldToScreen(Vec3 world);
    // Empty for an object outside every canvas.
    static void SetObjectScreen(ObjectScreenFn fn);
    static std::optional<ScreenPlace> ObjectScreen(const SceneObject& o);

    using StateLister = std::function<void(const SceneObject&, std::vector<std::pair<std::string, double>>&)>;
    static void SetStateLister(StateLister fn);
    static void ListStates(const SceneObject& o, std::vector<std::pair<std::string, double>>& out);
};

} // namespace engine
