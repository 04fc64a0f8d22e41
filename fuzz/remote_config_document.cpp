// Fuzz target: remote-configuration documents come from the network and must never crash the parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/context_at_load.h"
#include "services/remote_config/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto entries =
        services::ParseRemoteConfigDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (entries) {
        for (const auto& [key, value] : *entries) {
            (void)key.size();
            (void)value.size();
        }
    }
    return 0;
}
