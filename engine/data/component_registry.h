// The component types that scene files may name. Register once at start-up:
//     engine::ComponentRegistry::Register<Draggable>("Draggable");
// The type's static Reflect (see reflection.h) supplies its fields and operations; a type without one has none.
// Registration gives scene loading a factory, Instantiate a field-wise copy, and bound events / animation events
// the named operations.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/data/reflection.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::function<void*(Component&)> self;
    std::function<const void*(const Component&)> selfConst;
    std::vector<FieldInfo> fields;
    std::vector<Operation> ops;

    const FieldInfo* FindField(std::string_view n) const;
    const Operation* FindOperation(std::string_view n) const;
    // The form of operation `n` that takes an argument (`withArgument`) or none; null when it has no such form.
    const Operation* FindOperation(std::string_view n, bool withArgument) const;
};

class ComponentRegistry {
public:
    template <class T> static ComponentType& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        ComponentType t;
        t.name = std::move(name);
        t.type = typeid(T);
        t.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        t.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
        t.selfConst = [](const Component& c) -> const void* { return static_cast<const T*>(&c); };
        if constexpr (Reflectable<T>) {
            StructBuilder<T> b;
            T::Reflect(b);
            t.fields = std::move(b.fields);
            t.ops = std::move(b.ops);
        }
        return Add(std::move(t));
    }

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    // The registered type of a component's dynamic type; null when unregistered.
    static const ComponentType* TypeOf(const Component& c);
    static std::vector<std::string> Names();

    // Calls a named operation (animation events). False, with a log line, when it does not exist or the
    // argument does not fit.
    static bool CallOperation(Component& c, std::string_view operation, const OpArg& arg = {});
    // A fresh component of the same type with every reflected field copied; null when unregistered.
    static std::unique_ptr<Component> Clone(const Component& src, CopyContext& cc);
    // Copies reflected fields (after every component of an instantiated tree exists).
    static void CopyFields(const Component& src, Component& dst, CopyContext& cc);

private:
    static ComponentType& Add(ComponentType t);
};

} // namespace engine
