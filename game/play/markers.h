// Marker components that scene data may attach to objects; they have no fields and no behaviour. Only Bin is
// looked for: the house store gives back what lies in a bin at the next start.
#pragma once

#include "engine/core/component.h"

class Container : public engine::Component {};
class ConnectDots : public engine::Component {};
class SwitchScene : public engine::Component {};
class Bin : public engine::Component {};
