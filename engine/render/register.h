// Registers the drawing, animation, audio and interface layer with the core: component types for
// scene files, enums, asset resolvers (sprites, clips, controllers, skeletons), the dump's renderer
// lister and screen positions, and the pointer dispatch's UI hit tester and draw ranker.
// Types register once; the seams are set again on every call. Front ends call it at start,
// tests in their set-up.
#pragma once

namespace engine {
void RegisterDrawingLayer();
}
