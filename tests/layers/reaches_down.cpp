// The same layer reaching down to content paths and the log builds: the control for reaches_up.cpp.
#include "engine/core/log.h"
#include "engine/data/content.h"
