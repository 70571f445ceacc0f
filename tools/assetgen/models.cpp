// Every 3D model of the game and the models' textures.
#include "models_parts.h"

namespace gen {

void writeModel(AssetOut& out, const std::string& name, MeshBuilder& mb) {
    out.write(name, eng::encodeC3b(mb.take()));
}

void genModels(AssetOut& out) {
    genCars(out);
    genCircuits(out);
    genScenery(out);
}

}  // namespace gen
