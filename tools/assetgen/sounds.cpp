#include "gen.h"

namespace gen {

void genSounds(AssetOut&) {}

}  // namespace gen
