/*
 * Builds the two type faces as outlines, has the TrueType writer turn each into bytes, and stores
 * them under fonts/.
 */
#include "fonts_faces.h"
#include "gen.h"

namespace gen {

void genFonts(AssetOut& out) {
    out.write("fonts/Dotmatrx.ttf", ttf::writeTtf(makeDotMatrixFace()));
    out.write("fonts/vantrifont.ttf", ttf::writeTtf(makeDisplayFace()));
}

}  // namespace gen
