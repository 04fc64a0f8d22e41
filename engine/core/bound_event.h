// An event of a component whose listeners come from scene data (target object path, component type, operation,
// optional constant argument; resolved when the scene loads) plus run-time listeners with removal tokens.
// Invoke() calls the scene-data listeners in order (those whose target is gone are skipped), then the run-time
// ones (snapshot semantics, as Notification). An empty event does nothing. Copies carry only scene-data listeners.
#pragma once

#include <string>
#include <vector>

#include "engine/core/notification.h"
#include "engine/core/operation.h"

namespace engine {

struct PersistentListener {
    std::string target;    // object path in the scene
    std::string component; // registered type name
    std::string operation;
    bool hasArgument = false;
    OpArg argument;
    // Resolved at load.
    Ref<Component> resolved;
    const Operation* op = nullptr;
};

namespace detail {
void CallPersistent(const PersistentListener& l, const OpArg* dynamicArg);
}

template <class... Args> class BoundEvent {
    static_assert(sizeof...(Args) == 0 || (sizeof...(Args) == 1 && (std::is_same_v<Args, float> && ...)),
                  "BoundEvent<> or BoundEvent<float>");

public:
    BoundEvent() = default;
    BoundEvent(const BoundEvent& o) : persistent_(o.persistent_) {}
    BoundEvent& operator=(const BoundEvent& o) {
        persistent_ = o.persistent_;
        return *this;
    }

    ListenerToken AddListener(std::function<void(Args...)> fn) { return runtime_.Subscribe(std::move(fn)); }
    void RemoveListener(ListenerToken token) { runtime_.Unsubscribe(token); }
    // Run-time listeners only; scene-data ones stay.
    void RemoveAllListeners() { runtime_.Clear(); }

    void Invoke(Args... args) {
        if (!persistent_.empty()) {
            // Copy: a listener may rewire this event. The outermost call copies into a kept list, whose strings
            // keep their storage, so raising an event makes no allocation once warm.
            std::vector<PersistentListener> nested;
            std::vector<PersistentListener>& calls = invoking_ ? nested : calls_;
            calls = persistent_;
            const bool outer = !invoking_;
            invoking_ = true;
            struct Done {
                bool outer;
                bool& flag;
                ~Done() {
                    if (outer)
                        flag = false;
                }
            } done{outer, invoking_};
            for (const auto& l : calls) {
                if constexpr (sizeof...(Args) == 1) {
                    double value = 0;
                    ((value = static_cast<double>(args)), ...);
                    const OpArg dyn = OpArg::Float(value);
                    detail::CallPersistent(l, &dyn);
                } else {
                    detail::CallPersistent(l, nullptr);
                }
            }
        }
        runtime_.Raise(args...);
    }

    size_t PersistentCount() const { return persistent_.size(); }
    size_t RuntimeCount() const { return runtime_.Count(); }
    std::vector<PersistentListener>& Persistent() { return persistent_; }
    const std::vector<PersistentListener>& Persistent() const { return persistent_; }

private:
    std::vector<PersistentListener> persistent_;
    std::vector<PersistentListener> calls_; // the outermost Invoke's copy of persistent_
    bool invoking_ = false;
    Notification<Args...> runtime_;
};

} // namespace engine
