#include "engine/setup/setup.h"

#include "engine/core/layers.h"
#include "engine/platform/system_info.h"
#include "engine/render/sorting_layers.h"

namespace engine {

void InstallContext(Context context) {
    SetCurrentContext(std::move(context));
    const Context& c = CurrentContext();
    Layers::SetNames(c.names.physicsLayers);
    SortingLayer::SetOrder(c.names.sortingLayers);
    SystemInfo::Reset();
}

} // namespace engine
