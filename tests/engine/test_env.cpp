// Every engine test writes its data (prefs) into a private temporary directory, never the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/data/content.h"

namespace {
class DataDirEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dollhouse-test-XXXXXX").string();
        if (char* d = mkdtemp(tmpl.data()))
            dir_ = d;
        engine::SetDataDir(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new DataDirEnvironment);
} // namespace
