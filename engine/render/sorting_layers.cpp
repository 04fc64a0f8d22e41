#include "engine/render/sorting_layers.h"

#include "engine/core/render_log.h"

#include <array>
#include <mutex>
#include <set>

namespace engine {
namespace {

// Back to front. Ids are the layer's index plus a fixed offset, so a zero id is never a real layer by accident.
constexpr int kIdBase = 1000;
const std::array<std::string, 10> kLayers = {"Background", "Default",  "Furniture", "Items", "Character",
                                             "Foreground", "Dragging", "Effects",   "UI",    "Overlay"};

int IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool SortingLayer::Exists(std::string_view name) {
    return IndexOf(name) >= 0;
}
int SortingLayer::Count() {
    return static_cast<int>(kLayers.size());
}
int SortingLayer::DefaultID() {
    return kIdBase + IndexOf("Default");
}

int SortingLayer::NameToID(std::string_view name) {
    int i = IndexOf(name);
    if (i >= 0)
        return kIdBase + i;
    static std::mutex m;
    static std::set<std::string, std::less<>> reported;
    std::lock_guard lock(m);
    if (reported.insert(std::string(name)).second)
        RenderLog("unknown sorting layer \"" + std::string(name) + "\", using \"Default\"");
    return DefaultID();
}

const std::string& SortingLayer::IDToName(int id) {
    int i = id - kIdBase;
    if (i < 0 || i >= Count())
        i = IndexOf("Default");
    return kLayers[static_cast<std::size_t>(i)];
}

int SortingLayer::GetLayerValueFromID(int id) {
    int i = id - kIdBase;
    return (i < 0 || i >= Count()) ? IndexOf("Default") : i;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
    return GetLayerValueFromID(NameToID(name));
}

} // namespace engine
