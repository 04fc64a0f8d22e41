// Registers the localisation component types (GameTextsContainerParental, SetTextParental) for scene files.
// Safe to call more than once.
#pragma once

void RegisterTextsComponents();
