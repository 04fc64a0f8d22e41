/*
 * Turns skeleton JSON into shared setup data, poses bones from it, and converts the pose into
 * sprite quads, bounds and followed transforms. LoadSkeleton keeps one SkeletonData per path,
 * while each Skeleton has its own bones that point back into that data. SkeletonRenderer builds
 * its Skeleton on demand, so drawing, bounds and bone lookup go through GetSkeleton first.
 * MeshRenderer supplies the draw key for the SkeletonRenderer on its object, and BoneFollower
 * reads one bone through BoneToWorld. World matrices are recomputed just before use, so bone
 * values may be changed freely in between.
 */
#include "engine/render/skeleton.h"

#include "engine/core/inspect.h"
#include "engine/core/render_log.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/data/reflection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <mutex>

namespace engine {

int SkeletonData::FindBone(std::string_view name) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace {

using nlohmann::json;

// A missing key quietly gives `def`. A value of another type also gives `def` but records an
// error, unless one is already there, and parsing goes on.
float Num(const json& j, const char* k, float def, const std::string& where, std::string& err) {
    auto it = j.find(k);
    if (it == j.end())
        return def;
    if (!it->is_number()) {
        if (err.empty())
            err = where + ": \"" + k + "\" must be a number";
        return def;
    }
    return it->get<float>();
}

std::string Str(const json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<SkeletonData> Placeholder(const std::string& path) {
    auto d = std::make_shared<SkeletonData>();
    d->path = path;
    d->placeholder = true;
    d->bones.push_back({"root", -1});
    SlotData s;
    s.name = "placeholder";
    s.sprite = PlaceholderSprite();
    d->slots.push_back(s);
    return d;
}

// Held by LoadSkeleton while LoadSprite takes the sprite cache's lock, so code holding that other
// lock must not call in here.
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<SkeletonData>> g_skeletons;

// The document's skeleton; null with `err` naming the first problem.
std::shared_ptr<SkeletonData> Read(std::string_view text, const std::string& path, std::string& err) {
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        err = "not a JSON object";
        return nullptr;
    }
    auto d = std::make_shared<SkeletonData>();
    d->path = path;
    float ppu = Num(doc, "pixelsPerUnit", 100, "document", err);
    auto bones = doc.find("bones");
    if (bones == doc.end() || !bones->is_array() || bones->empty()) {
        err = "\"bones\" must be a non-empty list";
        return nullptr;
    }
    for (std::size_t i = 0; i < bones->size(); ++i) {
        const json& b = (*bones)[i];
        std::string where = "bones[" + std::to_string(i) + "]";
        if (!b.is_object()) {
            err = where + ": must be an object";
            return nullptr;
        }
        BoneData bd;
        bd.name = Str(b, "name");
        if (bd.name.empty() || d->FindBone(bd.name) >= 0) {
            err = where + ": needs a unique name";
            return nullptr;
        }
        std::string parent = Str(b, "parent");
        if (!parent.empty()) {
            // Searching only the bones read so far gives each parent a smaller index than its
            // child, which UpdateWorldTransform depends on. It also rules out cycles: bone 2 may
            // name bone 0 or 1, but not itself or bone 3.
            bd.parent = d->FindBone(parent);
            if (bd.parent < 0) {
                err = where + ": parent \"" + parent + "\" must be listed before it";
                return nullptr;
            }
        } else if (i > 0) {
            err = where + ": only the first bone may have no parent";
            return nullptr;
        }
        bd.x = Num(b, "x", 0, where, err);
        bd.y = Num(b, "y", 0, where, err);
        bd.rotation = Num(b, "rotation", 0, where, err);
        bd.scaleX = Num(b, "scaleX", 1, where, err);
        bd.scaleY = Num(b, "scaleY", 1, where, err);
        d->bones.push_back(bd);
    }
    if (auto slots = doc.find("slots"); slots != doc.end()) {
        if (!slots->is_array()) {
            err = "\"slots\" must be a list";
            return nullptr;
        }
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const json& s = (*slots)[i];
            std::string where = "slots[" + std::to_string(i) + "]";
            if (!s.is_object()) {
                err = where + ": must be an object";
                return nullptr;
            }
            SlotData sd;
            sd.name = Str(s, "name");
            // A missing "bone" is looked up as an empty name, which no bone can have, so it fails
            // here too.
            sd.bone = d->FindBone(Str(s, "bone"));
            if (sd.bone < 0) {
                err = where + ": unknown bone \"" + Str(s, "bone") + "\"";
                return nullptr;
            }
            SpriteOptions o;
            o.pixelsPerUnit = ppu;
            if (auto pv = s.find("pivot");
                pv != s.end() && pv->is_array() && pv->size() == 2 && (*pv)[0].is_number() && (*pv)[1].is_number())
                o.pivotX = (*pv)[0].get<float>(), o.pivotY = (*pv)[1].get<float>();
            std::string sprite = Str(s, "sprite");
            if (!sprite.empty())
                sd.sprite = LoadSprite(sprite, o);
            sd.x = Num(s, "x", 0, where, err);
            sd.y = Num(s, "y", 0, where, err);
            sd.rotation = Num(s, "rotation", 0, where, err);
            // Needs at least three entries; a fourth is alpha and further ones are ignored.
            // Entries that aren't numbers stay 1, so [0.5, 0, "x"] gives 0.5, 0, 1, 1.
            if (auto c = s.find("color"); c != s.end() && c->is_array() && c->size() >= 3) {
                float ch[4] = {1, 1, 1, 1};
                for (std::size_t k = 0; k < c->size() && k < 4; ++k)
                    if ((*c)[k].is_number())
                        ch[k] = (*c)[k].get<float>();
                sd.color = Color(ch[0], ch[1], ch[2], ch[3]);
            }
            d->slots.push_back(sd);
        }
    }
    // Num doesn't stop the parse, so a wrongly typed number found above becomes a failure here.
    if (!err.empty())
        return nullptr;
    return d;
}

} // namespace

Result<std::shared_ptr<SkeletonData>> ParseSkeleton(std::string_view text, const std::string& path) {
    std::string err;
    if (std::shared_ptr<SkeletonData> d = Read(text, path, err))
        return d;
    return Error{ErrorCode::SkeletonBadData, err};
}

std::shared_ptr<SkeletonData> LoadSkeleton(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (auto it = g_skeletons.find(path); it != g_skeletons.end())
        return it->second;
    FileRead read = ReadRegularFile(ResolveContentPath(path), kMaxTextFileBytes);
    std::string err;
    std::shared_ptr<SkeletonData> d;
    if (!read.ok())
        err = read.status == FileRead::Status::Missing ? "file not found" : read.reason;
    else
        d = Read(read.text, path, err);
    if (!d) {
        RenderLog("skeleton \"" + path + "\": " + err + "; drawing a placeholder");
        d = Placeholder(path);
    }
    // Placeholders are stored too, so a path that failed is neither retried nor logged again.
    g_skeletons.emplace(path, d);
    return d;
}

// Rebuilds bones_, so pointers from an earlier FindBone are invalid afterwards. Null data leaves
// no bones.
void Skeleton::SetData(std::shared_ptr<SkeletonData> data) {
    data_ = std::move(data);
    bones_.clear();
    if (!data_)
        return;
    for (const BoneData& b : data_->bones) {
        Bone bone;
        // Points into data_->bones, which data_ keeps alive; that vector must not be resized while
        // a Skeleton uses it.
        bone.data = &b;
        bones_.push_back(bone);
    }
    SetToSetupPose();
}

void Skeleton::SetToSetupPose() {
    for (Bone& b : bones_) {
        b.x = b.data->x, b.y = b.data->y, b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX, b.scaleY = b.data->scaleY;
    }
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    for (Bone& b : bones_)
        if (b.data->name == name)
            return &b;
    return nullptr;
}

// One pass in index order is enough, because a parent's world matrix is finished before its
// children multiply by it.
void Skeleton::UpdateWorldTransform() {
    // Goes into root bones only; children inherit it through the parent's matrix, and applying it
    // again there would undo the flip.
    Affine flip;
    flip.a = ScaleX();
    flip.d = ScaleY();
    for (Bone& b : bones_) {
        Affine local = Affine::Compose({b.x, b.y, 0}, b.rotation, {b.scaleX, b.scaleY, 1});
        b.world = b.data->parent < 0 ? flip * local : bones_[static_cast<std::size_t>(b.data->parent)].world * local;
    }
}

void SkeletonRenderer::Reflect(StructBuilder<SkeletonRenderer>& r) {
    r.Field("skeletonDataAsset", &SkeletonRenderer::skeletonDataAsset)
        .Field("initialFlipX", &SkeletonRenderer::initialFlipX)
        .Field("initialFlipY", &SkeletonRenderer::initialFlipY)
        .Field("maskInteraction", &SkeletonRenderer::maskInteraction)
        .Field("color", &SkeletonRenderer::color);
}

// Builds the pose on first use and again when the handle points at other data; otherwise the
// current pose is kept.
void SkeletonRenderer::EnsureSkeleton() {
    if (!skeletonDataAsset.handle && !skeletonDataAsset.path.empty())
        skeletonDataAsset.Load();
    if (built_ == skeletonDataAsset.Get() && built_)
        return;
    skeleton_.SetData(skeletonDataAsset.handle);
    // New data resets the flips to their initial values. SetData computed its matrices before
    // this, so readers must update them first.
    skeleton_.flipX = initialFlipX;
    skeleton_.flipY = initialFlipY;
    built_ = skeletonDataAsset.Get();
}

void SkeletonRenderer::Awake() {
    EnsureSkeleton();
}

Skeleton& SkeletonRenderer::GetSkeleton() {
    EnsureSkeleton();
    return skeleton_;
}

Bone* SkeletonRenderer::FindBone(std::string_view name) {
    return GetSkeleton().FindBone(name);
}

void SkeletonRenderer::SetSkeletonData(std::shared_ptr<SkeletonData> data) {
    // Read before the move below empties `data`. Null clears path and handle together, so
    // EnsureSkeleton has nothing to load.
    skeletonDataAsset.path = data ? data->path : std::string();
    skeletonDataAsset.handle = std::move(data);
    // Forces a rebuild even for the same data, so this call also resets the pose and flips.
    built_ = nullptr;
    EnsureSkeleton();
}

// `b` must be one of this component's own bones: the update rewrites their matrices in place, and
// the reference then sees the new value. A copied Bone would still carry its old matrix.
Affine SkeletonRenderer::BoneToWorld(const Bone& b) {
    skeleton_.UpdateWorldTransform();
    return GetTransform().LocalToWorld() * b.world;
}

void SkeletonRenderer::EmitSlots(EmitContext& ctx, const DrawKey& key) {
    Skeleton& sk = GetSkeleton();
    if (!sk.Data())
        return;
    sk.UpdateWorldTransform();
    const Affine& obj = GetTransform().LocalToWorld();
    for (const SlotData& slot : sk.Data()->slots) {
        const Sprite* s = slot.sprite.get();
        if (!s)
            continue;
        // Applied right to left: slot on bone, bone in skeleton, object in world. BoundsIn builds
        // the same product, so change both together or the bounds will no longer match what is
        // drawn.
        Affine m = obj * sk.Bones()[static_cast<std::size_t>(slot.bone)].world *
                   Affine::Compose({slot.x, slot.y, 0}, slot.rotation, {1, 1, 1});
        float x0, y0, x1, y1, uv[8];
        SpriteRenderer::LocalRect(*s, x0, y0, x1, y1);
        SpriteRenderer::SpriteUV(*s, false, false, uv);
        Color c(color.r * slot.color.r, color.g * slot.color.g, color.b * slot.color.b, color.a * slot.color.a);
        EmitLocalQuad(ctx, key, s->texture, m, x0, y0, x1, y1, uv, c, maskInteraction);
    }
}

bool SkeletonRenderer::WorldBounds(Rect& out) {
    return BoundsIn(Affine{}, out);
}

// Returns false and leaves `out` untouched when there is no data or no slot has a sprite.
bool SkeletonRenderer::BoundsIn(const Affine& space, Rect& out) {
    Skeleton& sk = GetSkeleton();
    if (!sk.Data())
        return false;
    sk.UpdateWorldTransform();
    const Affine obj = space * GetTransform().LocalToWorld();
    bool any = false;
    float ax = 0, ay = 0, bx = 0, by = 0;
    for (const SlotData& slot : sk.Data()->slots) {
        if (!slot.sprite)
            continue;
        Affine m = obj * sk.Bones()[static_cast<std::size_t>(slot.bone)].world *
                   Affine::Compose({slot.x, slot.y, 0}, slot.rotation, {1, 1, 1});
        float x0, y0, x1, y1;
        SpriteRenderer::LocalRect(*slot.sprite, x0, y0, x1, y1);
        Rect r;
        QuadBounds(m, x0, y0, x1, y1, r);
        // The first rectangle sets the corners itself, since starting from zeros would pull the
        // origin into the box. Corners (2,2)-(4,4) and (3,1)-(5,3) merge to (2,1)-(5,4), giving
        // width 3 and height 3.
        if (!any)
            ax = r.x, ay = r.y, bx = r.XMax(), by = r.YMax(), any = true;
        else
            ax = std::min(ax, r.x), ay = std::min(ay, r.y), bx = std::max(bx, r.XMax()), by = std::max(by, r.YMax());
    }
    if (any)
        out = Rect(ax, ay, bx - ax, by - ay);
    return any;
}

void MeshRenderer::Reflect(StructBuilder<MeshRenderer>& r) {
    r.Base<Renderer>();
}

bool MeshRenderer::WorldBounds(Rect& out) const {
    auto* sk = Object().GetComponent<SkeletonRenderer>();
    return sk && sk->WorldBounds(out);
}

void MeshRenderer::Emit(EmitContext& ctx) {
    if (auto* sk = Object().GetComponent<SkeletonRenderer>(); sk && sk->IsActiveAndEnabled())
        sk->EmitSlots(ctx, Key());
}

void MeshRenderer::Describe(RendererInfo& info) const {
    Renderer::Describe(info);
    if (auto* sk = Object().GetComponent<SkeletonRenderer>()) {
        info.mask = MaskInteractionName(sk->maskInteraction);
        info.color = sk->color;
    }
}

void BoneFollower::Reflect(StructBuilder<BoneFollower>& r) {
    r.Field("skeletonRenderer", &BoneFollower::skeletonRenderer)
        .Field("boneName", &BoneFollower::boneName)
        .Field("followXYPosition", &BoneFollower::followXYPosition)
        .Field("followZPosition", &BoneFollower::followZPosition)
        .Field("followBoneRotation", &BoneFollower::followBoneRotation)
        .Field("followSkeletonFlip", &BoneFollower::followSkeletonFlip);
}

// The name is kept even when no bone matches, so following starts once the skeleton has such a
// bone.
bool BoneFollower::SetBone(std::string_view name) {
    boneName = std::string(name);
    return Valid();
}

bool BoneFollower::Valid() {
    SkeletonRenderer* sk = skeletonRenderer.Get();
    return sk && sk->FindBone(boneName);
}

void BoneFollower::LateUpdate() {
    SkeletonRenderer* sk = skeletonRenderer.Get();
    if (!sk)
        return;
    Bone* bone = sk->FindBone(boneName);
    if (!bone)
        return;
    Affine w = sk->BoneToWorld(*bone);
    Transform& t = GetTransform();
    Vec3 p = t.Position();
    if (followXYPosition)
        p.x = w.tx, p.y = w.ty;
    if (followZPosition)
        p.z = w.tz;
    if (followXYPosition || followZPosition)
        t.SetPosition(p);
    // The angle of the bone's x axis in the world. For an unrotated bone mirrored in x, a is -1
    // and b is 0, giving 180 degrees; the negative determinant then makes the y scale negative
    // below, and the two together equal the x mirror.
    if (followBoneRotation)
        t.SetRotation(std::atan2(w.b, w.a) * kRadToDeg);
    if (followSkeletonFlip) {
        // A mirrored bone (negative determinant) is shown by a negative y scale of the same size.
        bool mirrored = (w.a * w.d - w.b * w.c) < 0;
        // Only the sign changes: 2 becomes -2 under a mirrored bone and goes back to 2 when the
        // mirroring ends.
        Vec3 s = t.LocalScale();
        float y = std::fabs(s.y) * (mirrored ? -1.0f : 1.0f);
        if (y != s.y)
            t.SetLocalScale({s.x, y, s.z});
    }
}

} // namespace engine
