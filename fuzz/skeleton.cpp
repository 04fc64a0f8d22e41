// Skeletons are content files: any text must parse or fail with a message, and a skeleton that parses must pose
// its bones without a crash (parents out of order or in a cycle, huge scales). Seeded from the shipped skeletons.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/context_at_load.h"
#include "engine/core/log.h"
#include "engine/render/skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::LogHistory::SetEcho(false), true);
    (void)quiet;
    auto parsed = engine::ParseSkeleton(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!parsed)
        return 0;
    const std::shared_ptr<engine::SkeletonData> bones = *parsed;
    engine::Skeleton skeleton;
    skeleton.SetData(bones);
    for (engine::Bone& bone : skeleton.Bones())
        bone.rotation += 45;
    skeleton.UpdateWorldTransform();
    skeleton.flipX = true;
    skeleton.UpdateWorldTransform();
    skeleton.SetToSetupPose();
    for (const engine::BoneData& bone : bones->bones)
        (void)skeleton.FindBone(bone.name);
    return 0;
}
