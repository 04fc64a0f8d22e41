// Registers the analytics and cross-promotion component types for scene files; safe to call more than once.
#pragma once

void RegisterServicesComponents();
