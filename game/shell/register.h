// Registers the application-shell components (splash, persistent root, scene switches, transition, safe area)
// for scene files. Idempotent.
#pragma once

void RegisterShellComponents();
