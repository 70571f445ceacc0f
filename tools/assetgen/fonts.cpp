#include "gen.h"

namespace gen {

void genFonts(AssetOut&) {}

}  // namespace gen
