// Registers every component type that scene files may name (engine layers and game subsystems) with the
// engine's component registry. The app calls it once before loading any scene.
#pragma once

void RegisterGameComponents();
