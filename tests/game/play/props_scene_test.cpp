/*
 * Loads one scene text holding a set of linked props and checks that components receive their
 * fields and that events wired in the data run across objects. LoadTextNow finishes before it
 * returns, so the event results are read before a frame is stepped, while the timed removal and
 * the closing cupboard are read after stepping. A second test spoils one value in the same text
 * and expects an error that names the field. Both tests build a PlayWorld first, because its
 * constructor registers the component types.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/data/scenes.h"
#include "game/play/character.h"
#include "game/play/cook_childs.h"
#include "game/play/destroy_in_seconds.h"
#include "game/play/image_collection.h"
#include "game/play/markers.h"
#include "game/play/opneable.h"
#include "game/play/overing_interaction.h"
#include "game/play/progress.h"
#include "game/play/switch.h"
#include "game/play/trigger.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// Every prop type with its scene keys. The switch starts in its second state, so loading runs State2 (silently),
// which adds 1 to the meter; reaching its maximum fires the bell, whose event turns the picture to its next sprite.
const char* kProps = R"({"objects": [
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager"}, {"type": "GameManager"}]},
  {"name": "Mum", "components": [{"type": "MeshRenderer"}, {"type": "Animator"},
     {"type": "Character", "clips": ["sounds/hi.wav"], "_MeshRenderer": {"path": "Mum", "type": "MeshRenderer"}}]},
  {"name": "Lamp", "components": [{"type": "Switch", "currentState": true, "lockState": false,
     "State1": [], "State2": [{"target": "Meter", "component": "Progress", "operation": "AddValue", "argument": 1}]}]},
  {"name": "Meter", "components": [{"type": "Progress", "minValue": 0, "maxValue": 1, "currentValue": 0,
     "OnValueChange": [], "OnValueMin": [],
     "OnValueMax": [{"target": "Bell", "component": "Trigger", "operation": "SetTrigger"}]}]},
  {"name": "Bell", "components": [{"type": "Trigger", "_clickable": false,
     "OnTrigger": [{"target": "Picture", "component": "ImageCollection", "operation": "NextSprite"}]}]},
  {"name": "Picture", "components": [{"type": "SpriteRenderer"},
     {"type": "ImageCollection", "_spriteRenderer": {"path": "Picture", "type": "SpriteRenderer"},
      "_sprites": ["sprites/a.svg", "sprites/b.svg"], "currentSprite": 0}]},
  {"name": "Cupboard", "components": [{"type": "SpriteRenderer"},
     {"type": "Opneable", "Inside": "Cupboard/In", "Outside": "Cupboard/Out", "hideContentOnClose": true}],
   "children": [{"name": "In"}, {"name": "Out"}]},
  {"name": "Sink", "components": [{"type": "OveringInteraction", "OnDragEnter": [], "OnDragExit": [], "OnDrop": [],
     "OnHold": []}, {"type": "Container"}, {"type": "ConnectDots"}, {"type": "SwitchScene"}]},
  {"name": "Pan", "components": [{"type": "CookChilds", "cookTime": 0.3, "cookSpeed": 0.25}]},
  {"name": "Puff", "components": [{"type": "DestroyInSeconds", "duration": 0.5}]}
]})";

TEST(PropsScene, EveryPropLoadsFromSceneDataAndItsEventsChain) {
    PlayWorld w;
    // The text brings its own Camera and Managers, so from here on the test only steps frames
    // through w and leaves its camera and manager pointers alone.
    auto loaded = engine::Scenes::LoadTextNow(kProps, "props", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    auto* meter = engine::FindObject("Meter")->GetComponent<Progress>();
    auto* picture = engine::FindObject("Picture")->GetComponent<ImageCollection>();
    EXPECT_TRUE(meter->progressDone); // the switch's silent State2 at load reached the maximum
    EXPECT_FLOAT_EQ(meter->currentValue, 1.0f);
    // Index 0 moved to 1, so the bell fired an odd number of times: a second trigger would wrap
    // this two-sprite list back to 0.
    EXPECT_EQ(picture->currentSprite, 1);
    EXPECT_FALSE(engine::FindObject("Bell")->GetComponent<Trigger>()->_clickable);
    auto* mum = engine::FindObject("Mum")->GetComponent<Character>();
    EXPECT_EQ(mum->clips.size(), 1u);
    // The scene key is _MeshRenderer but the field is MeshRenderer; this pins the mapping between
    // the two.
    EXPECT_EQ(mum->MeshRenderer.Get(), engine::FindObject("Mum")->GetComponent<engine::MeshRenderer>());
    // No key in the text sets the animator, so it has to be found without one.
    EXPECT_NE(mum->_characterAnimator.Get(), nullptr);
    auto* cupboard = engine::FindObject("Cupboard")->GetComponent<Opneable>();
    EXPECT_TRUE(cupboard->hideContentOnClose);
    auto* pan = engine::FindObject("Pan")->GetComponent<CookChilds>();
    EXPECT_FLOAT_EQ(pan->cookTime, 0.3f);
    EXPECT_FLOAT_EQ(pan->cookSpeed, 0.25f);
    EXPECT_NE(engine::FindObject("Sink")->GetComponent<SwitchScene>(), nullptr);
    // A Ref, not a raw pointer, because it is tested after the object is destroyed and must then
    // read as empty.
    engine::Ref<engine::SceneObject> puff(engine::FindObject("Puff"));
    // 40 frames at 1/60 s are about 0.67 s, past the 0.5 s duration of Puff.
    w.Frame(40);
    EXPECT_FALSE(puff);
    // Both paths must have resolved to the child objects, or the checks below would dereference
    // null.
    ASSERT_TRUE(cupboard->Inside && cupboard->Outside);
    EXPECT_FALSE(cupboard->Inside->ActiveSelf()); // closed on its first frame
    EXPECT_TRUE(cupboard->Outside->ActiveSelf());
}

TEST(PropsScene, AWrongValueTypeFailsTheLoadWithItsField) {
    PlayWorld w;
    std::string text = kProps;
    // 18 is the exact length of the text searched for. If the spacing in kProps changes, find
    // returns npos and replace throws std::out_of_range, so keep the two in step.
    text.replace(text.find("\"currentSprite\": 0"), 18, "\"currentSprite\": \"x\"");
    auto loaded = engine::Scenes::LoadTextNow(text, "props", engine::LoadMode::Single);
    EXPECT_EQ(loaded.code(), engine::ErrorCode::SceneBadValue) << loaded.error();
    EXPECT_NE(loaded.error().message.find("currentSprite"), std::string::npos) << loaded.error(); // the field
}

} // namespace
