// Asset references in scene data: a path plus a typed handle slot. The layers that own an asset type (sprites,
// clips, controllers) register a resolver for it; scene loading calls it. A resolver reports a missing or broken
// file with one log line and returns a placeholder (or null for silence): it never fails a scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

namespace detail {
using AnyResolver = std::function<std::shared_ptr<void>(const std::string&)>;
void SetResolver(std::type_index type, AnyResolver fn);
const AnyResolver* FindResolver(std::type_index type);
} // namespace detail

class Assets {
public:
    template <class T> static void SetResolver(std::function<std::shared_ptr<T>(const std::string& path)> fn) {
        detail::SetResolver(typeid(T),
                            [fn = std::move(fn)](const std::string& p) -> std::shared_ptr<void> { return fn(p); });
    }
    template <class T> static void ClearResolver() { detail::SetResolver(typeid(T), nullptr); }
    // Null when no resolver is registered for T.
    template <class T> static std::shared_ptr<T> Resolve(const std::string& path) {
        const detail::AnyResolver* r = detail::FindResolver(typeid(T));
        if (!r || !*r)
            return nullptr;
        return std::static_pointer_cast<T>((*r)(path));
    }
};

template <class T> struct AssetRef {
    std::string path;
    std::shared_ptr<T> handle;

    T* Get() const { return handle.get(); }
    T* operator->() const { return handle.get(); }
    explicit operator bool() const { return handle != nullptr; }
    bool Empty() const { return path.empty(); }
    void Load() { handle = path.empty() ? nullptr : Assets::Resolve<T>(path); }
};

} // namespace engine
