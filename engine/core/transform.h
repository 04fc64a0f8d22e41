// The placement of a SceneObject: local position (z is depth), rotation in degrees about z and scale, a parent
// and children in sibling order. The world matrix is cached and recomputed lazily after a change anywhere
// above. SetParent keeps the world pose by default and appends the child last (same parent: moves it last).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class SceneObject;

class Transform : public EngineObject {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& Object() const { return *owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    void SetLocalPose(Vec3 position, float rotation, Vec3 scale);

    Vec3 Position() const;
    void SetPosition(Vec3 p);
    // World rotation in degrees (sum of the chain's rotations).
    float Rotation() const;
    void SetRotation(float degrees);
    // World scale ignoring rotation-induced skew.
    Vec3 LossyScale() const;
    void Translate(Vec3 delta) { SetPosition(Position() + delta); }

    const Affine& LocalToWorld() const;
    Affine WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const { return LocalToWorld().Apply(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return WorldToLocal().Apply(p); }
    Vec3 TransformVector(Vec3 v) const { return LocalToWorld().ApplyVector(v); }

    Transform* Parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const; // true for itself too
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Room for `extra` more children than it has, so adding them later makes no allocation.
    void ReserveChildren(std::size_t extra) { children_.reserve(children_.size() + extra); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& Children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Descendant by relative path "A/B/C" (direct children first at each step); nullptr when absent.
    Transform* Find(std::string_view path) const;

    // Increases whenever the world matrix of this transform may have changed (own or an ancestor's change).
    uint64_t ChangeStamp() const { return changeStamp_; }
    // The newest stamp any transform got: unchanged means no transform anywhere changed since it was read.
    static uint64_t LatestStamp();

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void DetachFromParentList();

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    mutable Affine world_{};
    mutable bool dirty_ = true;
    uint64_t changeStamp_ = 1;
};

} // namespace engine
