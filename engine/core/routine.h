// Timed routines: C++20 coroutines owned by a component (Component::StartRoutine). A routine runs at once up
// to its first wait; `co_await Wait(s)`, `NextFrame()`, `EndOfFrame()` (after drawing, same frame; from the
// end-of-frame slot itself: the next frame's), `Until(op)`, `Until(pred)`, or `co_await Child()` to run another
// routine to its end. Routines stop when their object is deactivated or destroyed, or through their handle.
// Pass state as parameters: lambda coroutines with captures dangle.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/async_operation.h"

namespace engine {

enum class WaitKind : uint8_t { None, Seconds, Realtime, NextFrame, EndOfFrame, Predicate, Operation };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;   // clock value for Seconds / Realtime
    uint64_t stamp = 0; // frame (or end-of-frame pass) at which the wait began
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    const AsyncOperation* operationRef = nullptr;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        std::coroutine_handle<promise_type> parent;
        std::coroutine_handle<promise_type> leaf; // meaningful on the outermost routine only

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from per-size free lists: starting a routine (every press of a draggable starts one) makes
        // no heap allocation once a frame of its size has been made and finished.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {
        if (h_)
            h_.promise().leaf = h_;
    }
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Done() const { return !h_ || h_.done(); }
    Handle Raw() const { return h_; }

    // Awaiting a routine runs it to its end; it has already run up to its first wait.
    bool await_ready() const noexcept { return Done(); }
    bool await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    static Handle Top(Handle h) {
        while (h.promise().parent)
            h = h.promise().parent;
        return h;
    }

private:
    void Reset() {
        if (h_)
            h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
// Filled in by the world: current clocks and counters that a wait records.
double GameNow();
double RealNow();
uint64_t FrameCounter();
uint64_t EndOfFramePass();

struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = std::move(state);
        Routine::Top(h).promise().leaf = h;
        return true;
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Resumes in the routine slot of the first frame at which the game clock has advanced by `seconds`.
inline detail::WaitAwaiter Wait(double seconds) {
    WaitState w;
    w.kind = WaitKind::Seconds;
    w.until = detail::GameNow() + seconds;
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}
// Same on the unscaled clock.
inline detail::WaitAwaiter WaitRealtime(double seconds) {
    WaitState w;
    w.kind = WaitKind::Realtime;
    w.until = detail::RealNow() + seconds;
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}
inline detail::WaitAwaiter NextFrame() {
    WaitState w;
    w.kind = WaitKind::NextFrame;
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}
inline detail::WaitAwaiter EndOfFrame() {
    WaitState w;
    w.kind = WaitKind::EndOfFrame;
    w.stamp = detail::EndOfFramePass();
    return {std::move(w)};
}
// Checked in each later frame's routine slot.
inline detail::WaitAwaiter Until(std::function<bool()> predicate) {
    WaitState w;
    w.kind = WaitKind::Predicate;
    w.predicate = std::move(predicate);
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}

namespace detail {
// A lambda (or other aggregate) written inside a `co_await` expression whose captures need destroying.
template <class F>
concept UnsafeAwaitedPredicate = std::is_invocable_r_v<bool, F&> && !std::is_lvalue_reference_v<F> &&
                                 !std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>> &&
                                 !std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
} // namespace detail

// g++ 12 destroys such a temporary twice when it appears inside `co_await`: a capture by value of a shared_ptr,
// string or handle is released early and then again (use after free). No parameter type can prevent that, so the
// call is refused; name the lambda first, which g++ handles:
//     auto ready = [state] { return state->done; };
//     co_await Until(ready);
// Lambdas capturing only pointers, numbers or references are trivially destroyed and may stay inline.
template <detail::UnsafeAwaitedPredicate F> detail::WaitAwaiter Until(F&& predicate) = delete;

inline detail::WaitAwaiter Until(std::shared_ptr<AsyncOperation> op) {
    WaitState w;
    w.kind = WaitKind::Operation;
    w.operation = std::move(op);
    w.operationRef = w.operation.get();
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}
// The operation must outlive the wait.
inline detail::WaitAwaiter Until(const AsyncOperation& op) {
    WaitState w;
    w.kind = WaitKind::Operation;
    w.operationRef = &op;
    w.stamp = detail::FrameCounter();
    return {std::move(w)};
}

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

} // namespace engine
