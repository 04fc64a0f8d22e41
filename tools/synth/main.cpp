// synth [output-dir]: writes the game's sounds (default: content/sounds under the current directory).
#include "tools/synth/synth.h"

#include <cstdio>

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "content/sounds";
    std::string error;
    if (!synth::WriteAll(dir, error)) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
