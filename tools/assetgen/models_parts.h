// The model half of the generator, split by kind of model. Each function
// writes its models and the textures that belong to them.
#pragma once

#include "gen.h"
#include "mesh_build.h"

namespace gen {

void genCars(AssetOut& out);       // the seven cars and "res/cartexture.jpg"
void genCircuits(AssetOut& out);   // the circuit models, their textures, the ground, the island shadow
void genScenery(AssetOut& out);    // trees, rocks, coin, finish line, garage stage

// The snow circuit's pine: three tiers of needles capped with snow over a
// trunk, 3.9 units tall from its foot at the origin, y up. The same shape
// stands in the race and, small, on the circuit's model in the carousel.
struct PineLook {
    vec2 bark, snowLight, snowShade, pineDark, pineMid;  // swatches in the texture it is drawn with
};
inline const Rgba kPineBark = rgb(110, 75, 50), kPineSnowLight = rgb(250, 252, 255), kPineSnowShade = rgb(205, 222, 245),
                  kPineDark = rgb(30, 100, 70), kPineMid = rgb(45, 130, 85);
// `trunkFoot`: how far below the foot the trunk reaches (into the ground);
// `drift`: a mound of snow round the foot.
void snowyPine(MeshBuilder& mb, const PineLook& look, float trunkFoot, bool drift);

// Writes a mesh as a ".c3b" file.
void writeModel(AssetOut& out, const std::string& name, MeshBuilder& mb);

}  // namespace gen
