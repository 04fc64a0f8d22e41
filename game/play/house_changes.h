// A count of changes to what the house keeps (a placement, a prop's state, a cooking colour). Play components
// mark each change; the house store compares counts to know when there is something new to save.
#pragma once

#include <cstdint>

class HouseChanges {
public:
    static void Mark() { ++count_; }
    static uint64_t Count() { return count_; }

private:
    static inline uint64_t count_ = 0;
};
