// Identity and generation-checked handles. Every SceneObject, Transform and Component is an EngineObject with
// a slot in one table (main thread only). Ref<T> holds slot + generation: once its target is destroyed (at the
// Destroy call, not at frame end) the handle reads as missing: `!ref`, `ref.Get() == nullptr`. Dereferencing a
// missing handle (`->`, `*`) is checked: it logs an error naming the type and then aborts (debug builds) or
// carries on with an inert stand-in of that type (release builds), so a forgotten check never crashes a player.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {

class EngineObject {
public:
    EngineObject();
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    // Unique for the process, increasing in order of creation.
    uint64_t InstanceId() const { return id_; }
    // False once destruction was requested.
    bool Alive() const { return !destroyed_; }

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    // Marks the object destroyed: every Ref to it reads as missing from now on.
    void Invalidate();
    static EngineObject* Lookup(uint32_t slot, uint32_t generation);

private:
    uint64_t id_;
    uint32_t slot_;
    uint32_t generation_;
    bool destroyed_ = false;
};

// Whether dereferencing a missing Ref aborts after its log line (the default in debug builds) or goes on with
// the inert stand-in (the default in release builds). Tests switch it to check both.
bool MissingRefAborts();
void SetMissingRefAborts(bool aborts);
// Logs "Ref<Type>: ..." for a missing handle that was dereferenced, and aborts when MissingRefAborts().
void ReportMissingRef(const std::type_info& type);
// One stand-in object per type, never active, never updated, already destroyed (so no handle resolves to it):
// what a missing Ref<T> yields in release builds. Defined with SceneObject (engine/core/scene_object.h).
template <class T> T& InertObject();

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Set(p); }
    Ref(T& r) { Set(&r); }
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& o) { Set(o.Get()); }

    T* Get() const {
        if (slot_ == 0)
            return nullptr;
        EngineObject* o = EngineObject::Lookup(slot_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the handle was set and its target has gone (a "destroyed" reference, not an empty one).
    bool WasDestroyed() const { return slot_ != 0 && Get() == nullptr; }
    void Reset() { slot_ = generation_ = 0; }
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T& Checked() const {
        if (T* p = Get()) [[likely]]
            return *p;
        ReportMissingRef(typeid(T));
        return InertObject<T>();
    }
    void Set(T* p) {
        if (p && static_cast<const EngineObject*>(p)->Alive()) {
            slot_ = p->Slot();
            generation_ = p->Generation();
        }
    }
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

} // namespace engine
