// Registers the mini-game components (the piano) for scene files. Idempotent.
#pragma once

void RegisterMinigamesComponents();
