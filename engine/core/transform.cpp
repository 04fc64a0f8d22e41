/*
 * Maintains the transform tree and its lazily computed world matrices. Setters write local values
 * and call MarkDirty, which flags the subtree and hands out change stamps; LocalToWorld later
 * recomputes what is flagged, parents first. World-space setters convert to local values through
 * the parent and then use the local ones. Top-level transforms have no parent list, so their order
 * is kept in the scene's roots, and the sibling and parenting methods handle both cases.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {
// One counter serves all transforms, so stamps from different transforms can be compared by age.
// Transforms start at stamp 1, and the first change gets 2.
uint64_t latestStamp = 1;
uint64_t NextStamp() {
    return ++latestStamp;
}
} // namespace

uint64_t Transform::LatestStamp() {
    return latestStamp;
}

void Transform::MarkDirty() {
    if (dirty_) {
        // Descendants of a dirty transform are dirty already, but this one may have changed again.
        changeStamp_ = NextStamp();
    } else {
        dirty_ = true;
        changeStamp_ = NextStamp();
    }
    // A clean transform has clean ancestors, because LocalToWorld cleans the parent first. A dirty
    // child therefore has no clean descendants, and its branch needs no further walk.
    for (Transform* c : children_)
        if (!c->dirty_)
            c->MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}
// Writes all three values before one MarkDirty, which saves two walks over the subtree.
void Transform::SetLocalPose(Vec3 position, float rotation, Vec3 scale) {
    localPosition_ = position;
    localRotation_ = rotation;
    localScale_ = scale;
    MarkDirty();
}

const Affine& Transform::LocalToWorld() const {
    if (dirty_) {
        const Affine local = Affine::Compose(localPosition_, localRotation_, localScale_);
        // The parent's matrix goes on the left, so the local one applies first: with the parent at
        // x 10 and scale 2, a child at local x 3 lands at 16.
        world_ = parent_ ? parent_->LocalToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vec3 Transform::Position() const {
    const Affine& m = LocalToWorld();
    return {m.tx, m.ty, m.tz};
}

void Transform::SetPosition(Vec3 p) {
    // The reverse of that step: under a parent at x 10 with scale 2, world x 16 is stored as local
    // 3.
    SetLocalPosition(parent_ ? parent_->WorldToLocal().Apply(p) : p);
}

// Adds up the angles without wrapping, so 350 under a parent at 20 gives 370.
float Transform::Rotation() const {
    float r = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_)
        r += t->localRotation_;
    return r;
}

void Transform::SetRotation(float degrees) {
    // Under a parent at 90, asking for 30 stores -60.
    SetLocalRotation(parent_ ? degrees - parent_->Rotation() : degrees);
}

Vec3 Transform::LossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_)
        s = Vec3::Scale(s, t->localScale_);
    return s;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor)
            return true;
    return false;
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= ChildCount())
        return nullptr;
    return children_[static_cast<size_t>(i)];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    if (Scene* s = owner_->Scene()) {
        const auto& roots = s->RootObjects();
        auto it = std::find(roots.begin(), roots.end(), owner_);
        // A top-level transform that is not in the root list reports 0, the same as the first
        // root.
        if (it != roots.end())
            return static_cast<int>(it - roots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
        // Clamped after the removal, so the index is the final position: moving A to 2 in A, B, C
        // leaves B, C, then inserts at 2 for B, C, A.
        index = std::clamp(index, 0, static_cast<int>(v.size()));
        v.insert(v.begin() + index, this);
    } else if (Scene* s = owner_->Scene()) {
        s->RemoveRoot(*owner_);
        s->AddRoot(*owner_, index);
    }
}

void Transform::SetAsLastSibling() {
    // Larger than any real sibling count: the clamp brings it down to the end for a child, and
    // AddRoot appends a root.
    SetSiblingIndex(1 << 30);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty names are skipped, so "A//B" and "/A/B" work like "A/B", and an empty path returns
        // this transform.
        if (name.empty())
            continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_->Alive() && c->owner_->Name() == name) {
                // The first live child of that name is final. If it lacks the next name the result
                // is nullptr, even when a later sibling with the same name has it.
                next = c;
                break;
            }
        if (!next)
            return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

// Unlinks only; SetParent updates the pose, the dirty flag and the active state afterwards.
void Transform::DetachFromParentList() {
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        parent_ = nullptr;
    } else if (Scene* s = owner_->Scene()) {
        s->RemoveRoot(*owner_);
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // IsChildOf is true for the transform itself, so this also refuses making it its own parent. A
    // loop would keep the walks up the parents from ending.
    if (parent && parent->IsChildOf(*this)) {
        LogError("SetParent: '" + owner_->Name() + "' cannot become a child of its own descendant");
        return;
    }
    // Read before detaching, while the old parent chain still defines the world pose.
    const Vec3 worldPos = Position();
    const float worldRot = Rotation();
    const Vec3 worldScale = LossyScale();

    // Runs before MoveToScene, because a root is removed from the list of the scene its owner
    // currently names.
    DetachFromParentList();
    Scene* target = parent ? parent->owner_->Scene() : owner_->Scene();
    if (target && target != owner_->Scene())
        owner_->MoveToScene(*target);
    if (parent) {
        parent_ = parent;
        // Room for a few more from the first child on: a parent things are put on and taken from in play (a
        // shelf, a hand) then makes no allocation when one more arrives.
        auto& siblings = parent->children_;
        // Capacity goes from 0 to 8, then 16, then 32.
        if (siblings.size() == siblings.capacity())
            siblings.reserve(std::max<std::size_t>(8, 2 * siblings.size()));
        siblings.push_back(this);
    } else if (target) {
        target->AddRoot(*owner_);
    }

    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->WorldToLocal().Apply(worldPos);
            localRotation_ = worldRot - parent_->Rotation();
            const Vec3 ps = parent_->LossyScale();
            // World scale 6 under parent scale 2 becomes local 3. A zero parent scale cannot be
            // divided out, so the world value is stored unchanged.
            localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                           ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    dirty_ = false; // force the propagation below to reach every descendant
    MarkDirty();
    // Last, so that callbacks see the finished links and pose. This is where moving under an
    // inactive parent delivers OnDisable.
    owner_->RefreshActive();
}

} // namespace engine
