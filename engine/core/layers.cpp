/*
 * Holds one shared table of 32 layer names, seeded with the built-in ones, and converts between
 * names, indices and bit masks by searching it.
 */
#include "engine/core/layers.h"

#include <array>

namespace engine {
namespace {
Layers::Names& names() {
    static Layers::Names n = Layers::BuiltInNames();
    return n;
}
} // namespace

Layers::Names Layers::BuiltInNames() {
    Names a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
}

void Layers::SetNames(const Names& table) {
    // Installing the same table again (each test's set-up does) writes nothing, so readers on other threads are safe.
    if (names() != table)
        names() = table;
}

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this an empty name would match the first of
    // them, slot 3 in the built-in table.
    if (name.empty())
        return -1;
    for (int i = 0; i < kCount; ++i)
        if (names()[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    if (layer < 0 || layer >= kCount)
        return none;
    return names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kCount)
        names()[static_cast<size_t>(layer)] = std::move(name);
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> list) {
    uint32_t m = 0;
    for (auto n : list) {
        const int l = NameToLayer(n);
        // Unknown names add no bit: "Default", "Water" and an unknown name give 1 | 16 = 17.
        if (l >= 0)
            m |= 1u << l;
    }
    return m;
}

} // namespace engine
