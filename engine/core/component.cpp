/*
 * Implements the parts of a component that depend on its SceneObject or the World. Enabled changes
 * are checked against the owner's active state before OnEnable or OnDisable is called, and
 * routines are handed to the current World. TypeName asks the installed namer first and falls back
 * to the C++ name.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return object_->GetTransform();
}
const std::string& Component::Name() const {
    return object_->Name();
}

namespace {
std::atomic<Component::TypeNamer> g_typeNamer{nullptr};
} // namespace

void Component::SetTypeNamer(TypeNamer namer) {
    g_typeNamer.store(namer);
}

std::string Component::TypeName() const {
    if (TypeNamer namer = g_typeNamer.load())
        if (const std::string* name = namer(*this))
            return *name;
    // An unregistered type (one the engine or a service adds in code) reads as its C++ name, not its mangled one.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns malloc'd memory, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Before Awake only the flag is stored; no callback is due yet.
    if (!Alive() || !object_ || !awoken_)
        return;
    // enabledCalled_ keeps the calls paired: enabling under an inactive parent delivers no
    // OnEnable, so disabling again delivers no OnDisable.
    if (enabled && object_->ActiveInHierarchy() && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && Alive() && object_ && object_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    World* w = World::Current();
    if (!w)
        return {};
    return w->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (World* w = World::Current())
        w->StopRoutine(handle);
    // Cleared even without a World, so the caller never keeps a stale handle.
    handle = {};
}

void Component::StopAllRoutines() {
    if (World* w = World::Current())
        w->StopRoutinesOf(*this);
}

namespace {
// fn is taken by value so that it lives in the coroutine frame; a reference could dangle by the
// time the wait ends.
Routine InvokeAfter(std::function<void()> fn, double seconds) {
    co_await Wait(seconds);
    fn();
}
} // namespace

RoutineHandle Component::Invoke(std::function<void()> fn, double seconds) {
    return StartRoutine(InvokeAfter(std::move(fn), seconds));
}

} // namespace engine
