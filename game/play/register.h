// Registers the play components (drag-and-drop core, mouths and arms) for scene files. Idempotent.
#pragma once

void RegisterPlayComponents();
