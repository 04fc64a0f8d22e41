#include "engine/setup/setup.h"

#include "engine/core/layers.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/platform/system_info.h"
#include "engine/render/sorting_layers.h"

namespace engine {

void InstallContext(Context context) {
    SetCurrentContext(std::move(context));
    const Context& c = CurrentContext();
    Layers::SetNames(c.names.physicsLayers);
    SortingLayer::SetOrder(c.names.sortingLayers);
    SystemInfo::Reset();
    if (c.seed)
        Random::SetSeed(*c.seed);
    SetThreadsAvailable(!c.noThreads);
}

} // namespace engine
