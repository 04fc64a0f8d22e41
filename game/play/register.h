// Registers the play components (drag-and-drop core, mouths and arms, characters and the interactive props) for scene
// files. Idempotent.
#pragma once

void RegisterPlayComponents();
