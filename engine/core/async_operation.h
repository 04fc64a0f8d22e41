// A long-running engine task seen from game code (scene load or unload): progress in [0, 1], done, failed
// with an Error (code and text), held activation (a held scene load stops at 0.9 and reports IsReadyToActivate) and
// completion callbacks, which run on the main thread in the frame's scene-load slot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error.h"

namespace engine {

class AsyncOperation {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_.message; }
    ErrorCode Code() const { return error_.code; }

    bool AllowActivation() const { return allowActivation_; }
    void SetAllowActivation(bool allow) { allowActivation_ = allow; }
    // Held at 0.9: the work is ready and waits for SetAllowActivation(true).
    bool IsReadyToActivate() const { return ready_ && !done_; }

    // Runs when the operation completes; at once when it already has.
    void OnCompleted(std::function<void(AsyncOperation&)> fn);

    // Engine side.
    void SetProgress(float p) { progress_ = p; }
    void SetReady(bool r) { ready_ = r; }
    void Complete();                // success: progress 1, callbacks
    void Fail(engine::Error error); // error state, callbacks

private:
    void RunCallbacks();
    float progress_ = 0;
    bool done_ = false, failed_ = false, ready_ = false, allowActivation_ = true;
    engine::Error error_;
    std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

} // namespace engine
