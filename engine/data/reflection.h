// Field reflection, declared once per type by a static Reflect function:
//     static void Reflect(engine::StructBuilder<Draggable>& r) {
//         r.Field("Surfaces", &Draggable::Surfaces).Field("_AutoCollider", &Draggable::AutoCollider)
//          .Op("SetLayer", &Draggable::SetLayer);
//     }
// Supported field types: bool, integers, floats, std::string, registered enums (by name), Vec2/Vec3/Color/Rect,
// LayerMask (names or a number), std::vector of these, Ref<SceneObject|Transform|component> (a path, or
// {"path", "type"}), AssetRef<T> (a path), BoundEvent<>/<float> (a list of listeners) and nested structs that
// have their own Reflect. Scene loading reads fields through it; Instantiate copies them (remapping references).
#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/error.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/operation.h"
#include "engine/core/ref.h"
#include "engine/data/assets.h"
#include "engine/data/data_node.h"

namespace engine {

class SceneObject;

// Reading state: where we are (file, object path, component, field path), the first error, and reference
// fix-ups that run once every object of the file exists.
class LoadContext {
public:
    LoadContext(std::string file, std::function<SceneObject*(std::string_view)> findObject);
    ~LoadContext();

    void SetObjectPath(std::string path);
    void SetComponent(std::string type);
    void PushField(std::string_view name);
    void PushIndex(size_t index);
    void PopField();
    // "file: object 'A/B': Draggable.dropEvents[1]"
    std::string Location() const;

    // Records the first error with its location; later ones are ignored. Returns false for `return ctx.Fail(..)`.
    // Without a code the value is of the wrong kind or shape (SceneBadValue).
    bool Fail(ErrorCode code, std::string_view message);
    bool Fail(std::string_view message) { return Fail(ErrorCode::SceneBadValue, message); }
    bool HasError() const { return !error_.empty(); }
    const std::string& ErrorText() const { return error_; }
    // The first error: its code and its text with the location.
    Error Failure() const { return {code_, error_}; }

    // Runs after all objects exist, with the location restored.
    void Defer(std::function<void(LoadContext&)> fixup);
    void RunFixups();

    // Hands the path to the function given at construction; callers in fix-ups treat null as a
    // missing object.
    SceneObject* FindObject(std::string_view path) const { return findObject_(path); }
    // The live component on `o` whose registered type is `typeName` (or derives from it).
    static Component* FindComponentByType(SceneObject& o, std::string_view typeName);

private:
    // A saved place in the data. It is kept apart from the file name, which is the same for all
    // fix-ups of one context.
    struct Frame {
        std::string object, component, field;
    };
    std::string file_;
    std::function<SceneObject*(std::string_view)> findObject_;
    Frame at_;
    // Lengths of at_.field before each push, innermost last; they are only meaningful for the
    // current path.
    std::vector<size_t> fieldMarks_;
    // Holds the location and message of the first failure; empty means none. code_ is set together
    // with it and is None until then.
    std::string error_;
    ErrorCode code_ = ErrorCode::None;
    // Each fix-up with the place where it was deferred, run in the order of deferral.
    std::vector<std::pair<Frame, std::function<void(LoadContext&)>>> fixups_;
};

// Instantiate: maps template objects, transforms and components to their copies.
class CopyContext {
public:
    // Every pair has to be added before fields are copied: Map returns an unknown object
    // unchanged, so a pair added late would leave the copy pointing into the template. If an
    // object is added twice, the first pair counts.
    void Add(const EngineObject* from, EngineObject* to) { map_.push_back({from, to}); }
    EngineObject* Map(const EngineObject* from) const;

private:
    // Borrowed pointers, searched from the front for each reference that is copied.
    std::vector<std::pair<const EngineObject*, EngineObject*>> map_;
};

namespace detail {
void RegisterEnumNames(std::type_index type, std::vector<std::pair<std::string, long long>> names);
const std::vector<std::pair<std::string, long long>>* EnumNames(std::type_index type);
bool ReadEnum(std::type_index type, DataNode n, LoadContext& ctx, long long& out);
bool ReadNumber(DataNode n, LoadContext& ctx, double& out);
bool ReadInteger(DataNode n, LoadContext& ctx, long long& out);
bool ReadFloats(DataNode n, LoadContext& ctx, float* out, int count, int minCount, const char* what);
bool ReadLayerMask(DataNode n, LoadContext& ctx, uint32_t& out);
bool ReadListeners(DataNode n, LoadContext& ctx, std::vector<PersistentListener>& out, bool floatEvent);
void CopyListeners(const std::vector<PersistentListener>& src, std::vector<PersistentListener>& dst, CopyContext& cc);
// Resolves a reference node (path string or {"path", "type"}) to an object, after loading.
SceneObject* ResolveObjectPath(DataNode n, LoadContext& ctx, std::string* typeName);
} // namespace detail

// Converts the names and values to a form without the enum type, so that one table can serve all
// enums. The names are copied into strings, and the span need not outlive the call.
template <class E>
requires std::is_enum_v<E>
void RegisterEnum(std::span<const std::pair<const char*, E>> names) {
    std::vector<std::pair<std::string, long long>> v;
    for (auto& [n, e] : names)
        v.emplace_back(n, static_cast<long long>(e));
    detail::RegisterEnumNames(typeid(E), std::move(v));
}
// Lets a braced list be passed directly; the span built on it is used only during this call.
template <class E>
requires std::is_enum_v<E>
void RegisterEnum(std::initializer_list<std::pair<const char*, E>> names) {
    RegisterEnum(std::span<const std::pair<const char*, E>>(names.begin(), names.size()));
}

template <class M, class = void> struct FieldTraits; // an unsupported field type fails to compile here

// Declared ahead because the Reflectable concept names it before its definition.
template <class S> class StructBuilder;

// True when S::Reflect accepts a StructBuilder of S itself. A struct that only inherits a Reflect
// taking its base's builder does not qualify, and has to declare its own and call Base.
template <class S>
concept Reflectable = requires(StructBuilder<S>& b) {
    S::Reflect(b);
};

// One field with its type erased, so structs of different types can share ReadFields and
// CopyFields. The void pointers carry no type check: each must point at the struct that declared
// the field, which toOwner and toOwnerConst provide.
struct FieldInfo {
    std::string name;
    // owner points at the struct that declared the field
    std::function<bool(void* owner, DataNode, LoadContext&)> read;
    // The destination comes first here, whereas FieldTraits::Copy takes the source first; Field
    // swaps them.
    std::function<void(void* dst, const void* src, CopyContext&)> copy;
    // Maps a pointer to the reflected struct to the declaring struct (base classes); null: same.
    std::function<void*(void*)> toOwner;
    // The same mapping for the source of a copy. Base sets both together, and they must agree or a
    // copy would read from one place and write to another.
    std::function<const void*(const void*)> toOwnerConst;
};

// Passed to a type's Reflect function, which adds its fields and operations by chained calls.
// Nothing is read at that point; the lambdas stored here do the work later, when they are given an
// object.
template <class S> class StructBuilder {
public:
    template <class M> StructBuilder& Field(std::string name, M S::*member) {
        FieldInfo f;
        f.name = std::move(name);
        // Only the member pointer is captured, so the entry is tied to the type and not to an
        // object, and one list serves all instances. M selects the FieldTraits at compile time.
        f.read = [member](void* o, DataNode n, LoadContext& ctx) {
            return FieldTraits<M>::Read(static_cast<S*>(o)->*member, n, ctx);
        };
        f.copy = [member](void* d, const void* s, CopyContext& cc) {
            FieldTraits<M>::Copy(static_cast<const S*>(s)->*member, static_cast<S*>(d)->*member, cc);
        };
        fields.push_back(std::move(f));
        return *this;
    }

    // An operation callable from scene data: no argument or one float/int/bool/string/SceneObject*.
    template <class R> StructBuilder& Op(std::string name, R (S::*fn)()) {
        // Operations are called through a Component reference, so a plain struct cannot offer
        // them.
        static_assert(std::is_base_of_v<Component, S>, "operations belong to components");
        Operation op;
        op.name = std::move(name);
        op.argKind = OpArg::Kind::None;
        // The cast is unchecked, so the component passed in must really be an S. A return value of
        // the method is dropped.
        op.call = [fn](Component& c, const OpArg&) { (static_cast<S&>(c).*fn)(); };
        ops.push_back(std::move(op));
        return *this;
    }
    // Chosen for methods with one parameter. References and const are stripped to find the kind,
    // so a const std::string& parameter counts as a string.
    template <class R, class A> StructBuilder& Op(std::string name, R (S::*fn)(A)) {
        static_assert(std::is_base_of_v<Component, S>, "operations belong to components");
        using Arg = std::remove_cvref_t<A>;
        Operation op;
        op.name = std::move(name);
        op.argKind = KindOf<Arg>();
        // The argument is converted on each call, so the OpArg should have the kind stored in
        // argKind; Convert reads only the member that belongs to Arg.
        op.call = [fn](Component& c, const OpArg& a) { (static_cast<S&>(c).*fn)(Convert<Arg>(a)); };
        ops.push_back(std::move(op));
        return *this;
    }

    // Takes the fields and operations that base class B declares in its own Reflect.
    template <class B> StructBuilder& Base() {
        static_assert(std::is_base_of_v<B, S> && Reflectable<B>);
        StructBuilder<B> b;
        B::Reflect(b);
        for (auto& f : b.fields) {
            // The earlier mapping is copied out before f.toOwner is overwritten, so the new lambda
            // can go on calling it.
            auto inner = f.toOwner;
            auto innerC = f.toOwnerConst;
            f.toOwner = [inner](void* p) -> void* {
                // The cast has to pass through S, because a void pointer cannot be adjusted
                // directly. If B lies 16 bytes into S, an S at address 1000 gives 1016. With
                // several levels, inner then continues from B to its own base.
                void* base = static_cast<B*>(static_cast<S*>(p));
                return inner ? inner(base) : base;
            };
            f.toOwnerConst = [innerC](const void* p) -> const void* {
                const void* base = static_cast<const B*>(static_cast<const S*>(p));
                return innerC ? innerC(base) : base;
            };
            fields.push_back(std::move(f));
        }
        // Operations need no such mapping: their lambdas start from a Component reference and cast
        // to the declaring class themselves.
        for (auto& o : b.ops)
            ops.push_back(std::move(o));
        return *this;
    }

    // Both lists are public so that code running Reflect can take them over; Base and StructFields
    // move entries out of them.
    std::vector<FieldInfo> fields;
    std::vector<Operation> ops;

private:
    // The order matters: bool is also an integral type, so it has to be tested before the integers
    // or it would be given the Int kind.
    template <class Arg> static constexpr OpArg::Kind KindOf() {
        if constexpr (std::is_same_v<Arg, bool>)
            return OpArg::Kind::Bool;
        else if constexpr (std::is_floating_point_v<Arg>)
            return OpArg::Kind::Float;
        else if constexpr (std::is_integral_v<Arg>)
            return OpArg::Kind::Int;
        else if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>)
            return OpArg::Kind::String;
        else if constexpr (std::is_same_v<Arg, SceneObject*>)
            return OpArg::Kind::Object;
        else
            static_assert(sizeof(Arg) == 0, "unsupported operation argument");
    }
    // Each branch reads the OpArg member that matches KindOf. A string_view refers to the OpArg's
    // text, so an operation that wants to keep it after the call has to copy it.
    template <class Arg> static Arg Convert(const OpArg& a) {
        if constexpr (std::is_same_v<Arg, bool>)
            return a.flag;
        else if constexpr (std::is_arithmetic_v<Arg>) {
            // Clamped into the argument's range: an out-of-range conversion is undefined.
            const double lo = static_cast<double>(std::numeric_limits<Arg>::lowest());
            const double hi = static_cast<double>(std::numeric_limits<Arg>::max());
            // Only NaN differs from itself, and it becomes 0. Other values are clamped next: for
            // an 8-bit unsigned argument 300 becomes 255 and -4 becomes 0, and a fraction is cut
            // off by the cast.
            const double v = a.number != a.number ? 0.0 : a.number;
            return static_cast<Arg>(v < lo ? lo : (v > hi ? hi : v));
        } else if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>)
            return a.text;
        else
            return a.object.Get();
    }
};

// Reads the fields of `owner` (a reflected struct) from an object node; unknown keys fail unless in `skip`.
bool ReadFields(const std::vector<FieldInfo>& fields, void* owner, DataNode n, LoadContext& ctx,
                std::initializer_list<std::string_view> skip = {});
// The counterpart of ReadFields: it goes through every field in the list, whether or not it was
// present in the data.
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, CopyContext& cc);

// ---- field traits ----

template <class M> struct PlainCopy {
    static void Copy(const M& s, M& d, CopyContext&) { d = s; }
};

// Numbers are refused, so 0 and 1 do not stand for false and true.
template <> struct FieldTraits<bool> : PlainCopy<bool> {
    static bool Read(bool& v, DataNode n, LoadContext& ctx) {
        if (!n.IsBool())
            return ctx.Fail(std::string("expected true or false, got ") + n.KindName());
        v = n.Bool();
        return true;
    }
};

// Covers all integer types except bool, which has its own specialization; without that exclusion
// the rule for bool would be less clear to the reader and to the range test.
template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> : PlainCopy<M> {
    static bool Read(M& v, DataNode n, LoadContext& ctx) {
        long long x;
        if (!detail::ReadInteger(n, ctx, x))
            return false;
        // The upper bound is compared as unsigned so that the maximum of a 64-bit unsigned type
        // does not turn negative. The x > 0 test keeps negative values out of that comparison. For
        // an 8-bit unsigned field, -1 fails the first test and 300 the second.
        if (x < static_cast<long long>(std::numeric_limits<M>::min()) ||
            (x > 0 &&
             static_cast<unsigned long long>(x) > static_cast<unsigned long long>(std::numeric_limits<M>::max())))
            return ctx.Fail(ErrorCode::SceneOutOfRange, "integer out of range");
        v = static_cast<M>(x);
        return true;
    }
};

template <class M> struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> : PlainCopy<M> {
    static bool Read(M& v, DataNode n, LoadContext& ctx) {
        double x;
        if (!detail::ReadNumber(n, ctx, x))
            return false;
        // Tested before narrowing, because converting a double beyond the range of M is undefined.
        if (x > static_cast<double>(std::numeric_limits<M>::max()) ||
            x < static_cast<double>(std::numeric_limits<M>::lowest()))
            return ctx.Fail(ErrorCode::SceneOutOfRange, "number out of range");
        v = static_cast<M>(x);
        return true;
    }
};

template <> struct FieldTraits<std::string> : PlainCopy<std::string> {
    static bool Read(std::string& v, DataNode n, LoadContext& ctx) {
        if (!n.IsString())
            return ctx.Fail(std::string("expected a string, got ") + n.KindName());
        v = n.String();
        return true;
    }
};

// The type id picks the name list, so RegisterEnum must have run for M before a name can be read.
template <class M> struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> : PlainCopy<M> {
    static bool Read(M& v, DataNode n, LoadContext& ctx) {
        long long x;
        if (!detail::ReadEnum(typeid(M), n, ctx, x))
            return false;
        v = static_cast<M>(x);
        return true;
    }
};

template <> struct FieldTraits<Vec2> : PlainCopy<Vec2> {
    static bool Read(Vec2& v, DataNode n, LoadContext& ctx) {
        // Starts from the current value, so the object form {"y": 5} changes y and keeps x.
        float f[2] = {v.x, v.y};
        if (!detail::ReadFloats(n, ctx, f, 2, 2, "[x, y]"))
            return false;
        v = {f[0], f[1]};
        return true;
    }
};
template <> struct FieldTraits<Vec3> : PlainCopy<Vec3> {
    static bool Read(Vec3& v, DataNode n, LoadContext& ctx) {
        // Two numbers are enough: [1, 2] gives z = 0, whatever z was before.
        float f[3] = {v.x, v.y, 0};
        if (!detail::ReadFloats(n, ctx, f, 3, 2, "[x, y, z]"))
            return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
};
template <> struct FieldTraits<Color> : PlainCopy<Color> {
    static bool Read(Color& v, DataNode n, LoadContext& ctx) {
        // Starts from opaque white, so [0.5, 0, 0] gets an alpha of 1 and the object form {"g": 0}
        // gives 1, 0, 1, 1.
        float f[4] = {1, 1, 1, 1};
        if (!detail::ReadFloats(n, ctx, f, 4, 3, "[r, g, b, a]"))
            return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
};
template <> struct FieldTraits<Rect> : PlainCopy<Rect> {
    static bool Read(Rect& v, DataNode n, LoadContext& ctx) {
        float f[4] = {0, 0, 0, 0};
        // Both limits are 4, so an array has to give all four numbers.
        if (!detail::ReadFloats(n, ctx, f, 4, 4, "[x, y, width, height]"))
            return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
};
template <> struct FieldTraits<LayerMask> : PlainCopy<LayerMask> {
    // Reads straight into the mask, so a list that fails halfway leaves the layers found before
    // the failure.
    static bool Read(LayerMask& v, DataNode n, LoadContext& ctx) { return detail::ReadLayerMask(n, ctx, v.value); }
};

template <class X> struct FieldTraits<std::vector<X>> {
    static bool Read(std::vector<X>& v, DataNode n, LoadContext& ctx) {
        if (!n.IsArray())
            return ctx.Fail(std::string("expected a list, got ") + n.KindName());
        // Clearing first makes the resize create fresh elements; without it, fields absent from
        // the data would keep values of the old elements.
        v.clear();
        v.resize(n.Size()); // sized first: deferred fix-ups keep element addresses
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.PushIndex(i);
            X& element = v[i];
            const bool ok = FieldTraits<X>::Read(element, n.At(i), ctx);
            ctx.PopField();
            if (!ok)
                return false;
        }
        return true;
    }
    // Copies element by element rather than assigning the vector, so that references inside the
    // elements are remapped.
    static void Copy(const std::vector<X>& s, std::vector<X>& d, CopyContext& cc) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            FieldTraits<X>::Copy(s[i], d[i], cc);
    }
};

// A reference is checked for its form at once and resolved in a fix-up, because the object may
// come later in the file.
template <class T> struct FieldTraits<Ref<T>> {
    static bool Read(Ref<T>& v, DataNode n, LoadContext& ctx) {
        v.Reset();
        if (n.IsNull())
            return true;
        if (!n.IsString() && !n.IsObject())
            return ctx.Fail(std::string("expected an object path, got ") + n.KindName());
        // An empty path counts as no reference, just like null, and the field stays reset.
        if (n.IsString() && n.String().empty())
            return true;
        Ref<T>* field = &v;
        // The field's address is captured, so the struct that holds it must not move before
        // RunFixups. For list elements this is why the vector is sized first.
        ctx.Defer([field, n](LoadContext& c) {
            std::string typeName;
            SceneObject* o = detail::ResolveObjectPath(n, c, &typeName);
            if (!o)
                return;
            if constexpr (std::is_same_v<T, SceneObject>) {
                *field = Ref<T>(o);
            } else if constexpr (std::is_same_v<T, Transform>) {
                *field = Ref<T>(&o->GetTransform());
            } else {
                T* found = nullptr;
                if (!typeName.empty()) {
                    // A named type is looked up by registration and then cast. If the component
                    // found is not a T, the cast gives null and the reference is reported as a
                    // missing component.
                    found = dynamic_cast<T*>(LoadContext::FindComponentByType(*o, typeName));
                } else {
                    // Without a type name the field's own type decides which component is taken.
                    found = o->template GetComponent<T>();
                }
                if (!found) {
                    c.Fail(ErrorCode::SceneMissingComponent,
                           "object '" + n.Text() + "' has no " + (typeName.empty() ? "such" : typeName) + " component");
                    return;
                }
                *field = Ref<T>(found);
            }
        });
        return true;
    }
    // The static_cast relies on Map pairing objects of the same type. A null reference stays null,
    // and a target outside the copied objects is kept.
    static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& cc) { d = Ref<T>(static_cast<T*>(cc.Map(s.Get()))); }
};

template <class T> struct FieldTraits<AssetRef<T>> {
    static bool Read(AssetRef<T>& v, DataNode n, LoadContext& ctx) {
        if (n.IsNull()) {
            v = {};
            return true;
        }
        if (!n.IsString())
            return ctx.Fail(std::string("expected an asset path, got ") + n.KindName());
        v.path = n.String();
        // Loaded at once rather than in a fix-up, since an asset path does not depend on the
        // objects of the scene.
        v.Load();
        return true;
    }
    static void Copy(const AssetRef<T>& s, AssetRef<T>& d, CopyContext&) { d = s; }
};

template <class... A> struct FieldTraits<BoundEvent<A...>> {
    static bool Read(BoundEvent<A...>& v, DataNode n, LoadContext& ctx) {
        // An event with one parameter passes true for floatEvent, which lets a listener with a
        // Float operation leave out its argument.
        return detail::ReadListeners(n, ctx, v.Persistent(), sizeof...(A) == 1);
    }
    // Goes through the persistent listeners only, replacing those of d and remapping their
    // targets.
    static void Copy(const BoundEvent<A...>& s, BoundEvent<A...>& d, CopyContext& cc) {
        detail::CopyListeners(s.Persistent(), d.Persistent(), cc);
    }
};

namespace detail {
// Reflect runs once per type, on first use, and the list is then shared. Since nested structs ask
// for their list only while reading or copying, a struct may contain a list of its own type
// without this initialization calling itself.
template <class S> const std::vector<FieldInfo>& StructFields() {
    static const std::vector<FieldInfo> fields = [] {
        StructBuilder<S> b;
        S::Reflect(b);
        // The explicit move is needed because a member of a local variable is not moved
        // automatically on return.
        return std::move(b.fields);
    }();
    return fields;
}
} // namespace detail

// Components are left out although they can be reflected: a field refers to one through Ref
// instead of containing it.
template <class S>
requires(Reflectable<S> && !std::is_base_of_v<Component, S>) struct FieldTraits<S> {
    static bool Read(S& v, DataNode n, LoadContext& ctx) {
        if (!n.IsObject())
            return ctx.Fail(std::string("expected an object, got ") + n.KindName());
        // Nested keys are pushed onto the same context, so an error inside reads like
        // "outer.inner". No keys are skipped here, so each one must be a field.
        return ReadFields(detail::StructFields<S>(), &v, n, ctx);
    }
    static void Copy(const S& s, S& d, CopyContext& cc) { CopyFields(detail::StructFields<S>(), &d, &s, cc); }
};

} // namespace engine
