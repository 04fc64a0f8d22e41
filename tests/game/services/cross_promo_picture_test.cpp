/*
 * Exercises the path a downloaded promotion picture takes: the size and format are read from the
 * header bytes, then the picture is refused or decoded, scaled down and turned into a sprite. The
 * first half works on byte strings built by hand and needs no drawing device. The second half
 * covers GIFs, which are measured by their frames and then refused, and measures peak memory in
 * forked children. The tests that decode pixels open a picture device first and skip when there is
 * none.
 */
#include "game/services/cross_promo_picture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <span>

#include "tests/game/services/picture_support.h"

namespace {

// Takes ints so that values above 127 can be listed without narrowing errors, and appends one char
// at a time so that zero bytes stay in the string.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) {
        s += static_cast<char>(c);
    }
    return s;
}

TEST(CrossPromoPicture, HeadersGiveFormatAndSize) {
    const std::string png = testing_support::MakePng(8, 4, {1, 2, 3, 255});
    // GIF stores its sizes low byte first: 0x40, 0x01 is 0x0140 = 320 wide, and 0xF0, 0x00 is 240
    // high.
    const std::string gif = "GIF89a" + Bytes({0x40, 0x01, 0xF0, 0x00}) + std::string(10, '\0');
    // The extended WebP header keeps each canvas side as three bytes, low byte first, minus one:
    // 0x00013F is 319, so 320 wide, and 0x0000C7 is 199, so 200 high.
    const std::string webpX = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') +
                              Bytes({0x3F, 0x01, 0x00, 0xC7, 0x00, 0x00}) + std::string(4, '\0');
    // SOI, an APP0 segment of 16 bytes, then a baseline frame header 200 high, 300 wide.
    const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'j') +
                             Bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0xC8, 0x01, 0x2C, 0x03}) + std::string(8, '\0');
    struct Case {
        std::string bytes;
        const char* format;
        int w, h;
    };
    const Case cases[] = {
        {png, "PNG", 8, 4}, {gif, "GIF", 320, 240}, {webpX, "WebP", 320, 200}, {jpeg, "JPEG", 300, 200}};
    for (const auto& c : cases) {
        const auto h = ReadPictureHeader(c.bytes);
        ASSERT_TRUE(h.has_value()) << c.format;
        EXPECT_STREQ(h->format, c.format);
        EXPECT_EQ(h->width, c.w) << c.format;
        EXPECT_EQ(h->height, c.h) << c.format;
    }
    // Each input breaks off or goes wrong at a different point. The PNG cut to 20 bytes still
    // holds its whole width (bytes 16 to 19) but no height, and the last two have a valid start
    // with no size after it.
    for (const std::string& bad : {std::string(), std::string("<html>hi</html>"), png.substr(0, 20),
                                   std::string("\xFF\xD8\xFF"), std::string("RIFF0000WEBPVP8X")}) {
        EXPECT_FALSE(ReadPictureHeader(bad).has_value()) << bad.size();
    }
}

TEST(CrossPromoPicture, OversizedOrUnknownPicturesAreRejectedBeforeDecoding) {
    std::string huge = testing_support::MakePng(8, 4, {1, 2, 3, 255});
    // A PNG keeps its width in bytes 16 to 19, high byte first, so these two writes turn 00 00 00
    // 08 into 00 01 00 08. The pixel data still belongs to an 8x4 picture, so the expected code
    // has to come from the size check.
    huge[16] = 0;
    huge[17] = 1; // 65536 + 8 pixels wide
    const auto tooLarge = DecodeCrossPromoPicture("huge", huge);
    EXPECT_EQ(tooLarge.code(), engine::ErrorCode::PictureTooLarge) << tooLarge.error();
    const auto html = DecodeCrossPromoPicture("html", "<html></html>");
    EXPECT_EQ(html.code(), engine::ErrorCode::PictureUnknownFormat) << html.error();
}

} // namespace

namespace {

// A file that can't be opened gives an empty string, not an error, so callers have to check for
// the content they expect.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 1x1 GIF screen with a two-colour table, then one image descriptor at (left, top) of w x h.
std::string Gif(int left, int top, int w, int h, const std::string& between = {}) {
    // Low byte first, as GIF wants it: 6000 is 0x1770 and becomes 0x70, 0x17. Values must fit 16
    // bits, which makes 65535 the largest usable one.
    const auto le16 = [](int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); };
    return "GIF89a" + le16(1) + le16(1) + Bytes({0x80, 0, 0, 0, 0, 0, 255, 255, 255}) + between + "\x2c" + le16(left) +
           le16(top) + le16(w) + le16(h) + Bytes({0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
}

// The source directory macro is a string literal, so the two parts join at compile time.
const std::string kSeed = DOLLHOUSE_SOURCE_DIR "/fuzz/corpus/network_image/frame_6000x6000.gif";

TEST(CrossPromoPicture, AGifIsSizedByEveryFrameAndRefused) {
    // Ties the corpus file to the builder: if the file is missing or differs by a byte, this fails
    // instead of later tests running on other data.
    EXPECT_EQ(ReadFile(kSeed), Gif(0, 0, 6000, 6000));
    struct Case {
        const char* name;
        std::string bytes;
        int w, h;
    };
    // The screen is 1x1 in each of these, so a larger expected size can only come from the frame.
    // A frame counts up to its far edge: left 4000 plus width 200 gives 4200, top 10 plus height
    // 20 gives 30.
    const Case cases[] = {
        {"one small frame", Gif(0, 0, 1, 1), 1, 1},
        {"a frame of 6000x6000", Gif(0, 0, 6000, 6000), 6000, 6000},
        {"a frame of 65535x65535", Gif(0, 0, 65535, 65535), 65535, 65535},
        {"an offset frame", Gif(4000, 10, 200, 20), 4200, 30},
        {"after an extension", Gif(0, 0, 5000, 2, Bytes({0x21, 0xF9, 0x04, 0, 0, 0, 0, 0})), 5000, 2},
        {"after bytes the decoder steps over", Gif(0, 0, 3, 5000, "junk"), 3, 5000},
    };
    for (const Case& c : cases) {
        const auto h = ReadPictureHeader(c.bytes);
        ASSERT_TRUE(h.has_value()) << c.name;
        EXPECT_EQ(h->width, c.w) << c.name;
        EXPECT_EQ(h->height, c.h) << c.name;
        const auto decoded = DecodeCrossPromoPicture(c.name, c.bytes);
        // The size check comes before the format refusal, so an oversized GIF reports
        // PictureTooLarge, while one within the limit is still turned down as
        // PictureRefusedFormat. One side over the limit is enough.
        const bool large = c.w > kMaxPictureSide || c.h > kMaxPictureSide;
        EXPECT_EQ(decoded.code(), large ? engine::ErrorCode::PictureTooLarge : engine::ErrorCode::PictureRefusedFormat)
            << c.name << ": " << decoded.error();
    }
}

// Peak memory growth of decoding `bytes` in a child process, in bytes.
long DecodePeakGrowth(const std::string& bytes) {
    // The peak reported by getrusage only ever rises within a process. A child for each
    // measurement keeps an earlier, bigger decode from hiding the growth of a later one. The
    // result comes back through the pipe, and -1 means that no measurement was made.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        (void)PrepareCrossPromoPicture(bytes);
        getrusage(RUSAGE_SELF, &after);
        // Linux reports ru_maxrss in kilobytes, hence the factor 1024.
        const long grown = (after.ru_maxrss - before.ru_maxrss) * 1024;
        (void)!write(fds[1], &grown, sizeof grown);
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // so the child neither repeats test output nor goes on into the remaining tests.
        _exit(0);
    }
    // The parent must drop its own write end before reading. Otherwise a child that died without
    // writing would leave read waiting forever instead of returning 0, which becomes -1 below.
    close(fds[1]);
    long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(fds[0]);
    int status = 0;
    // Reaps the child so that it doesn't linger as a zombie; the exit status itself is not used.
    waitpid(pid, &status, 0);
    return grown;
}

TEST(CrossPromoPicture, TheHostileGifCostsNoMoreMemoryThanANormalPicture) {
    auto device = testing_support::OpenPictureDevice();
    if (!device)
        GTEST_SKIP() << "no drawing device for decoding";
    const std::string gif = ReadFile(kSeed);
    // The decoder alone would unpack these 35 bytes into 6000x6000 pixels.
    engine::Picture raw;
    EXPECT_FALSE(
        engine::DecodePictureBytes(std::span(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size()), raw));
    EXPECT_NE(raw.error.find("6000x6000"), std::string::npos) << raw.error;
    // The yardstick is an ordinary picture of 512x512, which takes 1 MiB as RGBA pixels.
    const long normal = DecodePeakGrowth(testing_support::MakePng(512, 512, {10, 20, 30, 255}));
    const long hostile = DecodePeakGrowth(gif);
    ASSERT_GE(normal, 0);
    ASSERT_GE(hostile, 0);
    // The slack is 20 MiB. Unpacking 6000x6000 pixels at 4 bytes each would take 144,000,000
    // bytes, far beyond it, so the limit tolerates noise but not a full decode.
    EXPECT_LE(hostile, normal + (20l << 20)) << "normal " << normal << " bytes, hostile " << hostile;
    // Found by the fuzzer: a frame of 0 rows fails, and the decoder, stepping on through its data, meets a frame of
    // 65535x65535 that no block walk reaches. GIFs are not decoded at all.
    const std::string resync =
        ReadFile(DOLLHOUSE_SOURCE_DIR "/fuzz/corpus/network_image/oom_gif_frame_after_a_failed_one.gif");
    // Without this, a missing corpus file would be tested as an empty string.
    ASSERT_FALSE(resync.empty());
    const auto resynced = DecodeCrossPromoPicture("resync", resync);
    EXPECT_EQ(resynced.code(), engine::ErrorCode::PictureRefusedFormat) << resynced.error();
    const long resyncGrowth = DecodePeakGrowth(resync);
    EXPECT_LE(resyncGrowth, normal + (20l << 20)) << "normal " << normal << " bytes, resynced " << resyncGrowth;
    RecordProperty("normal_bytes", static_cast<int>(normal));
    RecordProperty("hostile_bytes", static_cast<int>(hostile));
}

TEST(CrossPromoPicture, ALargePictureIsScaledDownToWhatTheButtonShows) {
    auto device = testing_support::OpenPictureDevice();
    if (!device)
        GTEST_SKIP() << "no drawing device for decoding";
    struct Case {
        int w, h, shownW, shownH;
    };
    // The longer side is brought down to 1024 and the other follows in proportion: 1000x3000
    // becomes 1000 * 1024 / 3000 = 341 wide. A picture already within 1024 keeps its size.
    for (const Case& c : {Case{2048, 1024, 1024, 512}, Case{1000, 3000, 341, 1024}, Case{300, 200, 300, 200}}) {
        auto prepared =
            PrepareCrossPromoPicture(testing_support::MakePng(c.w, c.h, {200, 40, 10, 255}, {0, 0, 250, 100}));
        ASSERT_TRUE(prepared) << prepared.error();
        engine::Picture& picture = *prepared;
        EXPECT_EQ(picture.width, c.shownW) << c.w << "x" << c.h;
        EXPECT_EQ(picture.height, c.shownH) << c.w << "x" << c.h;
        // Upper half opaque orange, lower half see-through blue: the average keeps both.
        const std::uint8_t* top = &picture.rgba[0];
        // First pixel of the last row: skip height - 1 rows of width pixels, 4 bytes each. For
        // 1024x512 that is byte 511 * 1024 * 4 = 2093056.
        const std::uint8_t* bottom = &picture.rgba[(static_cast<size_t>(picture.height) - 1) * picture.width * 4];
        EXPECT_EQ(top[3], 255);
        EXPECT_EQ(top[0], 200);
        // Blue stays at its full 250 beside an alpha of 100. Colour multiplied by alpha would read
        // about 98 here.
        EXPECT_EQ(bottom[2], 250);
        EXPECT_EQ(bottom[3], 100);
        // The picture is moved into the sprite, so the pixel checks through top and bottom have to
        // come before this line.
        const auto sprite = MakeCrossPromoSprite("big", std::move(picture));
        const auto info = DescribeCrossPromoPicture(sprite);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->width, c.shownW);
        EXPECT_EQ(info->pivotX, 0);
    }
}

} // namespace
