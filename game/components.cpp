#include "game/components.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {}
