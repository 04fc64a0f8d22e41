/*
 * Fills reflected structs from data nodes and copies them, tracking the place in the file so that
 * an error can say where it arose. ReadFields matches the keys of an object node to FieldInfo
 * entries, whose read functions convert the values with the Read helpers below. A reference may
 * name an object that does not exist yet, so it is put off with Defer and resolved when RunFixups
 * is called after loading. The first failure stays in the LoadContext and false is passed upward
 * to stop the reading. Copying walks the same field list, with CopyContext redirecting pointers to
 * the copies.
 */
#include "engine/data/reflection.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/scene_object.h"
#include "engine/data/component_registry.h"

namespace engine {

// findObject is kept for the fix-ups too, so whatever it captures must stay alive until RunFixups
// has returned.
LoadContext::LoadContext(std::string file, std::function<SceneObject*(std::string_view)> findObject)
    : file_(std::move(file)), findObject_(std::move(findObject)) {}
LoadContext::~LoadContext() = default;

// Changes the object part only; the component and field parts stay as they are until SetComponent
// is called.
void LoadContext::SetObjectPath(std::string path) {
    at_.object = std::move(path);
}
void LoadContext::SetComponent(std::string type) {
    at_.component = std::move(type);
    // A new component starts with an empty field path, and the marks go with it because they are
    // lengths within the old path.
    at_.field.clear();
    fieldMarks_.clear();
}
void LoadContext::PushField(std::string_view name) {
    // The mark is the path length before the append, so PopField can cut back without parsing.
    // With "dropEvents" (10 characters), pushing index 1 stores 10 and gives "dropEvents[1]";
    // popping resizes to 10 again.
    fieldMarks_.push_back(at_.field.size());
    if (!at_.field.empty())
        at_.field += '.';
    at_.field += name;
}
void LoadContext::PushIndex(size_t index) {
    fieldMarks_.push_back(at_.field.size());
    // Appended piecewise: g++ 12 warns falsely (-Wrestrict) on "[" + std::string at -O3.
    at_.field += '[';
    at_.field += std::to_string(index);
    at_.field += ']';
}
void LoadContext::PopField() {
    // SetComponent and RunFixups clear the marks, so a pop without a matching push leaves the path
    // alone.
    if (fieldMarks_.empty())
        return;
    at_.field.resize(fieldMarks_.back());
    fieldMarks_.pop_back();
}

// Empty parts are left out. With a component the field follows after a dot, as in
// "Draggable.dropEvents[1]"; without one it reads ": field dropEvents[1]".
std::string LoadContext::Location() const {
    std::string s = file_;
    if (!at_.object.empty())
        s += ": object '" + at_.object + "'";
    if (!at_.component.empty())
        s += ": " + at_.component;
    if (!at_.field.empty())
        s += (at_.component.empty() ? ": field " : ".") + at_.field;
    return s;
}

bool LoadContext::Fail(ErrorCode code, std::string_view message) {
    // The stored text contains at least the ": " separator, so it cannot be empty after a failure.
    // That is why an empty text can stand for "no error" here and in HasError.
    if (error_.empty()) {
        error_ = Location() + ": " + std::string(message);
        code_ = code;
    }
    return false;
}

void LoadContext::Defer(std::function<void(LoadContext&)> fixup) {
    // The whole location is copied along with the fix-up, because at_ will have moved on to other
    // objects by the time it runs.
    fixups_.push_back({at_, std::move(fixup)});
}

void LoadContext::RunFixups() {
    const Frame saved = at_;
    auto saveMarks = fieldMarks_;
    // Stops at the first error, including one recorded before this call; in that case no fix-up
    // runs at all.
    for (size_t i = 0; i < fixups_.size() && !HasError(); ++i) {
        at_ = fixups_[i].first;
        // The restored field path is already complete, so it becomes the base: a fix-up may push
        // and pop below it but cannot pop past it.
        fieldMarks_.clear();
        fixups_[i].second(*this);
    }
    // Fix-ups that were skipped after an error are dropped too, so a second call does not run
    // them.
    fixups_.clear();
    at_ = saved;
    fieldMarks_ = saveMarks;
}

// Gives the first match in the order of Components(), so with two components of the type the
// earlier one wins. An unregistered name and an object without such a component both give null.
Component* LoadContext::FindComponentByType(SceneObject& o, std::string_view typeName) {
    const ComponentType* t = ComponentRegistry::Find(typeName);
    if (!t)
        return nullptr;
    for (Component* c : o.Components())
        if (t->isInstance(*c))
            return c;
    return nullptr;
}

EngineObject* CopyContext::Map(const EngineObject* from) const {
    if (!from)
        return nullptr;
    for (auto& [a, b] : map_)
        if (a == from)
            return b;
    // An object outside the copied set maps to itself, so a copy goes on pointing at the same
    // outside object as its template. The const_cast is needed because the map's keys are const
    // while references hold plain pointers.
    return const_cast<EngineObject*>(from);
}

// Only keys present in the node are visited, so a field that the data leaves out keeps the value
// it had before the call. Fields read before a failure keep their new values.
bool ReadFields(const std::vector<FieldInfo>& fields, void* owner, DataNode n, LoadContext& ctx,
                std::initializer_list<std::string_view> skip) {
    if (!n.IsObject())
        return ctx.Fail(std::string("expected an object, got ") + n.KindName());
    bool ok = true;
    n.ForEachMember([&](const std::string& key, DataNode value) {
        // The callback has no return value with which to end the walk, so after a failure the
        // remaining members are passed over here.
        if (!ok)
            return;
        if (std::find(skip.begin(), skip.end(), key) != skip.end())
            return;
        // The first entry with the name wins, so if a struct and its base declare the same name,
        // the one added first in Reflect is the one that is read.
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        ctx.PushField(key);
        if (it == fields.end()) {
            ok = ctx.Fail(ErrorCode::SceneUnknownKey, "unknown field");
        } else {
            // The field's reader expects the struct that declared it. For a field taken over with
            // Base, that is a base subobject whose address can differ from owner.
            void* target = it->toOwner ? it->toOwner(owner) : owner;
            ok = it->read(target, value, ctx);
        }
        // Popping after a failure does no harm to the message, since Fail has already stored the
        // location as text.
        ctx.PopField();
    });
    return ok;
}

// dst and src must both point at the struct type for which the list was built. Each pointer is
// moved to the declaring struct on its own, then the field's copy function decides whether
// references are remapped.
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, CopyContext& cc) {
    for (const FieldInfo& f : fields) {
        void* d = f.toOwner ? f.toOwner(dst) : dst;
        const void* s = f.toOwnerConst ? f.toOwnerConst(src) : src;
        f.copy(d, s, cc);
    }
}

namespace detail {
namespace {
std::map<std::type_index, std::vector<std::pair<std::string, long long>>>& enums() {
    // A static inside the function is built on first use, so enums can be registered from static
    // initializers in other source files, whatever their order.
    static std::map<std::type_index, std::vector<std::pair<std::string, long long>>> e;
    return e;
}
} // namespace

void RegisterEnumNames(std::type_index type, std::vector<std::pair<std::string, long long>> names) {
    // Registering the same type again replaces the whole list rather than adding to it.
    enums()[type] = std::move(names);
}

// Null means that the enum was not registered. The map does not move its entries, so the pointer
// stays valid when other enums are added.
const std::vector<std::pair<std::string, long long>>* EnumNames(std::type_index type) {
    auto it = enums().find(type);
    return it == enums().end() ? nullptr : &it->second;
}

// Names must match exactly, including case. An integer is accepted as well and is not compared
// with the registered values; for an enum without registered names it is the only accepted form.
bool ReadEnum(std::type_index type, DataNode n, LoadContext& ctx, long long& out) {
    const auto* names = EnumNames(type);
    if (n.IsString() && names) {
        for (auto& [name, value] : *names)
            if (name == n.String()) {
                out = value;
                return true;
            }
        // Lists the accepted names in the error, for example "unknown value 'Lef' (one of: Left,
        // Right)".
        std::string list;
        for (auto& [name, value] : *names)
            list += (list.empty() ? "" : ", ") + name;
        return ctx.Fail(ErrorCode::SceneUnknownValue, "unknown value '" + n.String() + "' (one of: " + list + ")");
    }
    if (n.IsNumber() && n.IsInteger()) {
        out = n.Integer();
        return true;
    }
    return ctx.Fail(std::string("expected a value name, got ") + n.KindName());
}

bool ReadNumber(DataNode n, LoadContext& ctx, double& out) {
    if (!n.IsNumber())
        return ctx.Fail(std::string("expected a number, got ") + n.KindName());
    out = n.Number();
    return true;
}

bool ReadInteger(DataNode n, LoadContext& ctx, long long& out) {
    // A number with a fraction is shown by its text, as in "got 2.5", because its kind would only
    // say that it is a number.
    if (!n.IsNumber() || !n.IsInteger())
        return ctx.Fail(std::string("expected an integer, got ") + (n.IsNumber() ? n.Text() : n.KindName()));
    out = n.Integer();
    return true;
}

// Accepts an array of minCount to count numbers, or an object with named components. Components
// that are not given keep what the caller put in out, so the caller's initial values act as
// defaults. On failure out may be partly overwritten; the callers pass a local array and assign it
// only on success.
bool ReadFloats(DataNode n, LoadContext& ctx, float* out, int count, int minCount, const char* what) {
    static const char* keys[] = {"x", "y", "z", "w"};
    static const char* colorKeys[] = {"r", "g", "b", "a"};
    if (n.IsArray()) {
        const int size = static_cast<int>(n.Size());
        if (size < minCount || size > count)
            return ctx.Fail(std::string("expected ") + what);
        for (int i = 0; i < size; ++i) {
            DataNode e = n.At(static_cast<size_t>(i));
            // The limit lies below the largest float (about 3.4e38), so a double that is too large
            // is refused before it is narrowed.
            if (!e.IsNumber() || std::fabs(e.Number()) > 3.0e38)
                return ctx.Fail(std::string("expected ") + what + " of numbers");
            out[i] = static_cast<float>(e.Number());
        }
        return true;
    }
    if (n.IsObject()) {
        // The shape text also selects the key set: an r right after the bracket, as in "[r, g, b,
        // a]", means r, g, b, a; other texts mean x, y, z, w. Rewording a shape text can therefore
        // change which keys are accepted.
        const bool color = std::string_view(what).find('r') == 1;
        bool ok = true;
        n.ForEachMember([&](const std::string& key, DataNode v) {
            if (!ok)
                return;
            int idx = -1;
            // Only the first count keys are tried, so "z" is an error for a two-component vector.
            for (int i = 0; i < count; ++i)
                if (key == (color ? colorKeys[i] : keys[i]))
                    idx = i;
            if (idx < 0 || !v.IsNumber() || std::fabs(v.Number()) > 3.0e38) {
                ok = ctx.Fail(std::string("expected ") + what);
                return;
            }
            out[idx] = static_cast<float>(v.Number());
        });
        return ok;
    }
    return ctx.Fail(std::string("expected ") + what + ", got " + n.KindName());
}

bool ReadLayerMask(DataNode n, LoadContext& ctx, uint32_t& out) {
    if (n.IsNumber() && n.IsInteger()) {
        // The number is the mask itself, not a layer index: 5 selects layers 0 and 2.
        out = static_cast<uint32_t>(n.Integer());
        return true;
    }
    if (n.IsString()) {
        const int l = Layers::NameToLayer(n.String());
        if (l < 0)
            return ctx.Fail(ErrorCode::SceneUnknownValue, "unknown layer '" + n.String() + "'");
        // A single name gives a mask with one bit: layer 3 becomes 8.
        out = 1u << l;
        return true;
    }
    if (n.IsArray()) {
        // Starts from no layers, so an empty list gives a mask of 0. Names are then combined:
        // layers 3 and 5 give 8 | 32 = 40, and a repeated name changes nothing.
        out = 0;
        for (size_t i = 0; i < n.Size(); ++i) {
            DataNode e = n.At(i);
            const int l = e.IsString() ? Layers::NameToLayer(e.String()) : -1;
            if (l < 0)
                return ctx.Fail(ErrorCode::SceneUnknownValue,
                                "unknown layer " + (e.IsString() ? "'" + e.String() + "'" : e.Text()));
            out |= 1u << l;
        }
        return true;
    }
    return ctx.Fail(std::string("expected layer names or a mask number, got ") + n.KindName());
}

// Meant to run inside a fix-up, when the objects exist. Null means that the error is already
// recorded, so the caller only has to return. typeName is written only when the node has a "type";
// the caller's string must start empty if it wants to tell the two cases apart.
SceneObject* ResolveObjectPath(DataNode n, LoadContext& ctx, std::string* typeName) {
    std::string path;
    if (n.IsString()) {
        path = n.String();
    } else {
        auto p = n.Get("path");
        if (!p || !p->IsString()) {
            ctx.Fail("a reference needs a \"path\"");
            return nullptr;
        }
        path = p->String();
        if (auto t = n.Get("type")) {
            if (!t->IsString()) {
                ctx.Fail("a reference's \"type\" must be a string");
                return nullptr;
            }
            // The type name is checked before the path is looked up, so a misspelt type is
            // reported as such even if the object is absent too.
            if (!ComponentRegistry::Find(t->String())) {
                ctx.Fail(ErrorCode::SceneUnknownType, "unknown component type '" + t->String() + "'");
                return nullptr;
            }
            if (typeName)
                *typeName = t->String();
        }
    }
    SceneObject* o = ctx.FindObject(path);
    if (!o)
        ctx.Fail(ErrorCode::SceneMissingObject, "no object at path '" + path + "'");
    return o;
}

// Reads in two stages. The shape, the component type, the operation and plain arguments are
// checked at once; the target and an object argument are looked up in a fix-up. A null node means
// no listeners.
bool ReadListeners(DataNode n, LoadContext& ctx, std::vector<PersistentListener>& out, bool floatEvent) {
    out.clear();
    if (n.IsNull())
        return true;
    if (!n.IsArray())
        return ctx.Fail(std::string("expected a list of listeners, got ") + n.KindName());
    // The full size is set before the loop because each fix-up keeps the address of its element.
    // The list must not be resized or moved until RunFixups is done.
    out.resize(n.Size());
    for (size_t i = 0; i < n.Size(); ++i) {
        DataNode e = n.At(i);
        ctx.PushIndex(i);
        PersistentListener& l = out[i];
        // Records the error while the index is still in the path, then pops it, so that every
        // early return leaves the field path balanced.
        auto fail = [&](const std::string& m, ErrorCode code = ErrorCode::SceneBadValue) {
            ctx.Fail(code, m);
            ctx.PopField();
            return false;
        };
        if (!e.IsObject())
            return fail(std::string("expected a listener object, got ") + e.KindName());
        auto target = e.Get("target");
        auto comp = e.Get("component");
        auto op = e.Get("operation");
        if (!op)
            op = e.Get("op");
        if (!target || !target->IsString())
            return fail("a listener needs a \"target\" object path");
        if (!comp || !comp->IsString())
            return fail("a listener needs a \"component\" type");
        if (!op || !op->IsString())
            return fail("a listener needs an \"operation\"");
        bool bad = false;
        // Keys are checked by hand because listeners are not read through ReadFields. "op" and
        // "arg" are accepted as short forms, and the long form wins if both are present.
        e.ForEachMember([&](const std::string& k, DataNode) {
            if (k != "target" && k != "component" && k != "operation" && k != "op" && k != "argument" && k != "arg")
                bad = true;
        });
        if (bad)
            return fail("a listener has only target, component, operation and argument");
        l.target = target->String();
        l.component = comp->String();
        l.operation = op->String();
        const ComponentType* type = ComponentRegistry::Find(l.component);
        if (!type)
            return fail("unknown component type '" + l.component + "'", ErrorCode::SceneUnknownType);
        const Operation* operation = type->FindOperation(l.operation);
        if (!operation)
            return fail(l.component + " has no operation '" + l.operation + "'", ErrorCode::SceneUnknownValue);
        auto arg = e.Get("argument");
        if (!arg)
            arg = e.Get("arg");
        // An operation with a form that takes an argument and one that does not: the listener picks by what it gives.
        if (const bool given = arg && !arg->IsNull(); (operation->argKind != OpArg::Kind::None) != given)
            if (const Operation* other = type->FindOperation(l.operation, given);
                other && !(floatEvent && !given && operation->argKind == OpArg::Kind::Float))
                operation = other;
        l.op = operation;
        using K = OpArg::Kind;
        std::optional<DataNode> objectArg;
        if (arg && !arg->IsNull()) {
            l.hasArgument = true;
            switch (operation->argKind) {
            case K::None:
                return fail("operation '" + l.operation + "' takes no argument");
            case K::Float:
                if (!arg->IsNumber())
                    return fail("operation '" + l.operation + "' takes a number");
                l.argument = OpArg::Float(arg->Number());
                break;
            case K::Int:
                if (!arg->IsNumber() || !arg->IsInteger())
                    return fail("operation '" + l.operation + "' takes an integer");
                l.argument = OpArg::Int(arg->Integer());
                break;
            case K::Bool:
                if (!arg->IsBool())
                    return fail("operation '" + l.operation + "' takes true or false");
                l.argument = OpArg::Bool(arg->Bool());
                break;
            case K::String:
                if (!arg->IsString())
                    return fail("operation '" + l.operation + "' takes a string");
                l.argument = OpArg::String(arg->String());
                break;
            case K::Object:
                if (!arg->IsString())
                    return fail("operation '" + l.operation + "' takes an object path");
                // Only the kind is set now; the path is kept in objectArg and becomes an object
                // reference in the fix-up.
                l.argument.kind = K::Object;
                objectArg = arg;
                break;
            }
        } else if (operation->argKind != K::None && !(floatEvent && operation->argKind == K::Float)) {
            // Reached when no argument is given but the operation needs one; only a Float
            // operation on a float event may go without.
            return fail("operation '" + l.operation + "' needs an argument");
        }
        PersistentListener* lp = &l;
        // Deferred before PopField, so the saved location contains the listener's index and a
        // missing target is reported as, say, "dropEvents[1]".
        ctx.Defer([lp, objectArg](LoadContext& c) {
            SceneObject* o = c.FindObject(lp->target);
            if (!o) {
                c.Fail(ErrorCode::SceneMissingObject, "listener target: no object at path '" + lp->target + "'");
                return;
            }
            Component* comp = LoadContext::FindComponentByType(*o, lp->component);
            if (!comp) {
                c.Fail(ErrorCode::SceneMissingComponent,
                       "listener target '" + lp->target + "' has no " + lp->component + " component");
                return;
            }
            // The live component is stored beside the names, which is what CopyListeners later
            // remaps.
            lp->resolved = Ref<Component>(comp);
            if (objectArg) {
                SceneObject* a = c.FindObject(objectArg->String());
                if (!a) {
                    c.Fail(ErrorCode::SceneMissingObject,
                           "listener argument: no object at path '" + objectArg->String() + "'");
                    return;
                }
                lp->argument.object = Ref<SceneObject>(a);
            }
        });
        ctx.PopField();
    }
    return true;
}

void CopyListeners(const std::vector<PersistentListener>& src, std::vector<PersistentListener>& dst, CopyContext& cc) {
    // The plain assignment brings over the names, the operation and simple arguments; the loop
    // then replaces only the references. A listener aimed inside the template ends up aimed at the
    // copy, and one aimed elsewhere keeps its target.
    dst = src;
    for (auto& l : dst) {
        l.resolved = Ref<Component>(static_cast<Component*>(cc.Map(l.resolved.Get())));
        if (l.argument.kind == OpArg::Kind::Object)
            l.argument.object = Ref<SceneObject>(static_cast<SceneObject*>(cc.Map(l.argument.object.Get())));
    }
}

} // namespace detail
} // namespace engine
