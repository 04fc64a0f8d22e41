// Animation controllers as data: parameters (int, float, bool, trigger), states with keyed tracks
// (transform curves, colours, sprite frames, active flags, skeleton bones, UI rectangles) and
// timed events, and transitions with conditions and an optional exit time. Parsed from JSON;
// a bad file yields an empty controller and an error text, never an exception.
// ControllerRuntime is the per-animator state machine over one controller.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/error.h"

namespace engine {

enum class ParamType { Int, Float, Bool, Trigger };

struct ControllerParameter {
    std::string name;
    ParamType type = ParamType::Int;
    float defaultValue = 0;
};

struct Keyframe {
    float time = 0;
    float value = 0;
    std::string text; // sprite path for frame tracks
};

// property: "position.x|y|z", "rotation", "scale" (x and y), "scale.x|y", "color.r|g|b|a",
// "active", "sprite", "bone.<name>.x|y|rotation|scaleX|scaleY", "anchoredPosition.x|y",
// "sizeDelta.x|y", "alpha" (colour alpha of the target's renderer or image).
struct Track {
    std::string target; // object path relative to the animator's object; "" is the object itself
    std::string property;
    bool stepped = false; // sprite and active tracks hold each key until the next
    std::vector<Keyframe> keys;
};

struct AnimationEvent {
    float time = 0;
    std::string target;
    std::string component; // type name; empty: the first component on the target that has the operation
    std::string function;
    std::string argument; // optional constant, passed when the operation takes one
    bool hasArgument = false;
};

struct ControllerState {
    std::string name;
    float length = 0; // seconds; 0: the longest track
    float speed = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<AnimationEvent> events;
};

enum class ConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

struct Condition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct Transition {
    int from = -1; // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1; // normalised time of the source state
};

struct AnimatorController {
    std::string name;
    std::vector<ControllerParameter> parameters;
    std::vector<ControllerState> states;
    std::vector<Transition> transitions;
    int defaultState = 0;
    int StateIndex(std::string_view name) const;
    int ParameterIndex(std::string_view name) const;
};

// Parses a controller; the error (ControllerSyntax, ControllerBadData) names the place in the document.
Result<std::shared_ptr<const AnimatorController>> ParseController(std::string_view json);
// Loads "controllers/x.json" (relative to the content folder) once; a missing or bad file gives one
// log line and an empty controller that does nothing.
std::shared_ptr<const AnimatorController> LoadController(const std::string& path);

float SampleTrack(const Track& track, float time, const std::string** text = nullptr);

class ControllerRuntime {
public:
    void Reset(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return controller_.get(); }

    bool SetInteger(std::string_view name, int v);
    bool SetFloat(std::string_view name, float v);
    bool SetBool(std::string_view name, bool v);
    bool SetTrigger(std::string_view name);
    bool ResetTrigger(std::string_view name);
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    // Advances time, takes transitions and reports the events crossed (state index, event index).
    void Advance(float dt, std::vector<std::pair<int, int>>& firedEvents);
    int CurrentState() const { return state_; }
    const ControllerState* CurrentStateData() const;
    float StateTime() const { return time_; }
    float NormalizedTime() const;
    // Time within the clip, looping when the state loops, clamped otherwise.
    float ClipTime() const;
    bool IsInState(std::string_view name) const;
    void Play(std::string_view state);

private:
    bool Holds(const Condition& c) const;
    bool TryTransition(float prevNorm, float norm);
    void Enter(int state);
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;
    int state_ = -1;
    float time_ = 0;
    bool fresh_ = false;
};

float StateLength(const ControllerState& s);

} // namespace engine
