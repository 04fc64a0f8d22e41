// Animation controllers are content files: any text must parse or fail with a message, and a controller that
// parses must run (parameters set, time advanced, transitions taken) without a crash. Seeded from the shipped
// controllers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/context_at_load.h"
#include "engine/anim/controller.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::LogHistory::SetEcho(false), true);
    (void)quiet;
    auto parsed = engine::ParseController(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed)
        return 0;
    const auto& controller = *parsed;
    engine::ControllerRuntime runtime;
    runtime.Reset(controller);
    std::vector<std::pair<int, int>> events;
    for (int step = 0; step < 64; ++step) {
        for (const auto& p : controller->parameters) {
            runtime.SetTrigger(p.name);
            runtime.SetInteger(p.name, step % 3);
            runtime.SetBool(p.name, step % 2 == 0);
            runtime.SetFloat(p.name, static_cast<float>(step) * 0.5f);
        }
        runtime.Advance(step % 7 == 0 ? 1.5f : 1.0f / 60, events);
        if (const engine::ControllerState* state = runtime.CurrentStateData())
            for (const auto& track : state->tracks)
                (void)engine::SampleTrack(track, runtime.ClipTime());
        events.clear();
    }
    return 0;
}
