// Fuzz target: the header of a downloaded cross-promotion picture is read before any decoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/context_at_load.h"
#include "game/services/cross_promo_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto header = ReadPictureHeader(std::string(reinterpret_cast<const char*>(data), size));
    if (header && (header->width <= 0 || header->height <= 0)) {
        __builtin_trap();
    }
    return 0;
}
