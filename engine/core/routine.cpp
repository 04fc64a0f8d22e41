#include "engine/core/routine.h"

#include <exception>

#include "engine/core/world.h"
#include "engine/data/log.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        LogError("routine ended by an exception");
    }
}

bool Routine::await_suspend(Handle parent) noexcept {
    h_.promise().parent = parent;
    Top(parent).promise().leaf = h_.promise().leaf;
    return true;
}

namespace detail {
double GameNow() {
    World* w = World::Current();
    return w ? w->Now() : 0.0;
}
double RealNow() {
    World* w = World::Current();
    return w ? w->UnscaledNow() : 0.0;
}
uint64_t FrameCounter() {
    World* w = World::Current();
    return w ? w->FrameCount() : 0;
}
uint64_t EndOfFramePass() {
    World* w = World::Current();
    return w ? w->EndOfFramePass() : 0;
}
} // namespace detail

} // namespace engine
