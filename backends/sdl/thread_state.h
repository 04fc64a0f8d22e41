// SDL keeps state per thread (its error text) for every thread that calls it, and frees it only for the threads it
// started itself. A thread of ours that calls SDL (sound and picture decoding) calls FreeSdlStateWhenThreadEnds()
// once, so that state goes with the thread instead of leaking.
#pragma once

namespace engine::sdl {

void FreeSdlStateWhenThreadEnds();

} // namespace engine::sdl
