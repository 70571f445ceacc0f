// Scenery models: trees, rocks, the coin, the finish line and the garage's
// turntable stage, each with its small palette texture.
#include "models_parts.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <map>

namespace gen {

namespace {

// A faceted ball: an icosahedron split once (80 faces), or not (20), each
// vertex moved by `shape` so that shared corners stay shared and the surface
// stays closed.
void facetedBall(MeshBuilder& mb, const std::function<vec3(vec3)>& shape,
                 const std::function<vec2(int, vec3)>& faceUv, bool split = true) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (vec3& p : v) p = glm::normalize(p);
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    std::map<std::pair<int, int>, int> mids;
    auto mid = [&](int a, int b) {
        auto key = std::minmax(a, b);
        auto it = mids.find(key);
        if (it != mids.end()) return it->second;
        v.push_back(glm::normalize(v[a] + v[b]));
        return mids[key] = int(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> g = f;
    if (split) {
        g.clear();
        for (auto& tr : f) {
            int a = mid(tr[0], tr[1]), b = mid(tr[1], tr[2]), c = mid(tr[2], tr[0]);
            g.push_back({tr[0], a, c});
            g.push_back({tr[1], b, a});
            g.push_back({tr[2], c, b});
            g.push_back({a, b, c});
        }
    }
    std::vector<vec3> p;
    for (vec3 q : v) p.push_back(shape(q));
    for (size_t i = 0; i < g.size(); ++i) {
        vec3 centre = (v[g[i][0]] + v[g[i][1]] + v[g[i][2]]) / 3.0f;
        mb.tri(p[g[i][0]], p[g[i][1]], p[g[i][2]], faceUv(int(i), centre));
    }
}

// A small hash for picking face colours without a random sequence.
float hash01(int i, int salt) {
    uint32_t h = uint32_t(i) * 2654435761u ^ uint32_t(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xFFFF) / 65535.0f;
}

// Trees and rocks stand at height 0 while the ground is up to 32.5 layout
// units below (the base circuit); the smallest tree has scale 12, so trunks
// reach down to y = -3.2.
constexpr float kTrunkFoot = -3.2f;

enum TreeCell { LeafLight = 0, LeafMid, LeafDark, Bark, SnowLight, SnowShade, PineDark, PineMid };

void newTree(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(LeafLight, kLeafLight);
    pal.fill(LeafMid, kLeafMid);
    pal.fill(LeafDark, kLeafDark);
    pal.fill(Bark, kTreeBark);
    out.write("res/tree.png", encodePng(pal.image()));
    MeshBuilder mb;
    leafyTree(mb, {pal.uv(Bark), pal.uv(LeafLight), pal.uv(LeafMid), pal.uv(LeafDark)}, kTrunkFoot, true);
    writeModel(out, "res/newtree.c3b", mb);
}

void snowyTree(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(Bark, kPineBark);
    pal.fill(SnowLight, kPineSnowLight);
    pal.fill(SnowShade, kPineSnowShade);
    pal.fill(PineDark, kPineDark);
    pal.fill(PineMid, kPineMid);
    out.write("res/snowytree.png", encodePng(pal.image()));
    MeshBuilder mb;
    snowyPine(mb, {pal.uv(Bark), pal.uv(SnowLight), pal.uv(SnowShade), pal.uv(PineDark), pal.uv(PineMid)}, kTrunkFoot, true);
    writeModel(out, "res/snowytree.c3b", mb);
}

}  // namespace

void snowyPine(MeshBuilder& mb, const PineLook& look, float trunkFoot, bool drift) {
    mb.cylinder({0, trunkFoot, 0}, {0, 1.2f, 0}, 0.18f, 6, look.bark, look.bark);
    // Three tiers of needles, each with a cap of snow on its upper part.
    struct { float y0, y1, r; } tiers[] = {{0.7f, 2.3f, 1.05f}, {1.6f, 3.1f, 0.82f}, {2.5f, 3.9f, 0.58f}};
    for (auto& t : tiers) {
        float phase = t.y0;
        mb.cone({0, t.y0, 0}, {0, t.y1, 0}, t.r, 0, 7, look.pineMid, look.pineDark, phase);
        float ys = t.y0 + (t.y1 - t.y0) * 0.45f;
        float rs = t.r * (1 - 0.45f) + 0.03f;
        mb.cone({0, ys + 0.01f, 0}, {0, t.y1 + 0.03f, 0}, rs, 0, 7, look.snowLight, look.snowShade, phase);
    }
    if (drift) mb.cone({0, -0.05f, 0}, {0, 0.12f, 0}, 0.75f, 0.45f, 8, look.snowShade, look.snowLight);
}

// The carousel's copies are coarser and a tenth smaller about each part's own
// middle, so that each lies inside the race's own where both stand.
constexpr float kCopyInset = 0.9f;

void leafyTree(MeshBuilder& mb, const LeafyLook& look, float trunkFoot, bool detailed) {
    const float k = detailed ? 1.0f : kCopyInset;
    mb.cylinder({0, trunkFoot, 0}, {0, 2.0f, 0}, 0.2f * k, 6, look.bark, look.bark);
    if (detailed) {
        // Branch stubs so the trunk reads under the crown.
        mb.cone({0, 1.3f, 0}, {0.55f, 1.95f, 0.1f}, 0.1f, 0.05f, 5, look.bark, look.bark);
        mb.cone({0, 1.4f, 0}, {-0.45f, 2.0f, -0.2f}, 0.1f, 0.05f, 5, look.bark, look.bark);
    }
    // The crown: faceted balls, the canopy high enough for a car to pass
    // under a tree that stands by the road.
    struct { vec3 c; float r; int salt; } balls[] = {
        {{0, 2.9f, 0}, 1.35f, 1}, {{0.85f, 2.45f, 0.3f}, 0.95f, 2}, {{-0.8f, 2.5f, -0.35f}, 0.95f, 3},
        {{0.15f, 2.55f, -0.85f}, 0.85f, 4}};
    for (auto& b : balls) {
        facetedBall(
            mb,
            [&](vec3 q) {
                float j = 1.0f + 0.12f * (hash01(int(std::lround(q.x * 97 + q.y * 31 + q.z * 13)), b.salt) - 0.5f);
                return b.c + q * b.r * k * j * vec3(1, 0.85f, 1);
            },
            [&](int i, vec3 n) {
                float lightness = n.y * 0.5f + 0.5f + 0.35f * (hash01(i, b.salt) - 0.5f);
                return lightness > 0.62f ? look.leafLight : lightness > 0.35f ? look.leafMid : look.leafDark;
            },
            detailed);
    }
}

namespace {
std::function<vec2(int, vec3)> rockFaces(const RockLook& look, int salt) {
    return [look, salt](int i, vec3 n) {
        float l = n.y * 0.45f + 0.5f + 0.4f * (hash01(i, salt) - 0.5f);
        return l > 0.62f ? look.light : l > 0.32f ? look.mid : look.dark;
    };
}
}  // namespace

void boulder(MeshBuilder& mb, const RockLook& look, bool detailed) {
    const float k = detailed ? 1.0f : kCopyInset;
    facetedBall(
        mb,
        [k](vec3 q) {
            float j = 1.0f + 0.28f * (hash01(int(std::lround(q.x * 53 + q.y * 71 + q.z * 19)), 7) - 0.5f);
            vec3 p = q * j * vec3(1.2f, 0.75f, 1.0f);
            // Sunk into the sand: the copy's foot reaches as deep as the race's.
            return vec3(p.x * k, std::max(p.y * k, -0.45f) + 0.25f, p.z * k);
        },
        rockFaces(look, 7), detailed);
}

void mesa(MeshBuilder& mb, const RockLook& look, bool detailed) {
    const float k = detailed ? 1.0f : kCopyInset;
    const int n = 7;
    float radii[] = {1.0f * k, 0.92f * k, 0.8f * k, 0.74f * k};
    float heights[] = {-0.4f, 0.5f, 1.2f, 1.7f * k};
    vec2 cells[] = {look.mid, look.band, look.light};
    for (int layer = 0; layer < 3; ++layer) {
        for (int i = 0; i < n; ++i) {
            float a0 = 2 * float(M_PI) * float(i) / n, a1 = 2 * float(M_PI) * float(i + 1) / n;
            auto at = [&](float a, int l) {
                float r = radii[l] * (1.0f + 0.12f * std::sin(a * 3.0f + float(l)));
                return vec3(r * std::cos(a), heights[l], -r * std::sin(a));
            };
            mb.quad(at(a0, layer), at(a1, layer), at(a1, layer + 1), at(a0, layer + 1), cells[layer]);
        }
    }
    std::vector<vec3> top;
    for (int i = 0; i < n; ++i) {
        float a = 2 * float(M_PI) * float(i) / n;
        float r = radii[3] * (1.0f + 0.12f * std::sin(a * 3.0f + 3.0f));
        top.push_back({r * std::cos(a), heights[3], -r * std::sin(a)});
    }
    mb.polygon(top, look.light);
    const glm::mat4 around = mb.transform();
    mb.setTransform(around * glm::translate(glm::mat4(1), vec3(1.1f, -0.05f, 0.5f)) * glm::scale(glm::mat4(1), vec3(0.42f * k)));
    facetedBall(mb, [](vec3 q) { return vec3(q.x, std::max(q.y, -0.5f), q.z); }, rockFaces(look, 9), detailed);
    mb.setTransform(around);
}

namespace {

enum RockCell { RockLight = 0, RockMid, RockDark, RockBand, RockSand };

void rocks(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(RockLight, kRockLight);
    pal.fill(RockMid, kRockMid);
    pal.fill(RockDark, kRockDark);
    pal.fill(RockBand, kRockBand);
    pal.fill(RockSand, rgb(235, 200, 140));
    out.write("res/rocktexture.jpg", encodeJpeg(pal.image(), 92));
    const RockLook look{pal.uv(RockLight), pal.uv(RockMid), pal.uv(RockDark), pal.uv(RockBand)};
    MeshBuilder one;
    boulder(one, look, true);
    writeModel(out, "res/rock1.c3b", one);
    MeshBuilder two;
    mesa(two, look, true);
    writeModel(out, "res/rock2.c3b", two);
}

enum CoinCell { Gold = 0, GoldDark, GoldLight, GoldEdge };

// The coin: a disc facing along x (its spin axis), 0.1 in radius so that at
// scale 200 it is 40 layout units across, with a raised rim and a star on
// both faces.
void coin(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(Gold, rgb(255, 200, 30));
    pal.fill(GoldDark, rgb(215, 145, 10));
    pal.fill(GoldLight, rgb(255, 236, 120));
    pal.fill(GoldEdge, rgb(190, 120, 10));
    out.write("res/cointexture.png", encodePng(pal.image()));

    MeshBuilder mb;
    const float r = 0.1f, half = 0.011f;
    const int n = 20;
    mb.cylinder({-half, 0, 0}, {half, 0, 0}, r, n, pal.uv(GoldEdge), pal.uv(Gold));
    for (float s : {-1.0f, 1.0f}) {
        float x0 = s * half, x1 = s * (half + 0.005f);
        auto P = [&](float x, float rr, float a) { return vec3(x, rr * std::cos(a), rr * std::sin(a)); };
        vec3 face(s, 0, 0);
        // Rim: a raised ring with its top, inner wall and outer wall.
        for (int i = 0; i < n; ++i) {
            float a0 = 2 * float(M_PI) * float(i) / n, a1 = 2 * float(M_PI) * float(i + 1) / n;
            vec3 radial = P(0, 1, (a0 + a1) / 2);
            mb.quadToward(P(x1, r * 0.82f, a0), P(x1, r, a0), P(x1, r, a1), P(x1, r * 0.82f, a1), face, pal.uv(GoldLight));
            mb.quadToward(P(x0, r * 0.82f, a0), P(x1, r * 0.82f, a0), P(x1, r * 0.82f, a1), P(x0, r * 0.82f, a1), -radial,
                          pal.uv(GoldDark));
            mb.quadToward(P(x0, r, a0), P(x1, r, a0), P(x1, r, a1), P(x0, r, a1), radial, pal.uv(GoldEdge));
        }
        // The star: five raised points around the middle.
        float xs = s * (half + 0.004f);
        vec3 c(xs, 0, 0);
        for (int k = 0; k < 5; ++k) {
            float a = float(M_PI) / 2 + 2 * float(M_PI) * float(k) / 5;
            float da = float(M_PI) / 5;
            vec3 tip = P(xs, r * 0.62f, a), l = P(xs, r * 0.26f, a - da), rr = P(xs, r * 0.26f, a + da);
            mb.triToward(c, l, tip, face, pal.uv(GoldLight));
            mb.triToward(c, tip, rr, face, pal.uv(Gold));
            // Side walls of the point, so it stands out of the face.
            vec3 base(s * half - xs, 0, 0);
            for (auto [p, q] : {std::pair{l, tip}, std::pair{tip, rr}}) {
                vec3 mid = (p + q) * 0.5f - c;
                mb.quadToward(p + base, q + base, q, p, mid, pal.uv(GoldDark));
            }
        }
    }
    writeModel(out, "res/coin.c3b", mb);
}

enum FinishCell { Chk0 = 0, Chk1, PostRed, PostWhite, PostDark };

// The finish line, placed at scale 8 with rotation (90, 0, 90): model x runs
// across the road (world -y), z along it, y up. Its node stands at height 0
// and a few units off the road's middle, differently on every circuit, so the
// chequered band spans x -7.9..7.6 (every circuit's road band plus a little)
// at y = -0.11 (world -0.85, just over the road at -1), with a post at each
// end reaching down into the ground.
void finishLine(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(Chk0, rgb(250, 250, 250));
    pal.fill(Chk1, rgb(25, 25, 30));
    pal.fill(PostRed, rgb(235, 40, 40));
    pal.fill(PostWhite, rgb(245, 245, 245));
    pal.fill(PostDark, rgb(60, 60, 66));
    out.write("res/finish.jpg", encodeJpeg(pal.image(), 92));

    MeshBuilder mb;
    const float x0 = -7.9f, x1 = 7.6f, y = -0.106f, sq = 0.62f;
    int cols = int(std::ceil((x1 - x0) / sq));
    float step = (x1 - x0) / float(cols);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < cols; ++i) {
            float ax = x0 + step * float(i), bx = ax + step;
            float az = -sq + sq * float(row), bz = az + sq;
            int cell = (i + row) % 2 ? Chk1 : Chk0;
            mb.quad({ax, y, az}, {ax, y, bz}, {bx, y, bz}, {bx, y, az}, pal.uv(cell));
        }
    // Thin dark edges so the band has a little body seen from the slant.
    mb.box({x0, y - 0.06f, -sq - 0.06f}, {x1, y - 0.001f, sq + 0.06f}, pal.uv(PostDark));
    for (float px : {x0 - 0.35f, x1 + 0.35f}) {
        mb.box({px - 0.18f, -4.2f, -0.18f}, {px + 0.18f, 0.8f, 0.18f}, pal.uv(PostWhite));
        for (int k = 0; k < 3; ++k) {
            float yb = -0.9f + 0.6f * float(k);
            mb.box({px - 0.2f, yb, -0.2f}, {px + 0.2f, yb + 0.3f, 0.2f}, pal.uv(PostRed));
        }
        // A chequered flag block on top, seen from above.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                mb.box({px - 0.3f + 0.3f * float(i), 0.8f, -0.3f + 0.3f * float(j)},
                       {px + 0.3f * float(i), 1.1f, 0.3f * float(j)}, pal.uv((i + j) % 2 ? Chk1 : Chk0));
    }
    writeModel(out, "res/finishline.c3b", mb);
}

enum StageCell { StageTop = 0, StageRing, StageSide, StageLight, StageBase, StageLight2 };

// The garage turntable. The stage model stands at (270, 0, 0), scale 170,
// rotation (0, 0, -90) inside the turntable, which spins about its own y axis:
// model x runs along that axis and model y across it, so the disc is centred
// on model (x, 1.588, 0) (270 / 170 = 1.588) and faces +x. Its top lies at
// x = 1.851, where 314.7 units above the turntable's origin the cars' wheels
// stand (a car's origin, where its wheels touch, at (568, -320, 170) in the
// cars' carrier, which is tilted like the stage's root).
void stage(AssetOut& out) {
    Palette pal(4, 4, 32);
    pal.fill(StageTop, rgb(60, 60, 90));
    pal.fill(StageRing, rgb(255, 200, 40));
    pal.fill(StageSide, rgb(40, 40, 60));
    pal.fill(StageLight, rgb(90, 220, 255));
    pal.fill(StageBase, rgb(28, 28, 40));
    pal.fill(StageLight2, rgb(255, 90, 170));
    out.write("res/stage.png", encodePng(pal.image()));

    MeshBuilder mb;
    const float top = 1.851f, yc = 270.0f / 170.0f;
    const int n = 24;
    auto P = [&](float x, float r, float a) { return vec3(x, yc + r * std::cos(a), r * std::sin(a)); };
    // Top face: a dark disc with a bright ring near its edge.
    struct { float r0, r1; int cell; } bands[] = {{0, 0.62f, StageTop}, {0.62f, 0.68f, StageRing}, {0.68f, 0.86f, StageTop}};
    for (auto& b : bands)
        for (int i = 0; i < n; ++i) {
            float a0 = 2 * float(M_PI) * float(i) / n, a1 = 2 * float(M_PI) * float(i + 1) / n;
            const vec3 up(1, 0, 0);
            if (b.r0 == 0)
                mb.triToward(P(top, 0, 0), P(top, b.r1, a1), P(top, b.r1, a0), up, pal.uv(b.cell));
            else
                mb.quadToward(P(top, b.r0, a0), P(top, b.r0, a1), P(top, b.r1, a1), P(top, b.r1, a0), up, pal.uv(b.cell));
        }
    // Rim with alternating lights, then a wider dark foot.
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * float(M_PI) * float(i) / n, a1 = 2 * float(M_PI) * float(i + 1) / n;
        int cell = i % 2 ? StageLight : StageLight2;
        vec3 radial = P(0, 1, (a0 + a1) / 2) - vec3(0, yc, 0);
        mb.quadToward(P(top - 0.12f, 0.86f, a0), P(top - 0.12f, 0.86f, a1), P(top, 0.86f, a1), P(top, 0.86f, a0), radial,
                      pal.uv(StageSide));
        mb.quadToward(P(top - 0.2f, 0.86f, a0), P(top - 0.2f, 0.86f, a1), P(top - 0.12f, 0.86f, a1),
                      P(top - 0.12f, 0.86f, a0), radial, pal.uv(cell));
    }
    // The foot has no top: it would lie inside the stage where the foot meets
    // the rim, hidden under the disc. Drawn, it cost the pixels of a whole
    // disc, and won the depth tie along the rim's lower edge (specks of its
    // dark colour on the lights).
    mb.cone({top - 0.5f, yc, 0}, {top - 0.2f, yc, 0}, 1.0f, 0.86f, n, pal.uv(StageBase), pal.uv(StageSide), 0,
            false);
    writeModel(out, "res/stage.c3b", mb);
}

}  // namespace

void genScenery(AssetOut& out) {
    newTree(out);
    snowyTree(out);
    rocks(out);
    coin(out);
    finishLine(out);
    stage(out);
}

}  // namespace gen
