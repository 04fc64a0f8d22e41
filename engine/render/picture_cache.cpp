/*
 * Turns picture files into pixels, either ahead of time on worker threads or on the caller's own
 * thread. PreparePictures queues files, Work takes them off the queue and runs Load, and
 * TakePicture hands over the result or calls Load itself. Load reads the file, tries the disk
 * cache for an SVG, and otherwise decodes and writes the cache. Everything shared sits in one
 * State behind one mutex, which is released for file reads, decoding and cache input and output. A
 * decoder has to be set first: without one, PreparePictures queues nothing and Load returns an
 * error.
 */
#include "engine/render/picture_cache.h"

#include "engine/data/content.h"
#include "engine/render/sprite.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// Without threads (a browser build without pthreads) pictures are decoded when they are taken.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define DOLLHOUSE_PICTURE_WORKERS 0
#else
#define DOLLHOUSE_PICTURE_WORKERS 1
#endif

namespace engine {
namespace {

// The cache file starts with these four bytes, then width and height as 32-bit numbers in the
// machine's own byte order, then the pixels. A file that starts differently counts as a miss.
constexpr char kMagic[4] = {'D', 'H', 'P', '1'};
// Bounds the sizes read from a cache header before they are used to allocate, so a damaged header
// cannot ask for more than 16384 x 16384 x 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 16384;
// Prepared pictures nobody has taken yet are held in memory; past this, preparing waits for the taking.
[[maybe_unused]] constexpr std::size_t kMaxPreparedBytes = std::size_t(512) << 20;

// Passing an earlier result as `h` continues that hash over further bytes; empty input returns `h`
// unchanged. The result becomes part of cache file names, so changing the constants makes every
// file already cached miss.
std::uint64_t Fnv1a(const void* data, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Goes by the last four characters in any case, so "Icon.SVG" counts. The lambda takes unsigned
// char because tolower is undefined for negative values, which a plain char may hold for non-ASCII
// bytes.
bool IsSvg(const std::string& file) {
    if (file.size() < 4)
        return false;
    std::string ext = file.substr(file.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// One file asked for by PreparePictures. While `ready` is false, `picture` is empty and the file
// is either still in the queue or being loaded by a worker; a failed load becomes ready too, with
// its error inside the picture.
struct Entry {
    bool ready = false;
    PictureParts parts = PictureParts::Pixels;
    Picture picture;
};

struct State {
    std::mutex mutex;
    // `wake` is waited on by workers only and `done` by TakePicture only, so a notify_one on
    // `wake` reaches a thread that can do the job.
    std::condition_variable wake, done;
    PictureDecoder decoder = nullptr;
    std::string version;
    std::uint64_t versionHash = 0;
    std::optional<std::string> cacheDir; // unset: CacheDir()/pictures
    std::deque<std::string> queue;
    std::vector<std::vector<std::uint8_t>> toFree;
    std::map<std::string, Entry> entries;
    // Sum of the rgba sizes of ready entries. Pictures still being loaded are not counted yet, so
    // the total can pass the limit by what the workers have in hand.
    std::size_t preparedBytes = 0;
    PictureStats stats;
    std::vector<std::thread> workers;
    bool stop = false;

    // The flag is set under the mutex so that a worker about to sleep cannot miss it. The lock is
    // dropped before joining, because a worker needs the mutex to see `stop` and return. A load
    // already running is finished first.
    ~State() {
        {
            std::lock_guard lock(mutex);
            stop = true;
            queue.clear();
        }
        wake.notify_all();
        for (auto& t : workers)
            t.join();
    }
};

State& S() {
    static State s;
    return s;
}

// Takes the mutex itself, and the mutex is not recursive, so the caller must not hold it. An empty
// folder set on purpose is returned as it is and means no cache.
std::string CacheFolder() {
    std::lock_guard lock(S().mutex);
    if (S().cacheDir)
        return *S().cacheDir;
    return (std::filesystem::path(CacheDir()) / "pictures").string();
}

// Content, requested size and decoder version all go into the name, so a change in one of them
// leads to another file and nothing has to be invalidated. An SVG at its own size gets "0x0" in
// the middle.
std::string CacheName(std::span<const std::uint8_t> bytes, int w, int h, std::uint64_t versionHash) {
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%dx%d-%016llx.rgba",
                  static_cast<unsigned long long>(Fnv1a(bytes.data(), bytes.size())), w, h,
                  static_cast<unsigned long long>(versionHash));
    return name;
}

// The header of a cache file: its size, checked. The pixels follow.
bool ReadCachedHeader(std::FILE* f, int& width, int& height) {
    char magic[4];
    std::uint32_t size[2];
    if (std::fread(magic, 1, 4, f) != 4 || std::memcmp(magic, kMagic, 4) != 0 ||
        std::fread(size, sizeof size[0], 2, f) != 2 || size[0] == 0 || size[1] == 0 || size[0] > kMaxSide ||
        size[1] > kMaxSide)
        return false;
    width = static_cast<int>(size[0]);
    height = static_cast<int>(size[1]);
    return true;
}

// A short read (a torn file) is a miss; so is anything after the pixels.
bool ReadCachedBody(std::FILE* f, std::vector<std::uint8_t>& rgba) {
    return std::fread(rgba.data(), 1, rgba.size(), f) == rgba.size() && std::fgetc(f) == EOF;
}

// On failure `out` is reset as a whole, because the header or part of the pixels may already be in
// it and Load goes on to decode into the same picture.
bool ReadCached(const std::string& path, Picture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = ReadCachedHeader(f, out.width, out.height);
    if (ok) {
        out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
        ok = ReadCachedBody(f, out.rgba);
    }
    std::fclose(f);
    if (!ok)
        out = {};
    else
        out.cacheFile = path;
    return ok;
}

// True when the file is in place.
bool WriteCached(const std::string& folder, const std::string& name, const Picture& p) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Written under a name of its own and renamed into place: readers see a whole file or none.
    const std::string final = (std::filesystem::path(folder) / name).string();
    // Process id and thread id keep two writers of the same picture from sharing a temporary file;
    // whichever renames last wins.
    const std::string temp = final + ".tmp" + std::to_string(getpid()) + "-" +
                             std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)};
    bool ok = std::fwrite(kMagic, 1, 4, f) == 4 && std::fwrite(size, sizeof size[0], 2, f) == 2 &&
              std::fwrite(p.rgba.data(), 1, p.rgba.size(), f) == p.rgba.size();
    // Buffered bytes may only reach the disk on closing, so a failing fclose counts as a failed
    // write. It stands first in the expression so that the file is closed even when `ok` is
    // already false.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), final.c_str()) == 0)
        return true;
    std::remove(temp.c_str());
    return false;
}

// The size a cache file records, without its pixels.
bool ReadCachedSize(const std::string& path, Picture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const bool ok = ReadCachedHeader(f, out.width, out.height);
    std::fclose(f);
    if (ok)
        out.cacheFile = path;
    return ok;
}

// Reports failure through `error` in the returned picture. It locks the mutex several times for
// short stretches, so callers must have released it. `parts` matters for a cached SVG only: after
// a miss, or for other formats, the full pixels come back even with SizeIfCached.
Picture Load(const std::string& file, int svgWidth, int svgHeight, PictureParts parts = PictureParts::Pixels) {
    Picture p;
    PictureDecoder decoder;
    std::uint64_t versionHash;
    {
        std::lock_guard lock(S().mutex);
        decoder = S().decoder;
        versionHash = S().versionHash;
    }
    if (!decoder) {
        p.error = "no picture decoder";
        return p;
    }
    FileRead read = ReadRegularFile(file, kMaxPictureFileBytes);
    if (!read.ok()) {
        p.error = read.status == FileRead::Status::Missing ? "cannot open file" : read.reason;
        return p;
    }
    const std::optional<std::string> text = std::move(read.text);
    // A view into `text`, not a copy, so `text` has to stay alive and unchanged until the decoder
    // has returned.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    const bool svg = IsSvg(file);
    std::string folder, name;
    if (svg) {
        folder = CacheFolder();
        if (!folder.empty()) {
            // `name` stays empty for other formats and when the cache is off; the write after
            // decoding relies on that to know whether there is anything to store.
            name = CacheName(bytes, svgWidth, svgHeight, versionHash);
            const std::string path = (std::filesystem::path(folder) / name).string();
            if (parts == PictureParts::SizeIfCached ? ReadCachedSize(path, p) : ReadCached(path, p)) {
                std::lock_guard lock(S().mutex);
                ++S().stats.cacheHits;
                return p;
            }
        }
    }
    if (!decoder(bytes, svg, svgWidth, svgHeight, p)) {
        if (p.error.empty())
            p.error = "cannot decode image";
        p.rgba.clear();
        return p;
    }
    {
        std::lock_guard lock(S().mutex);
        ++S().stats.decoded;
    }
    if (!name.empty() && WriteCached(folder, name, p))
        p.cacheFile = (std::filesystem::path(folder) / name).string();
    return p;
}

// The workers' loop; unused where there are no threads.
[[maybe_unused]] void Work() {
    State& s = S();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stop || !s.queue.empty() || !s.toFree.empty(); });
        if (s.stop)
            return;
        // Freeing comes before decoding. The buffers are swapped into a local list and released
        // without the lock, since giving back large blocks under it would hold up every other
        // thread.
        if (!s.toFree.empty()) {
            std::vector<std::vector<std::uint8_t>> pixels;
            pixels.swap(s.toFree);
            lock.unlock();
            pixels.clear();
            lock.lock();
            continue;
        }
        std::string file = std::move(s.queue.front());
        s.queue.pop_front();
        auto it = s.entries.find(file);
        // The entry can be gone although the file was queued, for instance when another worker had
        // already filled it and it was taken. The picture is then made and dropped below.
        const PictureParts parts = it != s.entries.end() ? it->second.parts : PictureParts::Pixels;
        lock.unlock();
        Picture p = Load(file, 0, 0, parts);
        lock.lock();
        // Looked up again because the map may have changed while the lock was released. An entry
        // that is ready by now was discarded, prepared anew and filled by another worker;
        // overwriting it would count its bytes twice.
        it = s.entries.find(file);
        if (it == s.entries.end() || it->second.ready)
            continue; // discarded meanwhile
        s.preparedBytes += p.rgba.size();
        it->second.picture = std::move(p);
        it->second.ready = true;
        s.done.notify_all();
    }
}

} // namespace

void SetPictureDecoder(PictureDecoder decoder, std::string version) {
    std::lock_guard lock(S().mutex);
    S().decoder = decoder;
    // Hashed before the string is moved from on the next line.
    S().versionHash = Fnv1a(version.data(), version.size());
    S().version = std::move(version);
}

bool HasPictureDecoder() {
    std::lock_guard lock(S().mutex);
    return S().decoder != nullptr;
}

// The decoder pointer is copied under the lock and called outside it, so a long decode does not
// block the workers or other callers.
bool DecodePictureBytes(std::span<const std::uint8_t> bytes, Picture& out) {
    PictureDecoder decoder;
    {
        std::lock_guard lock(S().mutex);
        decoder = S().decoder;
    }
    if (!decoder) {
        out.error = "no picture decoder";
        return false;
    }
    return decoder(bytes, false, 0, 0, out);
}

void SetPictureCacheDir(std::string dir) {
    std::lock_guard lock(S().mutex);
    S().cacheDir = std::move(dir);
}

void PreparePictures(const std::vector<std::string>& paths, PictureParts parts) {
#if DOLLHOUSE_PICTURE_WORKERS
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.decoder || s.stop)
        return;
    bool added = false;
    for (const std::string& path : paths) {
        if (s.preparedBytes > kMaxPreparedBytes)
            break;
        // Entries are keyed by the resolved path. A file already known is skipped and keeps the
        // `parts` it was first asked for.
        std::string file = ResolveContentPath(path);
        if (s.entries.contains(file))
            continue;
        s.entries.emplace(file, Entry{false, parts, {}});
        s.queue.push_back(std::move(file));
        added = true;
    }
    if (!added)
        return;
    // Workers start with the first real request and then stay. Half the cores are used, between
    // one and four: 8 cores give 4 threads, 2 give 1, and an unknown count of 0 also gives 1.
    if (s.workers.empty()) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned n = std::clamp(cores / 2, 1u, 4u);
        for (unsigned i = 0; i < n; ++i)
            s.workers.emplace_back(Work);
    }
    s.wake.notify_all();
#else
    (void)paths;
    (void)parts;
#endif
}

// Only requests at the picture's own size look at the prepared entries, since those are made at 0
// x 0. `file` must be the resolved path PreparePictures used as key; otherwise it is simply loaded
// here. Taking removes the entry, so a second take of the same file loads it again.
Picture TakePicture(const std::string& file, int svgWidth, int svgHeight, PictureParts parts) {
    if (svgWidth == 0 && svgHeight == 0) {
        State& s = S();
        std::unique_lock lock(s.mutex);
        auto it = s.entries.find(file);
        if (it != s.entries.end()) {
            if (!it->second.ready) {
                auto queued = std::find(s.queue.begin(), s.queue.end(), file);
                if (queued != s.queue.end()) {
                    // Not started yet: quicker made here than waited for behind the others.
                    s.queue.erase(queued);
                    s.entries.erase(it);
                    lock.unlock();
                    return Load(file, 0, 0, parts);
                }
                // The file is in a worker's hands. The predicate looks the entry up on every
                // wake-up because a discard or another taker may have erased it, which would leave
                // the old iterator dangling.
                s.done.wait(lock, [&] {
                    it = s.entries.find(file);
                    return it == s.entries.end() || it->second.ready;
                });
            }
            if (it != s.entries.end()) {
                Picture p = std::move(it->second.picture);
                s.preparedBytes -= std::min(s.preparedBytes, p.rgba.size());
                s.entries.erase(it);
                ++s.stats.prepared;
                if (p.error.empty() && p.rgba.empty() && parts == PictureParts::Pixels) {
                    lock.unlock();
                    return Load(file, 0, 0); // prepared as a size only; the pixels are wanted now
                }
                return p;
            }
        }
    }
    return Load(file, svgWidth, svgHeight, parts);
}

// The buffer is resized rather than replaced, which keeps its capacity for the next picture. On
// false it may already hold part of the file, so its content counts only when true is returned.
bool ReadCachedPixels(const std::string& cacheFile, int width, int height, std::vector<std::uint8_t>& rgba) {
    std::FILE* f = std::fopen(cacheFile.c_str(), "rb");
    if (!f)
        return false;
    int w = 0, h = 0;
    bool ok = ReadCachedHeader(f, w, h) && w == width && h == height;
    if (ok) {
        rgba.resize(static_cast<std::size_t>(w) * h * 4);
        ok = ReadCachedBody(f, rgba);
    }
    std::fclose(f);
    return ok;
}

void FreePixelsLater(std::vector<std::uint8_t>&& pixels) {
#if DOLLHOUSE_PICTURE_WORKERS
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (!s.workers.empty() && !s.stop) {
            s.toFree.push_back(std::move(pixels));
            s.wake.notify_one();
            return;
        }
    }
#endif
    // Swapping with an empty temporary releases the memory here; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels);
}

void DiscardPreparedPictures() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.queue.clear();
    s.entries.clear(); // a worker still making one finds it gone and drops it; a taker waiting on it decodes itself
    s.preparedBytes = 0;
    s.done.notify_all();
}

PictureStats GetPictureStats() {
    std::lock_guard lock(S().mutex);
    return S().stats;
}

} // namespace engine
