/*
 * Keeps one type-erased asset resolver per type for the whole program; setting an empty function
 * removes the entry.
 */
#include "engine/data/assets.h"

#include <map>

namespace engine::detail {
namespace {
std::map<std::type_index, AnyResolver>& resolvers() {
    static std::map<std::type_index, AnyResolver> r;
    return r;
}
} // namespace

void SetResolver(std::type_index type, AnyResolver fn) {
    if (fn)
        resolvers()[type] = std::move(fn);
    else
        resolvers().erase(type);
}

// The pointer stays valid until that type's resolver is cleared.
const AnyResolver* FindResolver(std::type_index type) {
    auto it = resolvers().find(type);
    return it == resolvers().end() ? nullptr : &it->second;
}

} // namespace engine::detail
