// Skeletons: named bones in a hierarchy (pose relative to the parent: x, y, rotation, scale) and
// slots that show sprites on bones, from a small JSON asset. SkeletonRenderer draws the slots in
// order with the sorting layer and order of the MeshRenderer on its own object; its mask
// interaction is its own. BoneFollower keeps its object on a named bone in LateUpdate (after
// tweens and animation): it copies x, y, z, rotation and flip (the sign of its y scale), never the
// scale itself, and does nothing while the bone is missing.
#pragma once
#include "engine/core/component.h"
#include "engine/core/error.h"
#include "engine/core/math.h"
#include "engine/data/assets.h"
#include "engine/render/draw_types.h"
#include "engine/render/sprite.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

template <class S> class StructBuilder;
struct EmitContext;
struct DrawKey;

struct BoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    SpriteRef sprite;
    float x = 0, y = 0, rotation = 0;
    Color color = Color::White();
};

struct SkeletonData {
    std::string path;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    bool placeholder = false;
    int FindBone(std::string_view name) const;
};

// Parses a skeleton document; on failure a SkeletonBadData error naming the place.
Result<std::shared_ptr<SkeletonData>> ParseSkeleton(std::string_view json, const std::string& path);
// Loaded once per path; a missing or bad file gives one log line and a one-bone placeholder
// showing a magenta square.
std::shared_ptr<SkeletonData> LoadSkeleton(const std::string& path);

struct Bone {
    const BoneData* data = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1; // current local pose
    Affine world;                                             // relative to the skeleton's object, flip included
    const std::string& Name() const { return data->name; }
};

class Skeleton {
public:
    void SetData(std::shared_ptr<SkeletonData> data);
    const SkeletonData* Data() const { return data_.get(); }
    bool flipX = false, flipY = false;
    float ScaleX() const { return flipX ? -1.0f : 1.0f; }
    float ScaleY() const { return flipY ? -1.0f : 1.0f; }
    Bone* FindBone(std::string_view name);
    std::vector<Bone>& Bones() { return bones_; }
    void SetToSetupPose();
    void UpdateWorldTransform();

private:
    std::shared_ptr<SkeletonData> data_;
    std::vector<Bone> bones_;
};

class SkeletonRenderer : public Component {
public:
    AssetRef<SkeletonData> skeletonDataAsset;
    bool initialFlipX = false, initialFlipY = false;
    MaskInteraction maskInteraction = MaskInteraction::None;
    Color color = Color::White();

    engine::Skeleton& GetSkeleton();
    Bone* FindBone(std::string_view name);
    void SetSkeletonData(std::shared_ptr<SkeletonData> data);
    // World matrix of a bone (skeleton object's transform times the bone's).
    Affine BoneToWorld(const Bone& b);

    void Awake() override;
    void EmitSlots(EmitContext& ctx, const DrawKey& key);
    bool WorldBounds(Rect& out);
    // The bounds of the drawn pose with world points mapped by `space` (into an object's own space, say).
    bool BoundsIn(const Affine& space, Rect& out);
    static void Reflect(StructBuilder<SkeletonRenderer>& r);

private:
    void EnsureSkeleton();
    engine::Skeleton skeleton_;
    const SkeletonData* built_ = nullptr;
};

class BoneFollower : public Component {
public:
    Ref<SkeletonRenderer> skeletonRenderer;
    std::string boneName;
    bool followXYPosition = true;
    bool followZPosition = true;
    bool followBoneRotation = true;
    bool followSkeletonFlip = true;

    bool SetBone(std::string_view name);
    bool Valid();
    void LateUpdate() override;
    static void Reflect(StructBuilder<BoneFollower>& r);
};

} // namespace engine
