// A house file is read back from disk: any content must parse or be refused with a reason, never crash; a file
// that parses writes back to a document that parses to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/context_at_load.h"
#include "game/house/house_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HouseSnapshot house;
    std::string error;
    if (!ParseHouse(text, house, error)) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const std::string written = SerializeHouse(house);
    HouseSnapshot again;
    if (!ParseHouse(written, again, error) || SerializeHouse(again) != written)
        std::abort();
    return 0;
}
