/*
 * Builds a JSON snapshot of the world and optionally writes it to a file. DumpWorld gathers the
 * scenes, then DumpObject walks each root's subtree and appends to one flat array, where the path
 * and parent fields carry the hierarchy. Screen positions, renderers and component states are
 * asked of the Inspect hooks, so RegisterEngineTypes should have set those before a dump is taken.
 */
#include "engine/top/dump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/sound_log.h"
#include "engine/core/inspect.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/prefs.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {

using Json = nlohmann::json;

Json V3(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// Appends the object, then its children, so a parent comes before its descendants in the array. An
// object that is no longer alive is left out together with its subtree. The scratch vector is
// shared through the recursion to reuse its storage; that works because its contents are used up
// before the first child is visited.
void DumpObject(const SceneObject& o, Json& out, std::vector<RendererInfo>& scratch) {
    if (!o.Alive())
        return;
    const Transform& t = o.GetTransform();
    Json j;
    j["path"] = o.Path();
    j["active"] = o.ActiveSelf();
    j["activeInHierarchy"] = o.ActiveInHierarchy();
    j["layer"] = o.Layer();
    // Relative to the parent, while "world" below is the absolute position.
    j["position"] = V3(t.LocalPosition());
    const Vec3 w = t.Position();
    j["world"] = V3(w);
    // Interface objects go through their own canvas; a world object through the main camera.
    if (auto place = Inspect::ObjectScreen(o)) {
        j["screen"] = Json::array({place->point.x, place->point.y});
        if (place->hasRect)
            j["screenRect"] = Json::array({place->rect.x, place->rect.y, place->rect.width, place->rect.height});
    } else if (auto s = Inspect::WorldToScreen(w)) {
        j["screen"] = Json::array({s->x, s->y});
    } else {
        // Neither a canvas nor a camera could place the object; the key stays, with null as its
        // value.
        j["screen"] = nullptr;
    }
    j["parent"] = t.Parent() ? Json(t.Parent()->Object().Path()) : Json(nullptr);
    Json comps = Json::array();
    Json disabled = Json::array();
    for (Component* c : o.Components()) {
        comps.push_back(c->TypeName());
        if (!c->Enabled())
            disabled.push_back(c->TypeName());
    }
    j["components"] = std::move(comps);
    // Disabled components appear in "components" as well; this key is present only when there is
    // at least one.
    if (!disabled.empty())
        j["disabled"] = std::move(disabled);
    // Drops the entries of the object visited before.
    scratch.clear();
    Inspect::ListRenderers(o, scratch);
    Json rs = Json::array();
    for (const RendererInfo& r : scratch) {
        rs.push_back({{"type", r.type},
                      {"sortingLayer", r.sortingLayer},
                      {"order", r.order},
                      {"mask", r.mask},
                      {"color", Json::array({r.color.r, r.color.g, r.color.b, r.color.a})}});
        if (!r.sprite.empty())
            rs.back()["sprite"] = r.sprite;
    }
    j["renderers"] = std::move(rs);
    if (const auto* animator = o.GetComponent<Animator>())
        j["animatorState"] = animator->CurrentStateName();
    std::vector<std::pair<std::string, double>> states;
    Inspect::ListStates(o, states);
    if (!states.empty()) {
        // Should two states share a key, the later one wins.
        Json s = Json::object();
        for (const auto& [key, value] : states)
            s[key] = value;
        j["state"] = std::move(s);
    }
    out.push_back(std::move(j));
    for (const Transform* c : t.Children())
        DumpObject(c->Object(), out, scratch);
}

} // namespace

std::string DumpWorld(World& world) {
    Json d;
    d["frame"] = world.FrameCount();
    d["time"] = world.Now();
    const Rect sa = Screen::SafeArea();
    d["screen"] = {{"size", Json::array({Screen::Width(), Screen::Height()})},
                   {"safeArea", Json::array({sa.x, sa.y, sa.width, sa.height})}};
    Json scenes = Json::array();
    // A copy of the list, so adding the persistent scene below leaves the world's own list alone.
    // That scene is added only when it has root objects.
    std::vector<Scene*> all = world.LoadedScenes();
    if (!world.PersistentScene().RootObjects().empty())
        all.push_back(&world.PersistentScene());
    for (Scene* s : all)
        scenes.push_back({{"name", s->Name()}, {"active", s == world.ActiveScene()}});
    d["scenes"] = std::move(scenes);
    Json objects = Json::array();
    std::vector<RendererInfo> scratch;
    for (Scene* s : all)
        for (SceneObject* r : s->RootObjects())
            DumpObject(*r, objects, scratch);
    d["objects"] = std::move(objects);
    Json prefs = Json::object();
    // The visit stores each value under its own type, so numbers stay numbers and strings stay
    // strings in the JSON.
    Prefs::ForEach([&](const std::string& k, const PrefValue& v) { std::visit([&](auto& x) { prefs[k] = x; }, v); });
    d["prefs"] = std::move(prefs);
    LogHistory::FlushRepeats();
    d["log"] = LogHistory::RecentText(200);
    Json sounds = Json::array();
    for (const SoundEvent& e : SoundLog::Recent(200))
        sounds.push_back({{"event", SoundLog::KindName(e.kind)},
                          {"clip", e.clip},
                          {"time", e.time},
                          {"volume", e.volume},
                          {"loop", e.loop}});
    d["sounds"] = std::move(sounds);
    // One space of indent, and invalid UTF-8 is replaced; the default handler would throw and lose
    // the whole dump over one bad string.
    return d.dump(1, ' ', false, Json::error_handler_t::replace);
}

bool WriteDump(World& world, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        LogError("dump: cannot write " + path);
        return false;
    }
    // The dump is built only once the file is open, so a bad path returns without walking the
    // world.
    out << DumpWorld(world) << '\n';
    return static_cast<bool>(out);
}

} // namespace engine
