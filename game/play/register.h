// Registers the play components (managers, tags, surfaces, draggables, position controllers, mouths and arms,
// characters and the interactive props) and their enumerations for scene files. Idempotent; the app calls it
// through RegisterGameComponents.
#pragma once

void RegisterPlayComponents();
