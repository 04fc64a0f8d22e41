/*
 * Stores the context and pushes its settings into the engine's global stores, or returns those
 * stores to their starting state. Both entry points go through ApplyContext, so installing and
 * resetting give the same settings.
 */
#include "engine/setup/setup.h"

#include "engine/audio/sound_log.h"
#include "engine/core/input_queue.h"
#include "engine/core/keys.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/render_log.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/render/sorting_layers.h"

namespace engine {
namespace {
// What the context decides, applied to the layers that keep it.
void ApplyContext(const Context& c) {
    Layers::SetNames(c.names.physicsLayers);
    SortingLayer::SetOrder(c.names.sortingLayers);
    SystemInfo::Reset();
    // Without a seed the generator is left as it stands.
    if (c.seed)
        Random::SetSeed(*c.seed);
    // A replayable context turns worker threads off even when noThreads is not set.
    SetThreadsAvailable(!c.noThreads && !c.replayable);
    MainQueue::UseFrameClock(c.replayable);
    LogHistory::SetEcho(c.logEcho);
}
} // namespace

void InstallContext(Context context) {
    SetCurrentContext(std::move(context));
    // The argument has been moved from, so the stored context is read instead.
    ApplyContext(CurrentContext());
}

void ResetEngineState() {
    ApplyContext(CurrentContext());
    SetContentDir({});
    SetDataDir({});
    Prefs::Reload();
    Screen::Set(ScreenState{});
    InputQueue::Clear();
    Keys::Clear();
    MainQueue::Clear();
    Clock::ClearFixed();
    Application::ClearOpenedUrls();
    SoundLog::Clear();
    SetRenderLogSink(nullptr);
    // Cleared last, so that lines logged by the steps above go too.
    LogHistory::Clear();
}

} // namespace engine
