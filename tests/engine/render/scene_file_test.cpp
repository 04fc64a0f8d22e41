/*
 * Loads scenes from JSON text and reads the drawing components back, to show that each field named
 * in the data arrives in the live object. The first test also copies an object and looks at the
 * copy; the second gives a layer name that does not exist and expects the whole load to fail.
 */
#include "engine/anim/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/instantiate.h"
#include "engine/data/scenes.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(DrawingSceneFiles, ComponentsLoadFromSceneDataWithTheirFields) {
    RegisterEngineTypes();
    World world;
    auto loaded = Scenes::LoadTextNow(R"({"objects": [
      {"name": "Item", "components": [{"type": "SpriteRenderer", "sprite": "sprites/none.svg",
         "sortingLayerName": "Character", "sortingOrder": 3, "color": [1, 0.5, 0, 1],
         "maskInteraction": "VisibleInsideMask", "flipX": true}]},
      {"name": "Kid", "components": [{"type": "MeshRenderer", "sortingLayerName": "Character", "sortingOrder": 9},
         {"type": "SkeletonRenderer", "skeletonDataAsset": "skeletons/none.json", "maskInteraction": "VisibleOutsideMask"},
         {"type": "Animator", "runtimeAnimatorController": "controllers/none.json"}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 2}],
       "children": [{"name": "Button", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [40, 30], "sizeDelta": [80, 60]},
         {"type": "Image", "color": [0, 1, 0, 1]}, {"type": "Button"},
         {"type": "RichText", "text": "Ver <link=\"x\">más</link>", "fontSize": 20, "alignment": "MiddleCenter"}]}]}
    ]})",
                                      "drawing", LoadMode::Single);
    // The finds below are used without a check, so the test stops here if nothing was loaded.
    ASSERT_TRUE(loaded) << loaded.error();
    auto* sr = FindObject("Item")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(sr->SortingLayerName(), "Character");
    EXPECT_EQ(sr->sortingOrder, 3);
    EXPECT_EQ(sr->maskInteraction, MaskInteraction::VisibleInsideMask);
    EXPECT_TRUE(sr->flipX);
    ASSERT_TRUE(sr->GetSprite());
    // A picture that cannot be had leaves a placeholder in the field and does not fail the load,
    // unlike an unknown layer name.
    EXPECT_TRUE(sr->GetSprite()->placeholder);
    SceneObject* kid = FindObject("Kid");
    // The order belongs to the mesh renderer and the mask setting to the skeleton renderer, two
    // components of the same object.
    EXPECT_EQ(kid->GetComponent<MeshRenderer>()->sortingOrder, 9);
    EXPECT_EQ(kid->GetComponent<SkeletonRenderer>()->maskInteraction, MaskInteraction::VisibleOutsideMask);
    // A missing skeleton is treated like a missing sprite: the renderer gets placeholder data.
    EXPECT_TRUE(kid->GetComponent<SkeletonRenderer>()->GetSkeleton().Data()->placeholder);
    // A slash in the name leads from a parent to its child.
    SceneObject* button = FindObject("Canvas/Button");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetComponent<RectTransform>()->AnchoredPosition(), Vec2(40, 30));
    // One link tag in the text, one entry. No step has run, so the links can be read before the
    // first frame.
    EXPECT_EQ(button->GetComponent<RichText>()->textInfo().linkInfo.size(), 1u);
    // An instantiated copy keeps the fields.
    SceneObject& copy = Instantiate(*FindObject("Item"));
    EXPECT_EQ(copy.GetComponent<SpriteRenderer>()->SortingLayerName(), "Character");
    // The handles are equal: the copy shares the sprite and does not load another.
    EXPECT_EQ(copy.GetComponent<SpriteRenderer>()->GetSprite(), sr->GetSprite());
}

TEST(DrawingSceneFiles, UnknownSortingLayerFailsTheLoadNamingTheField) {
    RegisterEngineTypes();
    World world;
    auto loaded = Scenes::LoadTextNow(
        R"({"objects": [{"name": "Lamp", "components": [{"type": "SpriteRenderer", "sortingLayerName": "Ceiling"}]}]})",
        "bad", LoadMode::Single);
    // In scene data an unknown layer is an error, though SortingLayer::NameToID called from code
    // logs it and falls back to the default layer.
    EXPECT_EQ(loaded.code(), ErrorCode::SceneUnknownValue) << loaded.error();
    // The message names the object and the value.
    EXPECT_NE(loaded.error().message.find("Lamp"), std::string::npos) << loaded.error();
    EXPECT_NE(loaded.error().message.find("Ceiling"), std::string::npos) << loaded.error();
}

} // namespace
