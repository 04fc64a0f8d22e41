/*
 * Takes small SVG and PNG files through TakePicture and reads the decode and cache-hit counters to
 * tell where each picture came from. The counters run on from test to test, so the tests compare
 * them with a snapshot taken first. The sprite test leaves the cache aside: its recording device
 * hands out numbered textures, which shows when one is loaded, shared or destroyed as the holders
 * come and go.
 */
#include "backends/sdl/render_device.h"
#include "engine/render/picture_cache.h"
#include "engine/render/render_device.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Two colours written with equally many digits give files of the same length, so a red file
// rewritten as blue cannot be told apart by its size.
std::string Svg(const char* fill) {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"><rect width="8" height="4" )") +
           "fill=\"" + fill + "\"/></svg>";
}

// A drawing device opened for the decoder it registers, with a fresh cache folder.
class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        // A failed assertion here ends SetUp, and the test body is then not run.
        ctx_ = sdl::OpenOffscreen(sdl::RendererKind::Software, 8, 8, err);
        ASSERT_TRUE(ctx_) << err;
        // Each test has a folder of its own name, emptied first, so files left by an earlier run
        // cannot turn an expected decode into a hit.
        dir_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cache");
        SetPictureCacheDir((dir_ / "cache").string());
    }
    // The folder is set through a free function and would outlast the fixture, so it is reset for
    // the tests that follow.
    void TearDown() override { SetPictureCacheDir(""); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string file = (dir_ / name).string();
        // The stream is a temporary: the file is flushed and closed at the end of this statement,
        // before a caller reads it. Writing to an existing name replaces its content.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    static std::size_t Files(const fs::path& d) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(d))
            ++n;
        return n;
    }
    std::unique_ptr<sdl::OffscreenContext> ctx_;
    fs::path dir_;
};

TEST_F(PictureCache, AnSvgIsRasterisedOnceThenReadFromTheCache) {
    const std::string file = Write("a.svg", Svg("#ff0000"));
    const PictureStats before = GetPictureStats();
    const Picture first = TakePicture(file, 0, 0);
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.width, 8);
    EXPECT_EQ(Files(dir_ / "cache"), 1u);
    const Picture second = TakePicture(file, 0, 0);
    const PictureStats after = GetPictureStats();
    EXPECT_EQ(after.decoded - before.decoded, 1);
    // The second take adds a hit and no decode, so the two differences tell the two paths apart.
    EXPECT_EQ(after.cacheHits - before.cacheHits, 1);
    EXPECT_EQ(second.width, first.width);
    EXPECT_EQ(second.rgba, first.rgba);
    // Another size is another picture.
    const Picture big = TakePicture(file, 16, 8);
    EXPECT_EQ(big.width, 16);
    // One decode for the natural size and one for 16 x 8; the file is the same, so the size must
    // be part of what the cache looks up.
    EXPECT_EQ(GetPictureStats().decoded - before.decoded, 2);
}

TEST_F(PictureCache, AChangedFileOrATornCacheFileIsRasterisedAgain) {
    const std::string file = Write("b.svg", Svg("#ff0000"));
    const Picture red = TakePicture(file, 0, 0);
    // 8 x 4 pixels of four bytes each: 128 bytes.
    ASSERT_EQ(red.rgba.size(), 8u * 4 * 4);
    EXPECT_EQ(red.rgba[0], 255);
    Write("b.svg", Svg("#0000ff"));
    const Picture blue = TakePicture(file, 0, 0);
    ASSERT_EQ(blue.rgba.size(), red.rgba.size());
    EXPECT_EQ(blue.rgba[0], 0);
    EXPECT_EQ(blue.rgba[2], 255);
    // Cut every cached file short: each is a miss, never a wrong or short picture.
    for (const auto& e : fs::directory_iterator(dir_ / "cache"))
        fs::resize_file(e.path(), fs::file_size(e.path()) - 5);
    // Taken after the cutting, so only the take below is counted.
    const PictureStats before = GetPictureStats();
    const Picture again = TakePicture(file, 0, 0);
    EXPECT_EQ(GetPictureStats().decoded - before.decoded, 1);
    EXPECT_EQ(GetPictureStats().cacheHits - before.cacheHits, 0);
    EXPECT_EQ(again.rgba, blue.rgba);
}

TEST_F(PictureCache, PreparedPicturesAreTakenReadyMadeAndBrokenOnesKeepTheirError) {
    const std::string good = Write("c.svg", Svg("#00ff00"));
    const std::string broken = Write("d.png", "\x89PNG\r\n\x1a\n not really");
    const PictureStats before = GetPictureStats();
    PreparePictures({good, broken, (dir_ / "missing.png").string()});
    const Picture g = TakePicture(good, 0, 0);
    const Picture b = TakePicture(broken, 0, 0);
    const Picture m = TakePicture((dir_ / "missing.png").string(), 0, 0);
    EXPECT_TRUE(g.error.empty());
    EXPECT_EQ(g.width, 8);
    EXPECT_FALSE(b.error.empty());
    EXPECT_TRUE(b.rgba.empty());
    // A file that cannot be opened and one that cannot be decoded both come back as an error text,
    // not as an exception.
    EXPECT_EQ(m.error, "cannot open file");
    // Made once, by a worker or (when not started yet) by the taker itself.
    EXPECT_EQ(GetPictureStats().decoded - before.decoded, 1);
}

// A device that records what it is asked, to see textures come and go.
class RecordingDevice final : public RenderDevice {
public:
    // The file is not read: any path gives a 4 x 4 texture. Ids start at 1, so the last one handed
    // out is also the number of textures made.
    TextureInfo LoadTexture(const std::string&, int, int, std::string&) override { return {++next, 4, 4}; }
    TextureInfo DecodeTexture(std::span<const std::uint8_t>, std::string&) override { return {}; }
    TextureInfo CreateTexture(const std::uint8_t*, int w, int h) override { return {++next, w, h}; }
    void UpdateTexture(TextureId, int, int, int, int, const std::uint8_t*) override {}
    void DestroyTexture(TextureId id) override { destroyed.push_back(id); }
    TextureId PlaceholderTexture() override { return 999; }
    void Draw(const DrawList&) override {}
    TextureId next = 0;
    std::vector<TextureId> destroyed;
};

TEST(SpriteLifetime, ATextureIsFreedWithItsLastHolderAndLoadedAgainWhenNeeded) {
    const std::string file = (fs::path(::testing::TempDir()) / "held.svg").string();
    std::ofstream(file) << Svg("#ffffff");
    RecordingDevice dev;
    SetCurrentRenderDevice(&dev);
    SpriteRef a = LoadSprite(file);
    SpriteRef b = LoadSprite(file);
    // While a holder lives, the same path gives the same sprite, with no second load.
    EXPECT_EQ(a, b);
    EXPECT_EQ(dev.next, 1u);
    a.reset();
    EXPECT_TRUE(dev.destroyed.empty());
    b.reset();
    ASSERT_EQ(dev.destroyed.size(), 1u);
    EXPECT_EQ(dev.destroyed[0], 1u);
    SpriteRef c = LoadSprite(file);
    // Texture 1 was destroyed with its last holder, so the path is loaded afresh and gets id 2.
    EXPECT_EQ(c->texture, 2u);
    // A sprite outliving its device gives nothing back to the next one.
    RecordingDevice other;
    SetCurrentRenderDevice(&other);
    // The texture of c came from dev, but other is current now. An id means nothing to another
    // device, so neither one is asked to destroy it.
    c.reset();
    EXPECT_TRUE(other.destroyed.empty());
    EXPECT_EQ(dev.destroyed.size(), 1u);
    // Both devices are locals, so the current pointer is cleared before they go.
    SetCurrentRenderDevice(nullptr);
}

} // namespace
