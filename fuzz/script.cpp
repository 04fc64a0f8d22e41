// Headless scripts come from files: parsing any text must give commands or a line-numbered error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/context_at_load.h"
#include "engine/platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)engine::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
