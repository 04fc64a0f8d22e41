// Audio sits below drawing, so this include must not resolve: the layer test expects this file to fail to build.
#include "engine/render/sprite.h"
