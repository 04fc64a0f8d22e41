/*
 * Runs SDL's per-thread cleanup from a thread_local destructor, armed by the first call.
 */
#include "backends/sdl/thread_state.h"

#include <SDL.h>

namespace engine::sdl {
namespace {

struct ThreadState {
    ~ThreadState() { SDL_TLSCleanup(); }
};

} // namespace

void FreeSdlStateWhenThreadEnds() {
    static thread_local ThreadState state;
    (void)state;
}

} // namespace engine::sdl
