// The plain snapshot of a house the store keeps, and its file form. One SavedScene per scene name; objects are
// named by their path as the scene file lays them out ("House/Downstairs/Kitchen/Apple"), parents too, so a path
// stays the same wherever the child carries things. ParseHouse accepts only this version or an older one, whole
// documents with the right types and finite numbers; anything else is a fault named in `error`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SavedRenderer {
    std::string path; // below the item; "" for the item's own object
    std::string layer;
    int order = 0;
    int mask = 0; // engine::MaskInteraction
    std::array<float, 4> color{1, 1, 1, 1};
};

struct SavedItem {
    std::string path;
    std::string parent;              // "" for a scene root
    std::array<float, 3> position{}; // local, under the parent
    float rotation = 0;
    std::array<float, 3> scale{1, 1, 1};
    bool active = true;
    bool lost = false; // eaten or in a bin: given back at the next start
    std::vector<SavedRenderer> sprites;
    bool hasMesh = false;
    std::string meshLayer;
    int meshOrder = 0;
    int skeletonMask = -1; // -1: no skeleton
};

struct SavedScene {
    std::vector<SavedItem> items; // in the order of the hierarchy, so re-parenting keeps sibling order
    std::vector<std::pair<std::string, std::string>> hands; // arm path, item path
    std::vector<std::pair<std::string, bool>> openables;
    struct SwitchState {
        std::string path;
        bool state = false, lock = false;
    };
    std::vector<SwitchState> switches;
    std::vector<std::pair<std::string, int>> images;
    struct ProgressState {
        std::string path;
        float value = 0;
        bool done = false;
    };
    std::vector<ProgressState> progress;
};

struct HouseSnapshot {
    static constexpr int kVersion = 1;
    uint64_t generation = 0; // one more on every save, across runs
    std::map<std::string, SavedScene> scenes;
};

std::string SerializeHouse(const HouseSnapshot& house);
// False with `error` set ("not JSON", "version 7 is newer than 1", "scenes/02_Main/items/3/position: not a finite
// number", ...); `house` is then untouched.
bool ParseHouse(const std::string& text, HouseSnapshot& house, std::string& error);
