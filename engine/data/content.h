// Where files live. Content (scenes, sprites, texts): DOLLHOUSE_CONTENT_DIR or the app's --content flag, else the
// installed content beside the executable (share/dollhouse/content under its prefix), else "content" beside the
// working directory. Data (prefs, analytics): DOLLHOUSE_DATA_DIR or --data-dir, else
// $XDG_DATA_HOME/dollhouse, else ~/.local/share/dollhouse. Cache (files that can be made again):
// DOLLHOUSE_CACHE_DIR, else "cache" inside a data folder that was chosen (flag or variable), else
// $XDG_CACHE_HOME/dollhouse, else ~/.cache/dollhouse.
#pragma once

#include <optional>
#include <string>

#include "engine/data/file_io.h"

namespace engine {

std::string ContentDir();
void SetContentDir(std::string dir);
// Joins a content-relative path ("scenes/02_Main.json").
std::string ContentPath(const std::string& relative);
// A path as scene data names it: absolute paths stay as they are, others are content-relative.
std::string ResolveContentPath(const std::string& path);

std::string DataDir();
void SetDataDir(std::string dir);
std::string CacheDir();
// Creates the data directory when missing; false on failure.
bool EnsureDataDir();

// Reads a whole regular file of at most `maxBytes`; nullopt when it cannot be read (see ReadRegularFile).
std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

} // namespace engine
