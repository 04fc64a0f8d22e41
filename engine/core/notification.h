// Code-only multicast callback. Raise() calls listeners in subscription order over a snapshot: a listener added
// during a raise is not called by it, one removed during it is not called after its removal. Raising with no
// listeners does nothing. Main thread only; a token (or a Subscription) removes its listener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ListenerToken = uint64_t;

template <class... Args> class Notification {
public:
    using Fn = std::function<void(Args...)>;

    ListenerToken Subscribe(Fn fn) {
        const ListenerToken t = next_++;
        entries_.push_back({t, std::make_shared<Fn>(std::move(fn)), false});
        return t;
    }
    void Unsubscribe(ListenerToken token) {
        for (auto& e : entries_)
            if (e.token == token && !e.removed) {
                e.removed = true;
                dirty_ = true;
            }
        Compact();
    }
    void Clear() {
        for (auto& e : entries_)
            e.removed = true;
        dirty_ = true;
        Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries_)
            n += e.removed ? 0 : 1;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Raise(Args... args) {
        ++depth_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            if (entries_[i].removed)
                continue;
            std::shared_ptr<Fn> fn = entries_[i].fn; // the vector may grow during the call
            (*fn)(args...);
        }
        --depth_;
        Compact();
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        ListenerToken token;
        std::shared_ptr<Fn> fn;
        bool removed;
    };
    void Compact() {
        if (depth_ > 0 || !dirty_)
            return;
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        dirty_ = false;
    }
    std::vector<Entry> entries_;
    ListenerToken next_ = 1;
    int depth_ = 0;
    bool dirty_ = false;
};

// Unsubscribes on destruction; movable.
template <class... Args> class Subscription {
public:
    Subscription() = default;
    Subscription(Notification<Args...>& n, typename Notification<Args...>::Fn fn)
        : n_(&n), token_(n.Subscribe(std::move(fn))) {}
    Subscription(Subscription&& o) noexcept : n_(std::exchange(o.n_, nullptr)), token_(o.token_) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            n_ = std::exchange(o.n_, nullptr);
            token_ = o.token_;
        }
        return *this;
    }
    ~Subscription() { Reset(); }
    void Reset() {
        if (n_)
            n_->Unsubscribe(token_);
        n_ = nullptr;
    }

private:
    Notification<Args...>* n_ = nullptr;
    ListenerToken token_ = 0;
};

} // namespace engine
