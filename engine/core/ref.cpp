/*
 * Gives each engine object a slot in one process-wide table and a generation number. Construction
 * claims a slot, Invalidate empties it and raises its generation, and destruction frees it for
 * reuse. Lookup compares generations to tell a live target from a stale handle. Dereferences of
 * missing handles are also reported from here.
 */
#include "engine/core/ref.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

struct SlotEntry {
    EngineObject* object = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<SlotEntry> slots{SlotEntry{}}; // slot 0 means "none"
    std::vector<uint32_t> free;
    uint64_t nextId = 1;
};

Table& table() {
    static Table t;
    return t;
}

#ifdef NDEBUG
bool g_missingRefAborts = false;
#else
bool g_missingRefAborts = true;
#endif

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

bool MissingRefAborts() {
    return g_missingRefAborts;
}

void SetMissingRefAborts(bool aborts) {
    g_missingRefAborts = aborts;
}

void ReportMissingRef(const std::type_info& type) {
    const std::string what = "Ref<" + Demangled(type) + ">: dereferenced a missing object (destroyed or never set)";
    if (g_missingRefAborts) {
        // Straight to stderr: the log's echo may be off, and the process ends here.
        std::fprintf(stderr, "error: %s\n", what.c_str());
        std::abort();
    }
    LogError(what + "; using an inert stand-in");
}

EngineObject::EngineObject() {
    Table& t = table();
    id_ = t.nextId++;
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
}

EngineObject::~EngineObject() {
    Invalidate();
    // The slot becomes reusable only here, so an object invalidated earlier still holds it until
    // its destructor runs.
    table().free.push_back(slot_);
}

void EngineObject::Invalidate() {
    if (destroyed_)
        return;
    destroyed_ = true;
    SlotEntry& s = table().slots[slot_];
    assert(s.object == this);
    s.object = nullptr;
    // An object in slot 5 with generation 1 leaves the slot at 2, so a handle holding (5, 1) stays
    // missing even after a new object takes slot 5 with generation 2.
    ++s.generation;
}

EngineObject* EngineObject::Lookup(uint32_t slot, uint32_t generation) {
    const Table& t = table();
    if (slot >= t.slots.size())
        return nullptr;
    const SlotEntry& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

} // namespace engine
