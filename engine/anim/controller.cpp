/*
 * Turns JSON text into checked animation controllers and runs a state machine over them. Reading
 * stops at the first error and resolves state names to indexes, so the runtime works on data whose
 * references are known to exist. Controllers loaded by path are cached and shared as const, while
 * each ControllerRuntime keeps its own parameter values, state and time. Reset must give a runtime
 * its controller first; after that, each Advance moves the time, collects the events crossed and
 * then looks for a transition. Sampling a track is a separate step that changes no state.
 */
#include "engine/anim/controller.h"

#include "engine/data/content.h"
#include "engine/data/file_io.h"

#include "engine/core/render_log.h"
#include "engine/render/sprite.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

using nlohmann::json;

// Linear search by exact name, or -1 when there is none. The reader also calls it on the
// half-built list to refuse a second state of the same name, which this search could not reach.
int AnimatorController::StateIndex(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n)
            return static_cast<int>(i);
    return -1;
}

// The result also indexes ControllerRuntime's values_, which is kept in the same order as
// parameters.
int AnimatorController::ParameterIndex(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n)
            return static_cast<int>(i);
    return -1;
}

float StateLength(const ControllerState& s) {
    if (s.length > 0)
        return s.length;
    float len = 0;
    // Keys are in time order, so the last one is the track's latest.
    for (const auto& t : s.tracks)
        if (!t.keys.empty())
            len = std::max(len, t.keys.back().time);
    // Events count too, so a state with events and no tracks still has a length for its loop and
    // exit times.
    for (const auto& e : s.events)
        len = std::max(len, e.time);
    return len;
}

namespace {

// Reads one controller document. Every step returns false once something is wrong; the first error, naming its
// place in the document, is kept.
class Reader {
public:
    const Error& Failure() const { return error_; }

    // Returns false so that a bool step can report and leave in one statement; steps that return a
    // pointer call it and then return null themselves.
    bool Fail(std::string where, ErrorCode code = ErrorCode::ControllerBadData) {
        if (!error_)
            error_ = {code, std::move(where)};
        return false;
    }

    // The pointer leads into j, so it lasts as long as the parsed document does.
    const json* Need(const json& j, const char* key, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end()) {
            Fail(where + ": missing \"" + key + "\"");
            return nullptr;
        }
        return &*it;
    }

    // A null def makes the key required. A default covers an absent key alone: a present value of
    // another type, JSON null included, is still an error.
    bool Str(const json& j, const char* key, const std::string& where, std::string& out, const char* def = nullptr) {
        auto it = j.find(key);
        if (it == j.end()) {
            if (!def)
                return Fail(where + ": missing \"" + key + "\"");
            out = def;
            return true;
        }
        if (!it->is_string())
            return Fail(where + ": \"" + key + "\" must be a string");
        out = it->get<std::string>();
        return true;
    }

    // Accepts true and false as 1 and 0, so a bool parameter can write its default either way.
    bool Num(const json& j, const char* key, const std::string& where, float def, float& out) {
        auto it = j.find(key);
        if (it == j.end()) {
            out = def;
            return true;
        }
        if (it->is_boolean()) {
            out = it->get<bool>() ? 1.0f : 0.0f;
            return true;
        }
        if (!it->is_number())
            return Fail(where + ": \"" + key + "\" must be a number");
        out = it->get<float>();
        // Checked after the conversion, because a valid JSON number such as 1e39 is beyond the
        // range of a float.
        if (!std::isfinite(out))
            return Fail(where + ": \"" + key + "\" must be finite");
        return true;
    }

    // Stricter than Num: 0 and 1 are refused here.
    bool Bool(const json& j, const char* key, const std::string& where, bool def, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) {
            out = def;
            return true;
        }
        if (!it->is_boolean())
            return Fail(where + ": \"" + key + "\" must be true or false");
        out = it->get<bool>();
        return true;
    }

    // The list under `key` (an empty one when absent); null when it is not a list.
    const json* Array(const json& j, const char* key, const std::string& where) {
        // Static because its address is returned; callers can then loop over an absent list as
        // over an empty one.
        static const json empty = json::array();
        auto it = j.find(key);
        if (it == j.end())
            return &empty;
        if (!it->is_array()) {
            Fail(where + ": \"" + key + "\" must be a list");
            return nullptr;
        }
        return &*it;
    }

    bool ReadTrack(const json& t, const std::string& where, Track& tr);
    bool ReadMode(const std::string& m, const std::string& where, ConditionMode& out);
    std::shared_ptr<AnimatorController> Document(std::string_view text);

private:
    // Stays empty until the first Fail, so it has meaning once Document has returned null.
    Error error_;
};

// Accepts the fixed names and "bone.<name>.<field>". Matching is exact and case-sensitive.
bool KnownProperty(const std::string& p) {
    static const char* fixed[] = {"position.x",
                                  "position.y",
                                  "position.z",
                                  "rotation",
                                  "scale",
                                  "scale.x",
                                  "scale.y",
                                  "color.r",
                                  "color.g",
                                  "color.b",
                                  "color.a",
                                  "alpha",
                                  "active",
                                  "sprite",
                                  "anchoredPosition.x",
                                  "anchoredPosition.y",
                                  "sizeDelta.x",
                                  "sizeDelta.y"};
    for (const char* f : fixed)
        if (p == f)
            return true;
    if (p.rfind("bone.", 0) == 0) {
        // Searched from the right, so a bone's name may itself contain dots: "bone.arm.l.x" is
        // field x of bone "arm.l".
        auto dot = p.rfind('.');
        // The prefix "bone." ends at index 4. A last dot at 4 ("bone.x") means there is no field
        // part, and one at 5 ("bone..x") means the bone's name is empty.
        if (dot <= 5)
            return false;
        std::string field = p.substr(dot + 1);
        return field == "x" || field == "y" || field == "rotation" || field == "scaleX" || field == "scaleY";
    }
    return false;
}

// Appends to tr.keys and compares each key with the one before, so tr must arrive empty.
bool Reader::ReadTrack(const json& t, const std::string& where, Track& tr) {
    if (!t.is_object())
        return Fail(where + ": a track must be an object");
    if (!Str(t, "target", where, tr.target, "") || !Str(t, "property", where, tr.property))
        return false;
    if (!KnownProperty(tr.property))
        return Fail(where + ": unknown property \"" + tr.property + "\"");
    // There is nothing halfway between two sprite paths or between on and off, so SampleTrack must
    // not blend these.
    tr.stepped = tr.property == "sprite" || tr.property == "active";
    const json* keys = Array(t, "keys", where);
    if (!keys)
        return false;
    for (std::size_t k = 0; k < keys->size(); ++k) {
        const json& key = (*keys)[k];
        std::string kw = where + ".keys[" + std::to_string(k) + "]";
        // The size is tested before the elements are touched, since indexing a const JSON array
        // past its end is undefined.
        if (!key.is_array() || key.size() != 2 || !key[0].is_number())
            return Fail(kw + ": a key is [time, value]");
        Keyframe kf;
        kf.time = key[0].get<float>();
        if (!std::isfinite(kf.time) || kf.time < 0)
            return Fail(kw + ": bad time");
        // A sprite key carries its path in text and leaves value at 0; the other properties use
        // value and leave text empty.
        if (tr.property == "sprite") {
            if (!key[1].is_string())
                return Fail(kw + ": a sprite key's value is a path");
            kf.text = key[1].get<std::string>();
        } else if (key[1].is_boolean()) {
            kf.value = key[1].get<bool>() ? 1.0f : 0.0f;
        } else if (key[1].is_number()) {
            kf.value = key[1].get<float>();
            if (!std::isfinite(kf.value))
                return Fail(kw + ": bad value");
        } else {
            return Fail(kw + ": a key's value is a number");
        }
        // SampleTrack and StateLength rely on this order. Equal times are allowed and make a jump:
        // with keys [0.5, 1] and [0.5, 3], sampling at 0.5 gives 3.
        if (!tr.keys.empty() && kf.time < tr.keys.back().time)
            return Fail(kw + ": keys must be in time order");
        tr.keys.push_back(kf);
    }
    // Also catches a track with no "keys" entry, which Array turned into an empty list.
    if (tr.keys.empty())
        return Fail(where + ": a track needs keys");
    return true;
}

// Leaves out untouched when the word is unknown.
bool Reader::ReadMode(const std::string& m, const std::string& where, ConditionMode& out) {
    static const std::pair<const char*, ConditionMode> modes[] = {
        {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
        {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual},
        {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less}};
    for (const auto& [name, mode] : modes)
        if (m == name) {
            out = mode;
            return true;
        }
    return Fail(where + ": unknown condition mode \"" + m + "\"");
}

// The order of the sections matters: the default state and the transitions are looked up among the
// states, and conditions among the parameters, so those must be read first. Returns null at the
// first error, and the half-built controller is dropped. Keys it does not ask for are ignored.
std::shared_ptr<AnimatorController> Reader::Document(std::string_view text) {
    // The JSON library reports a syntax error by throwing; it is turned into the error here.
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // The byte position exists on parse_error alone; other exceptions of the library give just
        // their text.
        const json::parse_error* syntax = dynamic_cast<const json::parse_error*>(&e);
        if (!syntax) {
            Fail(e.what(), ErrorCode::ControllerSyntax);
            return nullptr;
        }
        // Where it broke, as an editor shows it.
        const std::size_t at = std::min<std::size_t>(syntax->byte > 0 ? syntax->byte - 1 : 0, text.size());
        // Lines and columns count from 1, and columns count bytes. With a line break at offset 1
        // and the error at offset 4, the line is 2 and the column is 4 - 2 + 1 = 3.
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
        const std::size_t lineStart = text.substr(0, at).rfind('\n');
        const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        Fail("not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column),
             ErrorCode::ControllerSyntax);
        return nullptr;
    }
    if (!doc.is_object()) {
        Fail("the document must be an object");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    const json* params = Array(doc, "parameters", "parameters");
    if (!params)
        return nullptr;
    for (std::size_t i = 0; i < params->size(); ++i) {
        const json& pj = (*params)[i];
        std::string w = "parameters[" + std::to_string(i) + "]";
        if (!pj.is_object()) {
            Fail(w + ": must be an object");
            return nullptr;
        }
        ControllerParameter p;
        std::string type;
        if (!Str(pj, "name", w, p.name) || !Str(pj, "type", w, type))
            return nullptr;
        if (type == "int")
            p.type = ParamType::Int;
        else if (type == "float")
            p.type = ParamType::Float;
        else if (type == "bool")
            p.type = ParamType::Bool;
        else if (type == "trigger")
            p.type = ParamType::Trigger;
        else {
            Fail(w + ": unknown type \"" + type + "\"");
            return nullptr;
        }
        // A trigger may carry a default too, but Reset starts triggers at 0 regardless.
        if (!Num(pj, "default", w, 0, p.defaultValue))
            return nullptr;
        // Looked up before the push, or the parameter would find itself.
        if (c->ParameterIndex(p.name) >= 0) {
            Fail(w + ": duplicate parameter \"" + p.name + "\"");
            return nullptr;
        }
        c->parameters.push_back(p);
    }
    const json* states = Need(doc, "states", "document");
    if (!states)
        return nullptr;
    // At least one state must exist, because an omitted default means index 0.
    if (!states->is_array() || states->empty()) {
        Fail("states: must be a non-empty list");
        return nullptr;
    }
    for (std::size_t i = 0; i < states->size(); ++i) {
        std::string w = "states[" + std::to_string(i) + "]";
        const json& s = (*states)[i];
        if (!s.is_object()) {
            Fail(w + ": must be an object");
            return nullptr;
        }
        ControllerState st;
        if (!Str(s, "name", w, st.name))
            return nullptr;
        // From here on errors name the state as well, as in states[2] "Walk".tracks[0].keys[1].
        w += " \"" + st.name + "\"";
        if (c->StateIndex(st.name) >= 0) {
            Fail(w + ": duplicate state");
            return nullptr;
        }
        if (!Num(s, "length", w, 0, st.length) || !Num(s, "speed", w, 1, st.speed) ||
            !Bool(s, "loop", w, false, st.loop))
            return nullptr;
        const json* tracks = Array(s, "tracks", w);
        if (!tracks)
            return nullptr;
        for (std::size_t k = 0; k < tracks->size(); ++k) {
            Track tr;
            if (!ReadTrack((*tracks)[k], w + ".tracks[" + std::to_string(k) + "]", tr))
                return nullptr;
            st.tracks.push_back(std::move(tr));
        }
        const json* events = Array(s, "events", w);
        if (!events)
            return nullptr;
        for (std::size_t k = 0; k < events->size(); ++k) {
            std::string ew = w + ".events[" + std::to_string(k) + "]";
            const json& e = (*events)[k];
            if (!e.is_object()) {
                Fail(ew + ": must be an object");
                return nullptr;
            }
            AnimationEvent ev;
            if (!Num(e, "time", ew, 0, ev.time) || !Str(e, "target", ew, ev.target, "") ||
                !Str(e, "component", ew, ev.component, "") || !Str(e, "function", ew, ev.function))
                return nullptr;
            // A string is kept as it is and anything else as its JSON text, so 3 becomes "3". The
            // flag tells an empty string argument from no argument.
            if (auto it = e.find("argument"); it != e.end()) {
                ev.hasArgument = true;
                ev.argument = it->is_string() ? it->get<std::string>() : it->dump();
            }
            st.events.push_back(ev);
        }
        // Advance reports an event by its index in this sorted list, not by its place in the
        // document. Events with equal times have no promised order.
        std::sort(st.events.begin(), st.events.end(),
                  [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        c->states.push_back(std::move(st));
    }
    std::string def;
    if (!Str(doc, "default", "document", def, ""))
        return nullptr;
    // An absent or empty name picks the first state.
    c->defaultState = def.empty() ? 0 : c->StateIndex(def);
    if (c->defaultState < 0) {
        Fail("default: no state \"" + def + "\"");
        return nullptr;
    }
    const json* transitions = Array(doc, "transitions", "transitions");
    if (!transitions)
        return nullptr;
    for (std::size_t i = 0; i < transitions->size(); ++i) {
        std::string w = "transitions[" + std::to_string(i) + "]";
        const json& t = (*transitions)[i];
        if (!t.is_object()) {
            Fail(w + ": must be an object");
            return nullptr;
        }
        Transition tr;
        std::string from, to;
        if (!Str(t, "from", w, from, "Any") || !Str(t, "to", w, to))
            return nullptr;
        // Here -1 stands for any state, but StateIndex also returns it for an unknown name, so the
        // check that follows has to look at the word as well as the index.
        tr.from = from == "Any" ? -1 : c->StateIndex(from);
        tr.to = c->StateIndex(to);
        if (from != "Any" && tr.from < 0) {
            Fail(w + ": no state \"" + from + "\"");
            return nullptr;
        }
        if (tr.to < 0) {
            Fail(w + ": no state \"" + to + "\"");
            return nullptr;
        }
        // Presence is what counts: an exit time of 0 is not the same as having none.
        if (t.contains("exitTime")) {
            tr.hasExitTime = true;
            if (!Num(t, "exitTime", w, 1, tr.exitTime))
                return nullptr;
        }
        const json* conds = Array(t, "conditions", w);
        if (!conds)
            return nullptr;
        for (std::size_t k = 0; k < conds->size(); ++k) {
            std::string cw = w + ".conditions[" + std::to_string(k) + "]";
            const json& cj = (*conds)[k];
            if (!cj.is_object()) {
                Fail(cw + ": must be an object");
                return nullptr;
            }
            Condition cd;
            if (!Str(cj, "parameter", cw, cd.parameter))
                return nullptr;
            // TryTransition later indexes the parameters by this name without a check, so an
            // unknown name has to stop here.
            int pi = c->ParameterIndex(cd.parameter);
            if (pi < 0) {
                Fail(cw + ": no parameter \"" + cd.parameter + "\"");
                return nullptr;
            }
            // The type picks the default mode. A bare condition on a bool or trigger means "if";
            // on an int or float it means "equals" with threshold 0, so it holds while the
            // parameter is 0.
            ParamType pt = c->parameters[static_cast<std::size_t>(pi)].type;
            std::string mode;
            if (!Str(cj, "mode", cw, mode, pt == ParamType::Trigger || pt == ParamType::Bool ? "if" : "equals") ||
                !ReadMode(mode, cw, cd.mode) || !Num(cj, "threshold", cw, 0, cd.threshold))
                return nullptr;
            tr.conditions.push_back(cd);
        }
        // With neither, nothing would hold the transition back and its source state would be left
        // in the step that entered it.
        if (tr.conditions.empty() && !tr.hasExitTime) {
            Fail(w + ": needs conditions or an exit time");
            return nullptr;
        }
        c->transitions.push_back(tr);
    }
    return c;
}

// Guards g_controllers.
std::mutex g_mutex;
// Keyed by the path as the caller wrote it, before it is resolved. The map shares ownership, so a
// controller stays alive when no animator uses it.
std::map<std::string, std::shared_ptr<const AnimatorController>> g_controllers;

} // namespace

// Does not touch the cache, and leaves the controller's name empty.
Result<std::shared_ptr<const AnimatorController>> ParseController(std::string_view text) {
    Reader reader;
    if (std::shared_ptr<const AnimatorController> c = reader.Document(text))
        return c;
    return reader.Failure();
}

// The lock is held through reading and parsing, so two threads asking for one path get the same
// controller and the file is read once. Failures are cached as well: later calls get the empty
// controller without another read or log line.
std::shared_ptr<const AnimatorController> LoadController(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (auto it = g_controllers.find(path); it != g_controllers.end())
        return it->second;
    std::string file = ResolveContentPath(path);
    FileRead read = ReadRegularFile(file, kMaxTextFileBytes);
    std::string error;
    std::shared_ptr<const AnimatorController> c;
    if (!read.ok()) {
        error = read.status == FileRead::Status::Missing ? "file not found" : read.reason;
    } else if (auto parsed = ParseController(read.text)) {
        c = *parsed;
    } else {
        error = parsed.error().message;
    }
    if (!c) {
        RenderLog("animation controller \"" + path + "\": " + error + "; it will do nothing");
        auto empty = std::make_shared<AnimatorController>();
        // One blank state gives defaultState 0 something to enter.
        empty->states.push_back({});
        c = empty;
    }
    // The cast is allowed because both branches made the object as non-const. It must happen
    // before the controller enters the map and is shared.
    std::const_pointer_cast<AnimatorController>(c)->name = path;
    g_controllers.emplace(path, c);
    return c;
}

// Blends linearly between the keys around time: keys [0, 0] and [1, 10] at 0.25 give 2.5. Outside
// the keys the first or last value holds. When text is given it points into the track, and is left
// unset if there are no keys.
float SampleTrack(const Track& track, float time, const std::string** text) {
    const auto& k = track.keys;
    if (k.empty())
        return 0;
    std::size_t i = 0;
    // Stops at the last key at or before time, or at key 0 when time is earlier than that.
    while (i + 1 < k.size() && k[i + 1].time <= time)
        ++i;
    if (text)
        *text = &k[i].text;
    if (track.stepped || time <= k[0].time || i + 1 >= k.size())
        return k[i].value;
    float span = k[i + 1].time - k[i].time;
    // The scan leaves time between two keys, so for ordered keys span is positive; the test guards
    // the division.
    float t = span > 0 ? (time - k[i].time) / span : 1;
    return k[i].value + (k[i + 1].value - k[i].value) * t;
}

// Starts over completely, dropping parameter values set before. A null controller, or one without
// states, leaves state_ at -1, and Advance then does nothing.
void ControllerRuntime::Reset(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    state_ = -1;
    time_ = 0;
    if (!controller_)
        return;
    // One value per parameter in the same order, so a parameter's index serves both lists.
    for (const auto& p : controller_->parameters)
        values_.push_back(p.type == ParamType::Trigger ? 0 : p.defaultValue);
    if (!controller_->states.empty())
        Enter(controller_->defaultState);
}

namespace {
// Shared by the setters; false means no controller or no such parameter. Values are stored as
// floats whatever the declared type, so SetInteger on a bool parameter works and GetBool then
// reads non-zero as true.
template <class F> bool SetParam(const AnimatorController* c, std::vector<float>& values, std::string_view name, F f) {
    if (!c)
        return false;
    int i = c->ParameterIndex(name);
    if (i < 0)
        return false;
    values[static_cast<std::size_t>(i)] = f(c->parameters[static_cast<std::size_t>(i)].type);
    return true;
}
} // namespace

// A float holds whole numbers exactly up to 16777216; larger ones may be rounded.
bool ControllerRuntime::SetInteger(std::string_view n, int v) {
    return SetParam(controller_.get(), values_, n, [&](ParamType) { return static_cast<float>(v); });
}
bool ControllerRuntime::SetFloat(std::string_view n, float v) {
    return SetParam(controller_.get(), values_, n, [&](ParamType) { return v; });
}
bool ControllerRuntime::SetBool(std::string_view n, bool v) {
    return SetParam(controller_.get(), values_, n, [&](ParamType) { return v ? 1.0f : 0.0f; });
}
// The value stays at 1 until a transition that tests it is taken, ResetTrigger clears it or the
// runtime is reset. Setting it twice before then counts once.
bool ControllerRuntime::SetTrigger(std::string_view n) {
    return SetParam(controller_.get(), values_, n, [&](ParamType) { return 1.0f; });
}
bool ControllerRuntime::ResetTrigger(std::string_view n) {
    return SetParam(controller_.get(), values_, n, [&](ParamType) { return 0.0f; });
}

// Cuts the fraction off, so 2.7 reads as 2. An unknown name reads as 0.
int ControllerRuntime::GetInteger(std::string_view n) const {
    int i = controller_ ? controller_->ParameterIndex(n) : -1;
    return i < 0 ? 0 : static_cast<int>(values_[static_cast<std::size_t>(i)]);
}
float ControllerRuntime::GetFloat(std::string_view n) const {
    int i = controller_ ? controller_->ParameterIndex(n) : -1;
    return i < 0 ? 0 : values_[static_cast<std::size_t>(i)];
}
bool ControllerRuntime::GetBool(std::string_view n) const {
    return GetFloat(n) != 0;
}

// The pointer leads into the controller, so do not keep it across a Reset.
const ControllerState* ControllerRuntime::CurrentStateData() const {
    if (!controller_ || state_ < 0)
        return nullptr;
    return &controller_->states[static_cast<std::size_t>(state_)];
}

// Counts plays and does not wrap: length 2 at time 5 gives 2.5. A state without length counts as
// finished.
float ControllerRuntime::NormalizedTime() const {
    const ControllerState* s = CurrentStateData();
    if (!s)
        return 0;
    float len = StateLength(*s);
    return len > 0 ? time_ / len : 1;
}

// Length 2 at time 5 gives 1 when looping and 2 otherwise. The zero-length case returns early
// because fmod by 0 is not a number.
float ControllerRuntime::ClipTime() const {
    const ControllerState* s = CurrentStateData();
    if (!s)
        return 0;
    float len = StateLength(*s);
    if (len <= 0)
        return 0;
    if (s->loop)
        return std::fmod(time_, len);
    return std::min(time_, len);
}

bool ControllerRuntime::IsInState(std::string_view name) const {
    const ControllerState* s = CurrentStateData();
    return s && s->name == name;
}

// Switches at once, without testing conditions or clearing triggers. Naming the current state
// restarts it; an unknown name changes nothing.
void ControllerRuntime::Play(std::string_view state) {
    if (!controller_)
        return;
    int i = controller_->StateIndex(state);
    if (i >= 0)
        Enter(i);
}

void ControllerRuntime::Enter(int state) {
    state_ = state;
    time_ = 0;
    // Lets the next pass of Advance fire events at time 0, which its "later than the previous
    // time" test would skip.
    fresh_ = true;
}

// If and IfNot ignore the threshold. Equals and NotEqual compare floats exactly.
bool ControllerRuntime::Holds(const Condition& c) const {
    int i = controller_->ParameterIndex(c.parameter);
    if (i < 0)
        return false;
    float v = values_[static_cast<std::size_t>(i)];
    switch (c.mode) {
    case ConditionMode::If:
        return v != 0;
    case ConditionMode::IfNot:
        return v == 0;
    case ConditionMode::Equals:
        return v == c.threshold;
    case ConditionMode::NotEqual:
        return v != c.threshold;
    case ConditionMode::Greater:
        return v > c.threshold;
    case ConditionMode::Less:
        return v < c.threshold;
    }
    return false;
}

// Takes the first transition that qualifies, in document order within each pass, so that order is
// a priority. prevNorm and norm are the ends of the step just made, in plays of the state.
bool ControllerRuntime::TryTransition(float prevNorm, float norm) {
    const ControllerState& cur = controller_->states[static_cast<std::size_t>(state_)];
    // Any-state transitions come first, as they interrupt whatever plays.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Transition& t : controller_->transitions) {
            // Pass 0 admits transitions with from -1, pass 1 those that start in the current
            // state.
            if ((pass == 0) != (t.from < 0) || (pass == 1 && t.from != state_))
                continue;
            if (t.hasExitTime) {
                bool reached;
                if (cur.loop && t.exitTime < 1) {
                    // In a loop the exit point comes round once per play and must be crossed in
                    // this very step. With exitTime 0.75, a step from 2.5 to 2.8 gives k = 2 and
                    // crosses 2.75; the next, from 2.8 to 2.9, does not. If the conditions fail at
                    // the crossing, the transition waits for the next play.
                    float k = std::floor(norm - t.exitTime);
                    reached = prevNorm < t.exitTime + k && t.exitTime + k <= norm && k >= 0;
                } else {
                    // Without such a loop point, the exit time stays reached once passed, so
                    // conditions may come true later.
                    reached = norm >= t.exitTime;
                }
                if (!reached)
                    continue;
            }
            // A trigger condition lets an any-state transition restart its own state: in mode If,
            // the trigger is cleared on the way, so this happens once per setting.
            bool ok = true, usesTrigger = false;
            for (const Condition& c : t.conditions) {
                if (!Holds(c))
                    ok = false;
                int pi = controller_->ParameterIndex(c.parameter);
                if (controller_->parameters[static_cast<std::size_t>(pi)].type == ParamType::Trigger)
                    usesTrigger = true;
            }
            if (!ok)
                continue;
            // An any-state transition into the state that already plays would restart it every frame.
            if (t.from < 0 && t.to == state_ && !usesTrigger)
                continue;
            // Triggers are used up once the whole transition is accepted; a transition that fails
            // leaves them set for a later step.
            for (const Condition& c : t.conditions) {
                int pi = controller_->ParameterIndex(c.parameter);
                if (controller_->parameters[static_cast<std::size_t>(pi)].type == ParamType::Trigger)
                    values_[static_cast<std::size_t>(pi)] = 0;
            }
            Enter(t.to);
            return true;
        }
    }
    return false;
}

// Appends to fired without clearing it, so the caller empties the list between steps.
void ControllerRuntime::Advance(float dt, std::vector<std::pair<int, int>>& fired) {
    if (!controller_ || state_ < 0)
        return;
    // A few transitions may chain in one step (a trigger into a state whose exit is immediate).
    for (int hop = 0; hop < 8; ++hop) {
        const ControllerState& s = controller_->states[static_cast<std::size_t>(state_)];
        float len = StateLength(s);
        float prev = time_;
        bool entering = fresh_;
        // Cleared before TryTransition, whose Enter may set it again for the next state.
        fresh_ = false;
        time_ += dt * s.speed;
        // The first pass uses up the whole step. A state entered by a transition starts at time 0,
        // and a further pass fires its events at 0 without moving it on.
        dt = 0;
        // Events crossed in (prev, now], and those at 0 on the first step in a state.
        for (std::size_t e = 0; e < s.events.size(); ++e) {
            float et = s.events[e].time;
            bool hit;
            if (s.loop && len > 0) {
                // k is the latest play in which the event's time has come. With length 1 and an
                // event at 0.25, a step from 1.9 to 2.3 gives k = 2, and 2.25 lies after 1.9, so
                // it fires. A step covering several plays reports the event once.
                float k = std::floor((time_ - et) / len);
                hit = k >= 0 && (et + k * len > prev || (entering && et + k * len >= prev));
            } else {
                // The start is left out and the end included, so an event exactly on the border of
                // two steps fires in the first of them and not again.
                hit = (et > prev || (entering && et >= prev)) && et <= time_;
            }
            // The state index goes along because a transition may change state_ before the caller
            // handles the event.
            if (hit)
                fired.emplace_back(state_, static_cast<int>(e));
        }
        // A state without length counts as finished on its first step, so an exit time of 1 is
        // reached at once. Starting prevNorm at 0 lets a looping one see its exit point crossed.
        float prevNorm = len > 0 ? prev / len : (prev > 0 ? 1 : 0);
        float norm = len > 0 ? time_ / len : 1;
        if (!TryTransition(prevNorm, norm))
            break;
    }
}

} // namespace engine
