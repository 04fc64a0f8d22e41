// Pictures for the cross-promotion tests: PNG bytes made with SDL_image, and an offscreen drawing device
// (current while the returned handle lives) so that downloaded bytes decode into textures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace testing_support {

// A w x h PNG in `rgba`; with `lower`, its lower half is in that colour.
std::string MakePng(int w, int h, std::array<std::uint8_t, 4> rgba, std::array<std::uint8_t, 4> lower = {0, 0, 0, 0});
// Null when no offscreen renderer can be opened.
std::shared_ptr<void> OpenPictureDevice(int w = 64, int h = 64);

} // namespace testing_support
