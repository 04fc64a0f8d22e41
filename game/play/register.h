// Registers the play components (managers, tags, surfaces, draggables, position controllers, mouths and arms)
// and their enumerations for scene files. Idempotent; the app calls it through RegisterGameComponents.
#pragma once

void RegisterPlayComponents();
