// Physics layers: 32 indices with names, and layer masks. The engine names its own few ("Default" = 0,
// "Ignore Raycast" = 2, ...); the program installs the whole table with the game's names at start-up.
// Scene files name layers; the physics layer maps index i to category bit 1 << i.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;
    using Names = std::array<std::string, kCount>;
    // The engine's own slots, which every table keeps: "Default", "TransparentFX", "Ignore Raycast", "Water", "UI".
    static Names BuiltInNames();
    // Replaces the whole table; done at start-up, before any scene loads.
    static void SetNames(const Names& names);
    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // Empty when unnamed.
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

struct LayerMask {
    uint32_t value = 0;
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    constexpr bool operator==(const LayerMask&) const = default;
    static LayerMask Of(std::initializer_list<std::string_view> names) { return {Layers::GetMask(names)}; }
};

} // namespace engine
