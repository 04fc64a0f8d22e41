// Where files live. Content (scenes, sprites, texts): SetContentDir (the app's --content flag), else the context's
// content folder (DOLLHOUSE_CONTENT_DIR), else the installed content beside the executable (share/dollhouse/content
// under its prefix), else "content" beside the working directory. Data (prefs, analytics): SetDataDir (--data-dir),
// else the context's data folder (DOLLHOUSE_DATA_DIR), else its default ($XDG_DATA_HOME/<folder name>). Cache (files
// that can be made again): the context's cache folder (DOLLHOUSE_CACHE_DIR), else "cache" inside a data folder that
// was chosen (flag or variable), else the context's default ($XDG_CACHE_HOME/<folder name>).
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
// Creates the data directory when missing; DataDirUnavailable (naming the folder) when it cannot be made.
Result<void> EnsureDataDir();

// Reads a whole regular file of at most `maxBytes`; the error (FileMissing, FileUnreadable, FileNotRegular,
// ContentTooLarge) names the file (see ReadRegularFile).
Result<std::string> ReadFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

} // namespace engine
