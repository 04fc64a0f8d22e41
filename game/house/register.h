// Registers the house components (scroller, width fit, storeys and doors) for scene files. Idempotent.
#pragma once

void RegisterHouseComponents();
