#include "gen.h"

namespace gen {

void genImages(AssetOut&) {}

}  // namespace gen
