/*
 * Passes each log line to an optional sink and then to the engine log.
 */
#include "engine/core/render_log.h"

#include "engine/core/log.h"

#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;
} // namespace

void SetRenderLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void RenderLog(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    // The copy is called after the lock is released, so a sink may call SetRenderLogSink without
    // deadlocking.
    if (sink)
        sink(line);
    Log(line);
}

} // namespace engine
