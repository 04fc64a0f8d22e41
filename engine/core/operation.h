// A callable operation of a component type, named in scene data (bound-event listeners, animation events).
// Operations take no argument or one constant (float, int, bool, string, object); a float operation listening
// to a BoundEvent<float> without a constant receives the event's value.
#pragma once

#include <functional>
#include <string>

#include "engine/core/ref.h"

namespace engine {

class Component;
class SceneObject;

struct OpArg {
    enum class Kind { None, Float, Int, Bool, String, Object };
    Kind kind = Kind::None;
    double number = 0;
    bool flag = false;
    std::string text;
    Ref<SceneObject> object;

    static OpArg Float(double v) {
        OpArg a;
        a.kind = Kind::Float;
        a.number = v;
        return a;
    }
    static OpArg Int(long long v) {
        OpArg a;
        a.kind = Kind::Int;
        a.number = static_cast<double>(v);
        return a;
    }
    static OpArg Bool(bool v) {
        OpArg a;
        a.kind = Kind::Bool;
        a.flag = v;
        return a;
    }
    static OpArg String(std::string v) {
        OpArg a;
        a.kind = Kind::String;
        a.text = std::move(v);
        return a;
    }
};

struct Operation {
    std::string name;
    OpArg::Kind argKind = OpArg::Kind::None;
    std::function<void(Component&, const OpArg&)> call;
};

} // namespace engine
