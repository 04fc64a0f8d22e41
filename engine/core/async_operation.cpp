/*
 * Settles an operation once, as success or failure: whichever of Complete and Fail comes first
 * wins, and later calls are ignored. State is set before the callbacks run, so they see the final
 * result.
 */
#include "engine/core/async_operation.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (!fn)
        return;
    if (done_) {
        fn(*this);
        return;
    }
    callbacks_.push_back(std::move(fn));
}

void AsyncOperation::Complete() {
    if (done_)
        return;
    progress_ = 1;
    ready_ = true;
    done_ = true;
    RunCallbacks();
}

void AsyncOperation::Fail(engine::Error error) {
    if (done_)
        return;
    failed_ = true;
    error_ = std::move(error);
    done_ = true;
    RunCallbacks();
}

void AsyncOperation::RunCallbacks() {
    // Moved out first, so the list being walked cannot change under a callback.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& fn : callbacks)
        fn(*this);
}

} // namespace engine
