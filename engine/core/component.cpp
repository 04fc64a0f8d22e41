#include "engine/core/component.h"

#include <typeinfo>

#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/log.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return object_->GetTransform();
}
const std::string& Component::Name() const {
    return object_->Name();
}

std::string Component::TypeName() const {
    if (const ComponentType* t = ComponentRegistry::TypeOf(*this))
        return t->name;
    return typeid(*this).name();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!Alive() || !object_ || !awoken_)
        return;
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
    handle = {};
}

void Component::StopAllRoutines() {
    if (World* w = World::Current())
        w->StopRoutinesOf(*this);
}

namespace {
Routine InvokeAfter(std::function<void()> fn, double seconds) {
    co_await Wait(seconds);
    fn();
}
} // namespace

RoutineHandle Component::Invoke(std::function<void()> fn, double seconds) {
    return StartRoutine(InvokeAfter(std::move(fn), seconds));
}

} // namespace engine
