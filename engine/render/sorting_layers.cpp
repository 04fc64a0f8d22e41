#include "engine/render/sorting_layers.h"

#include "engine/core/render_log.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace engine {
namespace {

// Back to front. Ids are the layer's index plus a fixed offset, so a zero id is never a real layer by accident.
constexpr int kIdBase = 1000;
std::vector<std::string>& Order() {
    static std::vector<std::string> order = {"Default", "UI"};
    return order;
}

int IndexOf(std::string_view name) {
    const std::vector<std::string>& order = Order();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool SortingLayer::Exists(std::string_view name) {
    return IndexOf(name) >= 0;
}
int SortingLayer::Count() {
    return static_cast<int>(Order().size());
}
int SortingLayer::DefaultID() {
    return kIdBase + IndexOf("Default");
}

void SortingLayer::SetOrder(std::vector<std::string> backToFront) {
    if (std::find(backToFront.begin(), backToFront.end(), "Default") == backToFront.end())
        backToFront.insert(backToFront.begin(), "Default");
    // Installing the same order again (each test's set-up does) writes nothing, so readers on other threads are safe.
    if (Order() != backToFront)
        Order() = std::move(backToFront);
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
    return Order()[static_cast<std::size_t>(i)];
}

int SortingLayer::GetLayerValueFromID(int id) {
    int i = id - kIdBase;
    return (i < 0 || i >= Count()) ? IndexOf("Default") : i;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
    return GetLayerValueFromID(NameToID(name));
}

} // namespace engine
