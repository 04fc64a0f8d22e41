#include "game/services/cross_promo_picture.h"

#include <gtest/gtest.h>

#include "tests/game/services/picture_support.h"

namespace {

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) {
        s += static_cast<char>(c);
    }
    return s;
}

TEST(CrossPromoPicture, HeadersGiveFormatAndSize) {
    const std::string png = testing_support::MakePng(8, 4, {1, 2, 3, 255});
    const std::string gif = "GIF89a" + Bytes({0x40, 0x01, 0xF0, 0x00}) + std::string(10, '\0');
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
    for (const std::string& bad : {std::string(), std::string("<html>hi</html>"), png.substr(0, 20),
                                   std::string("\xFF\xD8\xFF"), std::string("RIFF0000WEBPVP8X")}) {
        EXPECT_FALSE(ReadPictureHeader(bad).has_value()) << bad.size();
    }
}

TEST(CrossPromoPicture, OversizedOrUnknownPicturesAreRejectedBeforeDecoding) {
    std::string huge = testing_support::MakePng(8, 4, {1, 2, 3, 255});
    huge[16] = 0;
    huge[17] = 1; // 65536 + 8 pixels wide
    std::string why;
    EXPECT_EQ(DecodeCrossPromoPicture("huge", huge, &why), nullptr);
    EXPECT_NE(why.find("larger than allowed"), std::string::npos) << why;
    EXPECT_EQ(DecodeCrossPromoPicture("html", "<html></html>", &why), nullptr);
    EXPECT_NE(why.find("not a PNG"), std::string::npos) << why;
}

} // namespace
