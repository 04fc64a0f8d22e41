#include "engine/core/routine.h"

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Under AddressSanitizer frames go straight to the heap, so a frame used after its end is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPooledBytes = 0;
#else
constexpr std::size_t kPooledBytes = 4096;
#endif
constexpr std::size_t kStep = 64;
constexpr int kSpareFrames = 3;

struct FramePool {
    struct Free {
        Free* next;
    };
    Free* lists[kPooledBytes / kStep + 1] = {};
    ~FramePool() {
        for (Free*& head : lists)
            while (head)
                ::operator delete(std::exchange(head, head->next));
    }
};

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (size == 0 || size > kPooledBytes)
        return ::operator new(size);
    const std::size_t k = (size + kStep - 1) / kStep;
    FramePool::Free*& head = Pool().lists[k];
    if (FramePool::Free* f = head) {
        head = f->next;
        return f;
    }
    // The whole class, so the block fits any frame of it later; a few spare ones at once, so a new peak of
    // routines of one size running together is met once rather than by each.
    const std::size_t bytes = k * kStep;
    for (int i = 0; i < kSpareFrames; ++i) {
        auto* spare = static_cast<FramePool::Free*>(::operator new(bytes));
        spare->next = head;
        head = spare;
    }
    return ::operator new(bytes);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame)
        return;
    if (size == 0 || size > kPooledBytes) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FramePool::Free*>(frame);
    FramePool::Free*& head = Pool().lists[(size + kStep - 1) / kStep];
    f->next = head;
    head = f;
}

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
