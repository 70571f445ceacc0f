// assetgen OUTDIR: writes every asset of the game under OUTDIR.
// Fonts come first: the image part draws its texts with them.
#include "gen.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    try {
        gen::AssetOut out(argv[1]);
        gen::genFonts(out);
        gen::genModels(out);
        gen::genImages(out);
        gen::genSounds(out);
        std::printf("assetgen: %zu files in %s\n", out.written().size(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
