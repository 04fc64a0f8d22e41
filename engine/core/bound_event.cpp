/*
 * Calls one scene-data listener, skipping it when its target or operation is unresolved.
 */
#include "engine/core/bound_event.h"

#include "engine/core/component.h"

namespace engine::detail {

void CallPersistent(const PersistentListener& l, const OpArg* dynamicArg) {
    Component* target = l.resolved.Get();
    if (!target || !l.op || !l.op->call)
        return;
    // A stored argument wins over the raised value, which reaches only operations taking a float.
    if (l.hasArgument)
        l.op->call(*target, l.argument);
    else if (dynamicArg && l.op->argKind == OpArg::Kind::Float)
        l.op->call(*target, *dynamicArg);
    else
        l.op->call(*target, OpArg{});
}

} // namespace engine::detail
