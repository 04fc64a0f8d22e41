// The prefs file is read back from disk: any content must load (or be set aside) without crashing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/context_at_load.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        engine::LogHistory::SetEcho(false);
        std::string d = (std::filesystem::temp_directory_path() / ("prefs-fuzz-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        engine::SetDataDir(d);
        return d;
    }();
    // Each run starts from one file: corrupt ones are moved aside to numbered copies, which would fill up.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/prefs.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Prefs::Reload();
    engine::Prefs::GetInt("rated");
    engine::Prefs::GetString("idioma");
    engine::Prefs::ForEach([](const std::string&, const engine::PrefValue&) {});
    return 0;
}
