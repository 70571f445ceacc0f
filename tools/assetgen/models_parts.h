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

// The leafy tree (the base and green circuits'): a trunk under a crown of
// four faceted balls, 4 units tall from its foot at the origin, y up. The
// same shape stands in the race and, small and coarser, on the green
// circuit's model in the carousel (`detailed` false: fewer facets, no
// branch stubs).
struct LeafyLook {
    vec2 bark, leafLight, leafMid, leafDark;
};
inline const Rgba kLeafLight = rgb(120, 210, 70), kLeafMid = rgb(80, 175, 55), kLeafDark = rgb(50, 135, 45),
                  kTreeBark = rgb(125, 80, 45);
void leafyTree(MeshBuilder& mb, const LeafyLook& look, float trunkFoot, bool detailed);

// The desert's rocks, from their feet at the origin, y up: a broad boulder
// sunk into the sand (rock 1) and a banded mesa with a small boulder beside it
// (rock 2). The same two stand in the race and on the desert circuit's model
// in the carousel (`detailed` false: fewer facets).
struct RockLook {
    vec2 light, mid, dark, band;
};
inline const Rgba kRockLight = rgb(225, 150, 95), kRockMid = rgb(195, 115, 70), kRockDark = rgb(150, 85, 55),
                  kRockBand = rgb(240, 190, 130);
void boulder(MeshBuilder& mb, const RockLook& look, bool detailed);
void mesa(MeshBuilder& mb, const RockLook& look, bool detailed);

// Writes a mesh as a ".c3b" file.
void writeModel(AssetOut& out, const std::string& name, MeshBuilder& mb);

}  // namespace gen
