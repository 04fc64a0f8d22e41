#include "engine/core/ref.h"

#include <cassert>
#include <vector>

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

} // namespace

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
    table().free.push_back(slot_);
}

void EngineObject::Invalidate() {
    if (destroyed_)
        return;
    destroyed_ = true;
    SlotEntry& s = table().slots[slot_];
    assert(s.object == this);
    s.object = nullptr;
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
