// The model half of the generator, split by kind of model. Each function
// writes its models and the textures that belong to them.
#pragma once

#include "gen.h"
#include "mesh_build.h"

namespace gen {

void genCars(AssetOut& out);       // the seven cars and "res/cartexture.jpg"
void genCircuits(AssetOut& out);   // the circuit models, their textures, the ground, the island shadow
void genScenery(AssetOut& out);    // trees, rocks, coin, finish line, garage stage

// Writes a mesh as a ".c3b" file.
void writeModel(AssetOut& out, const std::string& name, MeshBuilder& mb);

}  // namespace gen
