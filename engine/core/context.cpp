/*
 * Holds the run's one Context, default-built on first use; installing another replaces its
 * contents in place, so references from CurrentContext see the new values.
 */
#include "engine/core/context.h"

namespace engine {
namespace {
Context& Installed() {
    static Context c;
    return c;
}
} // namespace

const Context& CurrentContext() {
    return Installed();
}

void SetCurrentContext(Context context) {
    Installed() = std::move(context);
}

} // namespace engine
