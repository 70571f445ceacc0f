#include "gen.h"

namespace gen {

void genModels(AssetOut&) {}

}  // namespace gen
