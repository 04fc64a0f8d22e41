// The one place where the engine's layers meet: RegisterEngineTypes registers every engine component type and
// enum for scene files (physics, drawing, animation, audio, interface), the asset resolvers (sprites, clips,
// controllers, skeletons), the dump's renderer lister and screen positions, and the pointer dispatch's UI hit
// tester and draw ranker. Types register once; the seams are set again on every call (tests may replace them).
// Front ends call it at start, through RegisterGameComponents in the game; tests once in their main.
#pragma once

namespace engine {
void RegisterEngineTypes();
}
