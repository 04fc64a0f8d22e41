// One place where the drawing, animation, audio and UI code writes its log lines; it forwards to
// the engine log. Tests may install a sink to see the lines.
#pragma once
#include <functional>
#include <string>

namespace engine {
void RenderLog(const std::string& line);
void SetRenderLogSink(std::function<void(const std::string&)> sink);
} // namespace engine
