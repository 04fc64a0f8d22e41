// Every sprite in content/sprites rasterises through SDL_image at its intrinsic size, avoids the SVG features the
// bundled rasteriser drops or misreads, and has a row (size, pivot) in the sprites README.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

const fs::path kSprites = fs::path(DOLLHOUSE_SOURCE_DIR) / "content" / "sprites";

} // namespace

TEST(Sprites, EverySvgLoadsAtItsViewBoxSizeAndIsListed) {
    const std::string readme = ReadFile(kSprites / "README.md");
    const std::regex viewBox(R"re(viewBox="0 0 ([0-9.]+) ([0-9.]+)")re");
    int count = 0;
    for (const auto& e : fs::directory_iterator(kSprites)) {
        if (e.path().extension() != ".svg") {
            continue;
        }
        ++count;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const std::string text = ReadFile(e.path());
        for (const char* banned : {"rgba(", "<text", "<filter", "<pattern", "<image", "<use"}) {
            EXPECT_EQ(text.find(banned), std::string::npos) << banned;
        }
        // Bare numbers in bounding-box gradients are read as user units: the gradient collapses to one colour.
        const std::regex gradientEnd(R"re(<linearGradient[^>]*\b(x1|y1|x2|y2)="[-0-9.]+")re");
        if (text.find("userSpaceOnUse") == std::string::npos) {
            EXPECT_FALSE(std::regex_search(text, gradientEnd)) << "gradient coordinates need percentages";
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, viewBox));
        EXPECT_NE(readme.find("| " + name + " | "), std::string::npos) << "missing from README.md";

        SDL_Surface* s = IMG_Load(e.path().string().c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_NEAR(s->w, std::stod(m[1].str()), 1.0);
        EXPECT_NEAR(s->h, std::stod(m[2].str()), 1.0);
        SDL_FreeSurface(s);
    }
    EXPECT_GE(count, 150);
}
