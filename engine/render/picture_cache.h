// Pictures (PNG and SVG files) turned into RGBA pixels off the main thread. A scene's pictures are prepared on
// worker threads as soon as its file is read, so building the scene only uploads them. A rasterised SVG is kept in
// a cache folder under a name made of the file's content hash, the target size and the rasteriser's version, so
// it is rasterised once per machine, not once per start; a changed file or rasteriser simply misses.
// The decoding itself comes from the drawing backend (SetPictureDecoder) and must be safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Where a picture's pixels come from: a content file at an SVG size (0: its own), and the cache file holding them.
struct PictureOrigin {
    std::string file;
    int svgWidth = 0, svgHeight = 0;
    std::string cacheFile;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows top to bottom
    std::string error;              // set when the file cannot be read or decoded
    std::string cacheFile;          // a cache file holding these very pixels (empty when there is none)
};

// Decodes file bytes (an SVG rasterised at svgWidth x svgHeight when both are > 0); false with `out.error` set.
using PictureDecoder = bool (*)(std::span<const std::uint8_t> bytes, bool svg, int svgWidth, int svgHeight,
                                Picture& out);
// `version` names the rasteriser; cached pictures of another version are not used.
void SetPictureDecoder(PictureDecoder decoder, std::string version);
bool HasPictureDecoder();
// Decodes bytes that are not a content file (a download) with the backend's decoder, on any thread.
bool DecodePictureBytes(std::span<const std::uint8_t> bytes, Picture& out);

// The folder rasterised pictures are kept in; empty turns the cache off. Defaults to CacheDir()/pictures.
void SetPictureCacheDir(std::string dir);

// How much of a picture to hand over: its pixels, or, when a cache file holds them already, only its size and that
// file (for a device that reads pictures in when they are wanted).
enum class PictureParts { Pixels, SizeIfCached };
// Starts preparing these files (absolute or content-relative) at their own size on the workers.
void PreparePictures(const std::vector<std::string>& paths, PictureParts parts = PictureParts::Pixels);
// The picture of `file` at the given SVG size (0: its own): the prepared one (waiting for it if it is still being
// made), else made now on this thread. With SizeIfCached, a picture in the cache comes without its pixels.
Picture TakePicture(const std::string& file, int svgWidth, int svgHeight, PictureParts parts = PictureParts::Pixels);
// Reads the pixels of a cache file named by Picture::cacheFile into `rgba` (its capacity reused), checking that they
// are `width` x `height`; false when the file is gone, torn or of another size.
bool ReadCachedPixels(const std::string& cacheFile, int width, int height, std::vector<std::uint8_t>& rgba);
// Gives pixels back to the system on a worker (a megabyte buffer takes a millisecond to unmap), or here without
// workers.
void FreePixelsLater(std::vector<std::uint8_t>&& pixels);
// Drops prepared pictures nobody took (a scene that failed to load).
void DiscardPreparedPictures();

// Counters for tests and benchmarks.
struct PictureStats {
    long long decoded = 0;   // decoded or rasterised from the file
    long long cacheHits = 0; // read from the cache folder
    long long prepared = 0;  // taken ready-made from the workers
};
PictureStats GetPictureStats();

} // namespace engine
