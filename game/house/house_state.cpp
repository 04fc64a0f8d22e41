/*
 * Turns a HouseSnapshot into JSON text and back. SerializeHouse appends the text piece by piece
 * through Writer; ParseHouse lets nlohmann build a tree, then walks it through ParseScene and
 * ParseItem with one shared Reader that checks types and ranges. Parsing helpers return false to
 * stop, and the reason stays in the Reader's error, located by the `where` path that grows on the
 * way down. Both halves must agree on key names and on which members may be left out, so a change
 * to one needs its counterpart in the other.
 */
#include "game/house/house_state.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

using Json = nlohmann::json;

namespace {

// Reads typed fields and remembers the first fault with its place in the document.
class Reader {
public:
    // Empty means no fault so far; several callers use that to tell an absent member from a wrong
    // one.
    std::string error;

    // Returns false so that a check can report and leave in one statement. Later faults do not
    // replace the first.
    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty())
            error = where + ": " + what;
        return false;
    }
    // Null means the key is absent; error is set only if it was required. The pointer leads into
    // the parsed document and is valid as long as that lives.
    const Json* Member(const Json& o, const char* key, const std::string& where, bool required = true) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required)
                Fail(where + "/" + key, "missing");
            return nullptr;
        }
        return &*it;
    }
    bool String(const Json& o, const char* key, const std::string& where, std::string& out) {
        const Json* v = Member(o, key, where);
        if (!v)
            return false;
        if (!v->is_string())
            return Fail(where + "/" + key, "not a string");
        out = v->get<std::string>();
        return true;
    }
    // An absent optional member counts as success and leaves `out` alone, so the caller's default
    // stands: an item without "lost" keeps false.
    bool Bool(const Json& o, const char* key, const std::string& where, bool& out, bool required = true) {
        const Json* v = Member(o, key, where, required);
        if (!v)
            return !required;
        if (!v->is_boolean())
            return Fail(where + "/" + key, "not true or false");
        out = v->get<bool>();
        return true;
    }
    // Both bounds are inclusive. JSON's 1.0 is refused, because nlohmann stores it as a
    // floating-point number.
    bool Int(const Json& o, const char* key, const std::string& where, int& out, int lo, int hi, bool required = true) {
        const Json* v = Member(o, key, where, required);
        if (!v)
            return !required;
        if (!v->is_number_integer())
            return Fail(where + "/" + key, "not a whole number");
        // Read as 64 bits and checked before the cast, so 3000000000 is reported as out of range
        // instead of wrapping into an int.
        const long long x = v->get<long long>();
        if (x < lo || x > hi)
            return Fail(where + "/" + key, std::to_string(x) + " is out of range");
        out = static_cast<int>(x);
        return true;
    }
    bool Number(const Json& v, const std::string& where, float& out, float limit) {
        if (!v.is_number())
            return Fail(where, "not a number");
        const double d = v.get<double>();
        // The limit applies to the absolute value and is tested on the double, before narrowing to
        // float.
        if (!std::isfinite(d) || std::fabs(d) > limit)
            return Fail(where, "not a finite number in range");
        out = static_cast<float>(d);
        return true;
    }
    bool Float(const Json& o, const char* key, const std::string& where, float& out, float limit) {
        const Json* v = Member(o, key, where);
        return v && Number(*v, where + "/" + key, out, limit);
    }
    template <size_t N>
    bool Floats(const Json& o, const char* key, const std::string& where, std::array<float, N>& out, float limit,
                bool required = true) {
        const Json* v = Member(o, key, where, required);
        if (!v)
            return !required;
        // The length must match exactly: a position with two numbers is refused, not padded.
        if (!v->is_array() || v->size() != N)
            return Fail(where + "/" + key, "not a list of " + std::to_string(N) + " numbers");
        // A bad element is reported under the list's own path, without its index, and elements
        // before it have already been written to `out`.
        for (size_t i = 0; i < N; ++i)
            if (!Number((*v)[i], where + "/" + key, out[i], limit))
                return false;
        return true;
    }
    // Null stands for two cases: absent, which is no fault, and not a list, which sets error.
    // Callers have to look at error to tell them apart.
    const Json* Array(const Json& o, const char* key, const std::string& where) {
        const Json* v = Member(o, key, where, false);
        if (v && !v->is_array()) {
            Fail(where + "/" + key, "not a list");
            return nullptr;
        }
        return v;
    }
};

// Positions beyond this are nonsense in any house; they are refused before they reach the physics.
constexpr float kPositionLimit = 1e5f;
// Since Number compares absolute values, a negative scale such as -1 passes.
constexpr float kScaleLimit = 1e3f;
constexpr float kColourLimit = 1e3f;

// Expects a freshly made item: for absent optional members (lost, sprites, mesh, skeletonMask) the
// defaults of SavedItem remain. A new member has to be optional too if files saved without it are
// still to load.
bool ParseItem(Reader& r, const Json& j, const std::string& where, SavedItem& item) {
    if (!j.is_object())
        return r.Fail(where, "not an object");
    if (!r.String(j, "path", where, item.path) || !r.String(j, "parent", where, item.parent) ||
        !r.Floats(j, "position", where, item.position, kPositionLimit) ||
        !r.Float(j, "rotation", where, item.rotation, 1e6f) || !r.Floats(j, "scale", where, item.scale, kScaleLimit) ||
        !r.Bool(j, "active", where, item.active) || !r.Bool(j, "lost", where, item.lost, false))
        return false;
    // An absent list leaves the item without sprites; a value that is not a list lands in the else
    // branch below and ends the parse.
    if (const Json* sprites = r.Array(j, "sprites", where)) {
        for (size_t i = 0; i < sprites->size(); ++i) {
            const Json& s = (*sprites)[i];
            const std::string at = where + "/sprites/" + std::to_string(i);
            SavedRenderer sr;
            if (!s.is_object())
                return r.Fail(at, "not an object");
            if (!r.String(s, "path", at, sr.path) || !r.String(s, "layer", at, sr.layer) ||
                !r.Int(s, "order", at, sr.order, -1000000, 1000000) || !r.Int(s, "mask", at, sr.mask, 0, 2) ||
                !r.Floats(s, "color", at, sr.color, kColourLimit))
                return false;
            item.sprites.push_back(std::move(sr));
        }
    } else if (!r.error.empty()) {
        return false;
    }
    if (const Json* mesh = r.Member(j, "mesh", where, false)) {
        if (!mesh->is_object())
            return r.Fail(where + "/mesh", "not an object");
        // The presence of "mesh" is itself the flag; once it is there, both of its members are
        // required.
        item.hasMesh = true;
        if (!r.String(*mesh, "layer", where + "/mesh", item.meshLayer) ||
            !r.Int(*mesh, "order", where + "/mesh", item.meshOrder, -1000000, 1000000))
            return false;
    }
    // Absent keeps the default -1, which is also how the serializer treats an item without a
    // skeleton: it leaves the key out.
    return r.Int(j, "skeletonMask", where, item.skeletonMask, -1, 2, false);
}

// Runs fn on each object of an optional list, handing it the entry's path, such as
// "/scenes/02_Main/items/3". An absent list counts as an empty one. When fn returns false the loop
// stops at that entry.
template <class Fn> bool Each(Reader& r, const Json& scene, const char* key, const std::string& where, Fn fn) {
    const Json* list = r.Array(scene, key, where);
    if (!list)
        return r.error.empty();
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string at = where + "/" + key + "/" + std::to_string(i);
        if (!(*list)[i].is_object())
            return r.Fail(at, "not an object");
        if (!fn((*list)[i], at))
            return false;
    }
    return true;
}

// The && chain stops at the first list with a fault. Each callback fills a local entry and appends
// it after its checks pass, so no half-read entry gets into the scene.
bool ParseScene(Reader& r, const Json& j, const std::string& where, SavedScene& scene) {
    if (!j.is_object())
        return r.Fail(where, "not an object");
    return Each(r, j, "items", where,
                [&](const Json& o, const std::string& at) {
                    SavedItem item;
                    if (!ParseItem(r, o, at, item))
                        return false;
                    scene.items.push_back(std::move(item));
                    return true;
                }) &&
           Each(r, j, "hands", where,
                [&](const Json& o, const std::string& at) {
                    std::pair<std::string, std::string> h;
                    if (!r.String(o, "arm", at, h.first) || !r.String(o, "item", at, h.second))
                        return false;
                    scene.hands.push_back(std::move(h));
                    return true;
                }) &&
           Each(r, j, "openables", where,
                [&](const Json& o, const std::string& at) {
                    std::pair<std::string, bool> p;
                    if (!r.String(o, "path", at, p.first) || !r.Bool(o, "open", at, p.second))
                        return false;
                    scene.openables.push_back(std::move(p));
                    return true;
                }) &&
           Each(r, j, "switches", where,
                [&](const Json& o, const std::string& at) {
                    SavedScene::SwitchState s;
                    if (!r.String(o, "path", at, s.path) || !r.Bool(o, "state", at, s.state) ||
                        !r.Bool(o, "lock", at, s.lock))
                        return false;
                    scene.switches.push_back(std::move(s));
                    return true;
                }) &&
           Each(r, j, "images", where,
                [&](const Json& o, const std::string& at) {
                    std::pair<std::string, int> p;
                    // Negative indexes are refused here; whether the index fits the object's own
                    // images cannot be known at this point.
                    if (!r.String(o, "path", at, p.first) || !r.Int(o, "index", at, p.second, 0, 1000000))
                        return false;
                    scene.images.push_back(std::move(p));
                    return true;
                }) &&
           Each(r, j, "progress", where, [&](const Json& o, const std::string& at) {
               SavedScene::ProgressState p;
               if (!r.String(o, "path", at, p.path) || !r.Float(o, "value", at, p.value, 1e6f) ||
                   !r.Bool(o, "done", at, p.done))
                   return false;
               scene.progress.push_back(std::move(p));
               return true;
           });
}

} // namespace

namespace {

// The file is written by hand rather than through a JSON tree: a save runs on the main thread, and this is several
// times quicker. ParseHouse reads it back like any other JSON.
class Writer {
public:
    std::string out;

    // Appends text as it is, without escaping, so it suits punctuation and literals. Names and
    // paths go through Str. Most writers return *this for chaining.
    Writer& Raw(std::string_view s) {
        out += s;
        return *this;
    }
    Writer& Str(std::string_view s) {
        out += '"';
        for (const char c : s) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
            }
        }
        out += '"';
        return *this;
    }
    Writer& Key(std::string_view k) {
        Str(k);
        out += ':';
        return *this;
    }
    Writer& Num(double v) {
        char buf[32];
#ifdef __EMSCRIPTEN__
        // The browser build's C++ library has no floating-point to_chars; 17 digits read back to the same double.
        const int n = std::snprintf(buf, sizeof buf, "%.17g", v);
        out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
#else
        // Without a precision, to_chars gives the shortest text that reads back to the same
        // double, whatever the locale. A float is widened first, so 0.1f comes out as
        // 0.10000000149011612 and narrows back to the same float on reading.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
#endif
        return *this;
    }
    Writer& Int(long long v) {
        char buf[24];
        // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough. to_chars
        // writes no terminator, hence the append up to r.ptr.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
        return *this;
    }
    Writer& Bool(bool v) {
        return Raw(v ? "true" : "false");
    }
    // ,"key":[{...},{...}] with `each` writing one entry's members.
    template <class T, class Fn> void List(std::string_view key, const std::vector<T>& list, Fn each) {
        // Starts with a comma, so another member has to stand before it in the same object; in a
        // scene that is "items", which is written even when empty.
        Raw(",").Key(key).Raw("[");
        for (size_t i = 0; i < list.size(); ++i) {
            Raw(i ? ",{" : "{");
            each(list[i]);
            Raw("}");
        }
        Raw("]");
    }
    template <size_t N> Writer& Floats(const std::array<float, N>& a) {
        out += '[';
        for (size_t i = 0; i < N; ++i) {
            if (i)
                out += ',';
            Num(a[i]);
        }
        out += ']';
        return *this;
    }
};

} // namespace

std::string SerializeHouse(const HouseSnapshot& house) {
    Writer w;
    // Reserves room up front to spare repeated regrowth; longer text still grows the string as
    // usual.
    w.out.reserve(32768);
    w.Raw("{")
        .Key("version")
        .Int(HouseSnapshot::kVersion)
        .Raw(",")
        .Key("generation")
        .Int(static_cast<long long>(house.generation));
    w.Raw(",").Key("scenes").Raw("{");
    bool firstScene = true;
    // std::map yields the scenes sorted by name, so the order in the file does not depend on the
    // order in which they were added.
    for (const auto& [name, scene] : house.scenes) {
        w.Raw(firstScene ? "" : ",").Key(name).Raw("{").Key("items").Raw("[");
        firstScene = false;
        // Written in vector order, which ParseScene restores by appending; the hierarchy order of
        // the items depends on this.
        for (size_t i = 0; i < scene.items.size(); ++i) {
            const SavedItem& item = scene.items[i];
            w.Raw(i ? ",{" : "{").Key("path").Str(item.path).Raw(",").Key("parent").Str(item.parent);
            w.Raw(",").Key("position").Floats(item.position).Raw(",").Key("rotation").Num(item.rotation);
            w.Raw(",").Key("scale").Floats(item.scale).Raw(",").Key("active").Bool(item.active);
            // Written only when true, since the reader takes an absent "lost" as false.
            if (item.lost)
                w.Raw(",").Key("lost").Bool(true);
            w.Raw(",").Key("sprites").Raw("[");
            for (size_t k = 0; k < item.sprites.size(); ++k) {
                const SavedRenderer& s = item.sprites[k];
                w.Raw(k ? ",{" : "{").Key("path").Str(s.path).Raw(",").Key("layer").Str(s.layer);
                w.Raw(",").Key("order").Int(s.order).Raw(",").Key("mask").Int(s.mask);
                w.Raw(",").Key("color").Floats(s.color).Raw("}");
            }
            w.Raw("]");
            if (item.hasMesh)
                w.Raw(",")
                    .Key("mesh")
                    .Raw("{")
                    .Key("layer")
                    .Str(item.meshLayer)
                    .Raw(",")
                    .Key("order")
                    .Int(item.meshOrder)
                    .Raw("}");
            // Zero is a real mask value and is written; just the negative "no skeleton" is left
            // out.
            if (item.skeletonMask >= 0)
                w.Raw(",").Key("skeletonMask").Int(item.skeletonMask);
            w.Raw("}");
        }
        w.Raw("]");
        w.List("hands", scene.hands,
               [&](const auto& h) { w.Key("arm").Str(h.first).Raw(",").Key("item").Str(h.second); });
        w.List("openables", scene.openables,
               [&](const auto& o) { w.Key("path").Str(o.first).Raw(",").Key("open").Bool(o.second); });
        w.List("switches", scene.switches, [&](const auto& o) {
            w.Key("path").Str(o.path).Raw(",").Key("state").Bool(o.state).Raw(",").Key("lock").Bool(o.lock);
        });
        w.List("images", scene.images,
               [&](const auto& o) { w.Key("path").Str(o.first).Raw(",").Key("index").Int(o.second); });
        w.List("progress", scene.progress, [&](const auto& o) {
            w.Key("path").Str(o.path).Raw(",").Key("value").Num(o.value).Raw(",").Key("done").Bool(o.done);
        });
        w.Raw("}");
    }
    // Closes "scenes" and then the document.
    w.Raw("}}\n");
    // `out` is a member of w, not a local of its own, so without std::move the return would copy
    // the whole text.
    return std::move(w.out);
}

bool ParseHouse(const std::string& text, HouseSnapshot& house, std::string& error) {
    // The false turns off exceptions: malformed text gives a discarded value, which the next test
    // catches.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = text.empty() ? "empty" : "not JSON (torn or corrupt)";
        return false;
    }
    Reader r;
    int version = 0;
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // The version is settled before anything else is read, so a file from a newer game is reported
    // as such and not as a fault in some member it has changed.
    if (!r.Int(doc, "version", "", version, 0, INT32_MAX)) {
        error = r.error;
        return false;
    }
    if (version > HouseSnapshot::kVersion) {
        error = "version " + std::to_string(version) + " is newer than this game's " +
                std::to_string(HouseSnapshot::kVersion);
        return false;
    }
    // Int lets 0 through, and it is refused here with its own message; a negative version has
    // already failed as out of range.
    if (version < 1) {
        error = "version " + std::to_string(version) + " is not a house version";
        return false;
    }
    // Reading fills this local snapshot, and `house` is assigned only after the last check, so a
    // fault halfway discards the partial result.
    HouseSnapshot parsed;
    // Absent means generation 0. The unsigned test refuses -1 as well as 1.5.
    if (const Json* g = r.Member(doc, "generation", "", false)) {
        if (!g->is_number_unsigned())
            r.Fail("/generation", "not a whole number");
        else
            parsed.generation = g->get<uint64_t>();
    }
    // Faults from here on, and the one for generation above, do not return at once; they gather in
    // r.error, which is tested after the scenes.
    const Json* scenes = r.Member(doc, "scenes", "");
    if (scenes && !scenes->is_object())
        r.Fail("/scenes", "not an object");
    // parsed.scenes[name] creates the entry before ParseScene fills it, so an empty scene object
    // still gives a scene with empty lists.
    if (scenes && scenes->is_object())
        for (const auto& [name, scene] : scenes->items())
            if (!ParseScene(r, scene, "/scenes/" + name, parsed.scenes[name]))
                break;
    if (!r.error.empty()) {
        error = r.error;
        return false;
    }
    house = std::move(parsed);
    return true;
}
