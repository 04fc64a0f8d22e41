// Named sorting layers in a fixed back-to-front order, which the program installs at start-up (the engine alone
// knows "Default" and "UI"). An id is stable for the run and is what renderers store; the value is the layer's
// position in the order, which is what sorting uses. An unknown name maps to "Default" (one log line per name).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
public:
    static int NameToID(std::string_view name);
    static const std::string& IDToName(int id);
    static int GetLayerValueFromID(int id);
    static int GetLayerValueFromName(std::string_view name);
    static bool Exists(std::string_view name);
    static int Count();
    static int DefaultID();
    // Back to front; "Default" is put first when the order lacks it. Done before any scene loads.
    static void SetOrder(std::vector<std::string> backToFront);
};

} // namespace engine
