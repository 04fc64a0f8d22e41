/*
 * Holds the program-wide descriptions of component classes and uses them to find, call and copy
 * components without knowing their class. Add stores a description once and indexes it by name and
 * by C++ type; both maps point into the same deque. The operations on a live component start from
 * TypeOf, so a class must be added before they can work on it.
 */
#include "engine/data/component_registry.h"

#include <deque>
#include <map>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {
struct Registry {
    std::deque<ComponentType> types; // stable addresses
    // The transparent comparator allows lookup by string_view without building a string.
    std::map<std::string, ComponentType*, std::less<>> byName;
    std::map<std::type_index, ComponentType*> byType;
};
Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const Operation* ComponentType::FindOperation(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n)
            return &o;
    return nullptr;
}

// Tells apart two operations of the same name, one that takes an argument and one that does not.
const Operation* ComponentType::FindOperation(std::string_view n, bool withArgument) const {
    for (auto& o : ops)
        if (o.name == n && (o.argKind != OpArg::Kind::None) == withArgument)
            return &o;
    return nullptr;
}

ComponentType& ComponentRegistry::Add(ComponentType t) {
    Component::SetTypeNamer([](const Component& c) -> const std::string* {
        const ComponentType* found = TypeOf(c);
        return found ? &found->name : nullptr;
    });
    Registry& r = registry();
    auto it = r.byName.find(t.name);
    if (it != r.byName.end()) {
        // The same type again (tests, repeated start-up) keeps the first description: wired listeners point
        // at its operations.
        if (it->second->type == t.type)
            return *it->second;
        LogWarning("component type name '" + t.name + "' now names another class");
        // The old type key must go before the description is overwritten, as it is read from
        // there. Overwriting in place keeps earlier pointers valid, but they now describe the new
        // class.
        r.byType.erase(it->second->type);
        *it->second = std::move(t);
        r.byType[it->second->type] = it->second;
        return *it->second;
    }
    r.types.push_back(std::move(t));
    ComponentType* p = &r.types.back();
    r.byName[p->name] = p;
    r.byType[p->type] = p;
    return *p;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& m = registry().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    auto& m = registry().byType;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::TypeOf(const Component& c) {
    // typeid on the reference gives the dynamic class, and the match is exact: an unregistered
    // subclass is not found through its base.
    return Find(std::type_index(typeid(c)));
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [n, t] : registry().byName)
        out.push_back(n);
    return out;
}

bool ComponentRegistry::CallOperation(Component& c, std::string_view operation, const OpArg& arg) {
    const ComponentType* t = TypeOf(c);
    const Operation* op = t ? t->FindOperation(operation) : nullptr;
    if (!op) {
        LogWarning("no operation '" + std::string(operation) + "' on " + c.TypeName() + " of '" + c.Name() + "'");
        return false;
    }
    // Only a missing argument is refused; a surplus one is passed on to the operation.
    if (op->argKind != OpArg::Kind::None && arg.kind == OpArg::Kind::None) {
        LogWarning("operation '" + std::string(operation) + "' on '" + c.Name() + "' needs an argument");
        return false;
    }
    op->call(c, arg);
    return true;
}

// Makes a new component with just the enabled state taken over; field values are the job of
// CopyFields. An unregistered class gives null.
std::unique_ptr<Component> ComponentRegistry::Clone(const Component& src, CopyContext& cc) {
    const ComponentType* t = TypeOf(src);
    if (!t)
        return nullptr;
    std::unique_ptr<Component> c = t->create();
    c->SetEnabled(src.Enabled());
    (void)cc;
    return c;
}

void ComponentRegistry::CopyFields(const Component& src, Component& dst, CopyContext& cc) {
    const ComponentType* t = TypeOf(src);
    if (!t)
        return;
    // The fields of src's class are applied to both sides, so dst must be of that class too.
    engine::CopyFields(t->fields, t->self(dst), t->selfConst(src), cc);
}

} // namespace engine
