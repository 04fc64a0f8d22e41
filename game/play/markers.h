// Marker components that scene data may attach to objects; they have no fields and no behaviour, and nothing
// looks for them.
#pragma once

#include "engine/core/component.h"

class Container : public engine::Component {};
class ConnectDots : public engine::Component {};
class SwitchScene : public engine::Component {};
