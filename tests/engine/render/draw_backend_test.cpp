#include "backends/sdl/render_device.h"
#include "engine/core/render_log.h"
#include "engine/render/draw_list.h"
#include "engine/render/picture_cache.h"
#include "engine/render/sprite.h"
#include "tests/test_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace engine;

namespace {

struct Px {
    int r, g, b;
};

class DrawBackend : public ::testing::TestWithParam<sdl::RendererKind> {
protected:
    void SetUp() override {
        std::string err;
        ctx_ = sdl::OpenOffscreen(GetParam(), 64, 64, err);
        if (!ctx_)
            GTEST_SKIP() << err;
        dev_ = ctx_->device.get();
        dev_->SetClearColor({0, 0, 1, 1});
        list_.SetTargetSize(64, 64);
    }
    static void Rect(float x, float y, float w, float h, float out[8]) {
        const float v[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
        std::copy(v, v + 8, out);
    }
    Px At(int x, int y) {
        if (frame_.empty())
            dev_->ReadFrame(frame_);
        const auto* p = &frame_[(static_cast<std::size_t>(y) * 64 + x) * 4];
        return {p[0], p[1], p[2]};
    }
    std::unique_ptr<sdl::OffscreenContext> ctx_;
    sdl::SdlRenderDevice* dev_ = nullptr;
    DrawList list_;
    std::vector<std::uint8_t> frame_;
    const float uv_[8] = {0, 0, 1, 0, 1, 1, 0, 1};
};

TEST_P(DrawBackend, SortsByLayerOrderThenDepth) {
    float q[8];
    Rect(0, 0, 32, 32, q);
    // Submitted back to front wrongly on purpose: the later layer must win.
    list_.AddQuad({0, 2, 0, 0}, 0, q, uv_, {255, 0, 0, 255});
    list_.AddQuad({0, 1, 50, 0}, 0, q, uv_, {0, 255, 0, 255});
    Rect(32, 0, 32, 32, q);
    list_.AddQuad({0, 1, 3, 0}, 0, q, uv_, {255, 0, 0, 255});
    list_.AddQuad({0, 1, 2, 0}, 0, q, uv_, {0, 255, 0, 255});
    Rect(0, 32, 32, 32, q);
    list_.AddQuad({0, 1, 0, 1}, 0, q, uv_, {255, 255, 0, 255}); // nearer
    list_.AddQuad({0, 1, 0, 5}, 0, q, uv_, {0, 255, 0, 255});   // farther: drawn first
    list_.Sort();
    dev_->Draw(list_);
    EXPECT_EQ(At(10, 10).r, 255);
    EXPECT_EQ(At(40, 10).r, 255);
    EXPECT_EQ(At(10, 40).g, 255);
    EXPECT_EQ(At(10, 40).r, 255);
}

// A mask over the left half; a full-frame red sprite inside it, a green one outside it.
TEST_P(DrawBackend, MasksClipInsideAndOutside) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    TextureId tex = dev_->CreateTexture(white, 1, 1).id;
    float q[8];
    Rect(0, 0, 32, 64, q);
    list_.AddMask(0, tex, q, uv_, 0.5f);
    Rect(0, 0, 64, 32, q);
    list_.AddQuad({0, 0, 1, 0}, tex, q, uv_, {255, 0, 0, 255}, MaskInteraction::VisibleInsideMask);
    Rect(0, 32, 64, 32, q);
    list_.AddQuad({0, 0, 1, 0}, tex, q, uv_, {0, 255, 0, 255}, MaskInteraction::VisibleOutsideMask);
    list_.Sort();
    dev_->Draw(list_);
    auto in = At(10, 10), cut = At(50, 10), hidden = At(10, 50), out = At(50, 50);
    EXPECT_EQ(in.r, 255);
    EXPECT_EQ(in.b, 0);
    EXPECT_EQ(cut.r, 0);
    EXPECT_EQ(cut.b, 255);
    EXPECT_EQ(hidden.g, 0);
    EXPECT_EQ(hidden.b, 255);
    EXPECT_EQ(out.g, 255);
    EXPECT_EQ(out.b, 0);
}

// A mask's shape is its picture's alpha over the cutoff: for a texture already on the device (read back on first
// use as a mask) and for one taken over and not uploaded yet, with the cutoff changed between frames.
TEST_P(DrawBackend, MaskShapeIsThePicturesAlphaUploadedOrNot) {
    const std::uint8_t px[8] = {255, 255, 255, 200, 255, 255, 255, 60};
    const TextureId uploaded = dev_->CreateTexture(px, 2, 1).id;
    const TextureId adopted = dev_->AdoptTexture(std::vector<std::uint8_t>(px, px + 8), 2, 1).id;
    ASSERT_NE(uploaded, 0u);
    ASSERT_NE(adopted, 0u);
    for (TextureId shape : {uploaded, adopted}) {
        for (float cutoff : {0.5f, 0.1f}) {
            list_.Clear();
            list_.SetTargetSize(64, 64);
            float q[8];
            Rect(0, 0, 64, 64, q);
            list_.AddMask(0, shape, q, uv_, cutoff);
            list_.AddQuad({0, 0, 1, 0}, 0, q, uv_, {255, 0, 0, 255}, MaskInteraction::VisibleInsideMask);
            list_.Sort();
            dev_->Draw(list_);
            frame_.clear();
            EXPECT_EQ(At(10, 30).r, 255) << "shape " << shape << " cutoff " << cutoff;
            EXPECT_EQ(At(50, 30).r, cutoff < 0.2f ? 255 : 0) << "shape " << shape << " cutoff " << cutoff;
        }
    }
}

// A picture taken over is drawn with its own pixels on its first frame.
TEST_P(DrawBackend, AdoptedPictureDrawsOnItsFirstFrame) {
    std::vector<std::uint8_t> green(4 * 4 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    const TextureId tex = dev_->AdoptTexture(std::move(green), 4, 4).id;
    float q[8];
    Rect(0, 0, 64, 64, q);
    list_.AddQuad({0, 0, 1, 0}, tex, q, uv_, {255, 255, 255, 255});
    list_.Sort();
    dev_->Draw(list_);
    EXPECT_EQ(At(30, 30).g, 255);
    EXPECT_EQ(At(30, 30).b, 0);
}

// A picture its cache file also holds is freed once it has been neither drawn nor near the view for a while (at once
// if it was never drawn) and is drawn with its own pixels when it is wanted again: read back ahead when it comes
// near, on the spot when it is drawn first, and made again from its file if the cache file has gone meanwhile.
TEST_P(DrawBackend, FarPicturesAreFreedAndComeBackWithTheirOwnPixels) {
    const std::string dir =
        ::testing::TempDir() + "dollhouse-residency-" + std::to_string(static_cast<int>(GetParam()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetPictureCacheDir(dir + "/cache");
    const std::string svg = dir + "/green.svg";
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                       << R"(<rect width="8" height="8" fill="#00ff00"/></svg>)";
    const std::size_t bytes = 8 * 8 * 4;
    auto adopt = [&] {
        Picture p = TakePicture(svg, 0, 0);
        EXPECT_TRUE(p.error.empty()) << p.error;
        EXPECT_FALSE(p.cacheFile.empty());
        return dev_->AdoptCachedPicture(std::move(p.rgba), p.width, p.height, {svg, 0, 0, p.cacheFile}).id;
    };
    float q[8];
    Rect(0, 0, 64, 64, q);
    enum class Use { Drawn, Near, None };
    auto frame = [&](TextureId tex, Use use) {
        list_.Clear();
        list_.SetTargetSize(64, 64);
        if (use == Use::Drawn)
            list_.AddQuad({0, 0, 1, 0}, tex, q, uv_, {255, 255, 255, 255});
        else if (use == Use::Near)
            list_.KeepNear(tex);
        list_.Sort();
        dev_->Draw(list_);
        frame_.clear();
    };
    auto drawnGreen = [&](TextureId tex) {
        frame(tex, Use::Drawn);
        const Px c = At(30, 30);
        return c.r == 0 && c.g == 255 && c.b == 0;
    };
    auto farFor = [&](TextureId tex, std::uint64_t frames) {
        for (std::uint64_t i = 0; i < frames; ++i)
            frame(tex, Use::None);
    };

    const TextureId tex = adopt();
    ASSERT_TRUE(drawnGreen(tex));
    EXPECT_EQ(dev_->TextureBytes(), bytes);
    farFor(tex, sdl::SdlRenderDevice::kKeepFrames - 1);
    EXPECT_EQ(dev_->TextureBytes(), bytes) << "freed too soon";
    frame(tex, Use::Near); // near the view again: kept
    farFor(tex, sdl::SdlRenderDevice::kKeepFrames);
    EXPECT_EQ(dev_->TextureBytes(), 0u) << "far off for long, still held";
    EXPECT_TRUE(drawnGreen(tex)) << "read back when drawn";
    farFor(tex, sdl::SdlRenderDevice::kKeepFrames);
    EXPECT_EQ(dev_->TextureBytes(), 0u);
    frame(tex, Use::Near);
    EXPECT_EQ(dev_->TextureBytes(), bytes) << "not read back ahead when near";
    EXPECT_TRUE(drawnGreen(tex));

    farFor(tex, sdl::SdlRenderDevice::kKeepFrames);
    std::filesystem::remove_all(dir + "/cache");
    EXPECT_TRUE(drawnGreen(tex)) << "not made again without its cache file";

    const TextureId unseen = adopt();
    frame(unseen, Use::None);
    EXPECT_EQ(dev_->TextureBytes(), bytes) << "a picture never drawn is still held";
    EXPECT_TRUE(drawnGreen(unseen));

    // Handed over as a size and a cache file only: nothing is read until it is drawn.
    ASSERT_TRUE(dev_->ReadsPicturesWhenWanted());
    Picture sized = TakePicture(svg, 0, 0, PictureParts::SizeIfCached);
    ASSERT_TRUE(sized.error.empty()) << sized.error;
    EXPECT_TRUE(sized.rgba.empty());
    EXPECT_EQ(sized.width, 8);
    const TextureId unread = dev_->AdoptCachedPicture({}, sized.width, sized.height, {svg, 0, 0, sized.cacheFile}).id;
    ASSERT_NE(unread, 0u);
    farFor(tex, sdl::SdlRenderDevice::kKeepFrames);
    EXPECT_EQ(dev_->TextureBytes(), 0u);
    EXPECT_TRUE(drawnGreen(unread));
    EXPECT_EQ(dev_->TextureBytes(), bytes);
    SetPictureCacheDir("");
    std::filesystem::remove_all(dir);
}

// The first scene of a start reads a cached picture when it is first drawn, not when its sprite is made; once a frame
// has been drawn, a later scene (loaded behind a cover) takes its pictures in full, ready before they show.
TEST_P(DrawBackend, CachedPicturesAreReadWhenWantedOnlyBeforeTheFirstFrame) {
    const std::string dir = ::testing::TempDir() + "dollhouse-first-" + std::to_string(static_cast<int>(GetParam()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetPictureCacheDir(dir + "/cache");
    for (const char* name : {"a", "b"}) {
        std::ofstream(dir + "/" + name + ".svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                                                 << R"(<rect width="8" height="8" fill="#00ff00"/></svg>)";
        (void)TakePicture(dir + "/" + name + ".svg", 0, 0); // in the cache from an earlier start
    }
    SetCurrentRenderDevice(dev_);
    {
        const SpriteRef first = LoadSprite(dir + "/a.svg");
        ASSERT_FALSE(first->placeholder);
        EXPECT_EQ(first->textureWidth, 8);
        EXPECT_EQ(dev_->TextureBytes(), 0u) << "read before it was wanted";
        list_.Sort();
        dev_->Draw(list_);
        const SpriteRef later = LoadSprite(dir + "/b.svg");
        ASSERT_FALSE(later->placeholder);
        EXPECT_EQ(dev_->TextureBytes(), 8u * 8 * 4) << "not taken in full after the first frame";
    }
    SetCurrentRenderDevice(nullptr);
    SetPictureCacheDir("");
    std::filesystem::remove_all(dir);
}

// Content pictures too large to decode (a 16000-pixel PNG header, a huge SVG drawing, a file beyond the size
// limit) are refused before decoding, with the reason, and drawn as the placeholder.
TEST_P(DrawBackend, OversizedContentPicturesGiveThePlaceholderAndSaySo) {
    const std::string dir = ::testing::TempDir() + "dollhouse-pictures-" + std::to_string(static_cast<int>(GetParam()));
    std::filesystem::create_directories(dir);
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string("\0\0\x3e\x80\0\0\x3e\x80", 8) +
                      std::string(64, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"huge.png", png, "16000x16000 pixels is larger"},
        {"huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200000\" height=\"100\"></svg>", "larger"},
        {"box.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1e30 1e30\"></svg>", "larger"},
        {"big.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">" + std::string(17u << 20, ' ') + "</svg>",
         "larger than"},
    };
    SetCurrentRenderDevice(dev_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<std::string> lines;
        SetRenderLogSink([&](const std::string& line) { lines.push_back(line); });
        SpriteRef sprite = LoadSprite(path);
        SetRenderLogSink(nullptr);
        ASSERT_TRUE(sprite);
        EXPECT_TRUE(sprite->placeholder);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("placeholder"), std::string::npos) << lines[0];
    }
    SetCurrentRenderDevice(nullptr);
    std::filesystem::remove_all(dir);
}

// With unchanged frames skipped (the page's canvas), a frame like the one before is not drawn again and the frame
// keeps its picture, while every change that shows is drawn: a moved quad, a texture's new pixels, a new clear colour.
TEST_P(DrawBackend, UnchangedFramesAreSkippedAndEveryChangeIsDrawn) {
    dev_->SetSkipUnchangedFrames(true);
    const std::uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    const TextureId tex = dev_->CreateTexture(red, 1, 1).id;
    float x = 0;
    const struct {
        const char* step;
        std::function<void()> change;
        bool skipped;
        int px, py;
        Px expected;
    } steps[] = {
        {"first frame", [] {}, false, 10, 10, {255, 0, 0}},
        {"the same again", [] {}, true, 10, 10, {255, 0, 0}},
        {"the quad moved", [&] { x = 32; }, false, 10, 10, {0, 0, 255}},
        {"the same after the move", [] {}, true, 40, 10, {255, 0, 0}},
        {"new pixels in its texture", [&] { dev_->UpdateTexture(tex, 0, 0, 1, 1, green); }, false, 40, 10, {0, 255, 0}},
        {"a new clear colour",
         [&] {
             dev_->SetClearColor({0, 0, 0, 1});
         },
         false,
         10,
         10,
         {0, 0, 0}},
        {"skipping turned off", [&] { dev_->SetSkipUnchangedFrames(false); }, false, 40, 10, {0, 255, 0}},
    };
    for (const auto& s : steps) {
        s.change();
        list_.Clear();
        list_.SetTargetSize(64, 64);
        float q[8];
        Rect(x, 0, 32, 32, q);
        list_.AddQuad({0, 0, 1, 0}, tex, q, uv_, {255, 255, 255, 255});
        list_.Sort();
        dev_->Draw(list_);
        frame_.clear();
        const Px p = At(s.px, s.py);
        EXPECT_EQ(dev_->LastDrawSkipped(), s.skipped) << s.step;
        EXPECT_EQ(p.r, s.expected.r) << s.step;
        EXPECT_EQ(p.g, s.expected.g) << s.step;
        EXPECT_EQ(p.b, s.expected.b) << s.step;
    }
}

// Half-transparent masked sprites must blend like unmasked ones inside the mask.
TEST_P(DrawBackend, MaskedBlendMatchesUnmasked) {
    float q[8];
    Rect(0, 0, 64, 64, q);
    list_.AddMask(0, 0, q, uv_, 0.5f);
    Rect(0, 0, 32, 64, q);
    list_.AddQuad({0, 0, 1, 0}, 0, q, uv_, {255, 0, 0, 128}, MaskInteraction::VisibleInsideMask);
    Rect(32, 0, 32, 64, q);
    list_.AddQuad({0, 0, 1, 0}, 0, q, uv_, {255, 0, 0, 128});
    list_.Sort();
    dev_->Draw(list_);
    auto a = At(10, 10), b = At(50, 10);
    EXPECT_NEAR(a.r, b.r, 2);
    EXPECT_NEAR(a.b, b.b, 2);
}

// Many overlapping masked runs between unmasked sprites: both renderers give the same picture.
TEST(DrawBackendAgreement, OpenGLAndSoftwareMatchOnInterleavedMaskedRuns) {
    std::string err;
    auto gl = sdl::OpenOffscreen(sdl::RendererKind::OpenGL, 96, 96, err);
    auto sw = sdl::OpenOffscreen(sdl::RendererKind::Software, 96, 96, err);
    ASSERT_TRUE(gl && sw) << err;
    std::vector<std::uint8_t> frames[2];
    int f = 0;
    for (auto* ctx : {gl.get(), sw.get()}) {
        // Mask shapes drawn at their texture's own size and untextured sprites keep the comparison
        // free of filtering differences.
        std::vector<std::uint8_t> disc(48 * 48 * 4);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                std::uint8_t* p = &disc[static_cast<std::size_t>(y * 48 + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = (x - 23.5f) * (x - 23.5f) + (y - 23.5f) * (y - 23.5f) < 23 * 23 ? 255 : 0;
            }
        TextureId tex = ctx->device->CreateTexture(disc.data(), 48, 48).id;
        DrawList list;
        list.SetTargetSize(96, 96);
        list.clearColor = {0.2f, 0.2f, 0.2f, 1};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        float q[8];
        auto rect = [&](float x, float y, float w, float h) {
            const float v[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
            std::copy(v, v + 8, q);
        };
        rect(8, 8, 48, 48);
        list.AddMask(0, tex, q, uv, 0.5f);
        rect(44, 40, 48, 48);
        list.AddMask(0, tex, q, uv, 0.5f);
        std::uint32_t rng = 7;
        auto rnd = [&] {
            rng = rng * 1664525u + 1013904223u;
            return static_cast<float>(rng >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 60; ++i) {
            rect(std::floor(rnd() * 80), std::floor(rnd() * 80), std::floor(8 + rnd() * 24),
                 std::floor(8 + rnd() * 24));
            auto m = static_cast<MaskInteraction>(i % 3);
            Color32 c{static_cast<std::uint8_t>(rnd() * 255), static_cast<std::uint8_t>(rnd() * 255),
                      static_cast<std::uint8_t>(rnd() * 255), static_cast<std::uint8_t>(i % 2 ? 255 : 160)};
            list.AddQuad({0, 0, i, 0}, 0, q, uv, c, m);
        }
        list.Sort();
        ctx->device->Draw(list);
        ctx->device->ReadFrame(frames[f++]);
        if (const char* d = TestSetting("DOLLHOUSE_SHOTS"))
            ctx->device->SavePng(std::string(d) + "/agree" + std::to_string(f) + ".png");
    }
    int bad = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        if (std::abs(frames[0][i] - frames[1][i]) > 8)
            ++bad;
    EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawBackend,
                         ::testing::Values(sdl::RendererKind::OpenGL, sdl::RendererKind::Software),
                         [](const auto& info) {
                             return info.param == sdl::RendererKind::OpenGL ? "OpenGL" : "Software";
                         });

} // namespace
