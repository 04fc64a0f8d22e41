/*
 * Copies a template in two passes. CopyTree builds the objects and components, noting each source
 * and its copy in the CopyContext; CopyFields then runs over the collected pairs once every target
 * exists. The root is held throughout, so nothing wakes half filled.
 */
#include "engine/data/instantiate.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"

namespace engine {
namespace {

struct Pair {
    const Component* from;
    Component* to;
};

SceneObject& CopyTree(const SceneObject& src, Scene& scene, Transform* parent, CopyContext& cc,
                      std::vector<Pair>& pairs) {
    auto owned = std::make_unique<SceneObject>(src.Name(), &scene);
    SceneObject& o = *owned;
    // Only the root is held; children are attached beneath it before they get components.
    if (!parent)
        o.SetHeld(true);
    scene.Adopt(std::move(owned));
    if (parent)
        o.AttachInitial(parent); // roots are placed by the caller
    o.SetActive(src.ActiveSelf());
    o.SetLayer(src.Layer());
    const Transform& st = src.GetTransform();
    o.GetTransform().SetLocalPose(st.LocalPosition(), st.LocalRotation(), st.LocalScale());
    cc.Add(&src, &o);
    cc.Add(&st, &o.GetTransform());
    for (Component* c : src.Components()) {
        std::unique_ptr<Component> copy = ComponentRegistry::Clone(*c, cc);
        // Without a copy there is neither a mapping nor a pair for this component.
        if (!copy) {
            LogWarning("Instantiate: " + c->TypeName() + " on '" + src.Name() + "' is not registered; not copied");
            continue;
        }
        Component& added = o.AddComponent(std::move(copy)); // inactive: no Awake yet
        cc.Add(c, &added);
        pairs.push_back({c, &added});
    }
    for (Transform* child : st.Children())
        if (child->Object().Alive())
            CopyTree(child->Object(), scene, &o.GetTransform(), cc, pairs);
    return o;
}

} // namespace

SceneObject& Instantiate(const SceneObject& tmpl, Transform* parent) {
    World* w = World::Current();
    assert(w && "Instantiate needs a World");
    Scene* scene = parent ? parent->Object().Scene() : w->ActiveScene();
    if (!scene)
        scene = &w->CreateScene("Untitled");
    CopyContext cc;
    std::vector<Pair> pairs;
    SceneObject& root = CopyTree(tmpl, *scene, nullptr, cc, pairs);
    // A component on the first child may refer to the second, which had no copy yet when Clone
    // ran.
    for (const Pair& p : pairs)
        ComponentRegistry::CopyFields(*p.from, *p.to, cc);
    // The order matters: placed first, then released, then activated, so components wake with
    // their parent and fields set.
    root.AttachInitial(parent);
    root.SetHeld(false);
    root.RefreshActive();
    return root;
}

SceneObject& Instantiate(const SceneObject& tmpl, Vec3 worldPosition, Transform* parent) {
    SceneObject& o = Instantiate(tmpl, parent);
    // Moved after activation, so whatever RefreshActive sets off still sees the template's pose.
    o.GetTransform().SetPosition(worldPosition);
    return o;
}

} // namespace engine
