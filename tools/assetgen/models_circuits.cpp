// The circuits, the ground under them and the water circuit's island shadow.
//
// Each circuit is drawn in layout units, exactly on the rings the cars follow
// in its race (read from the circuits' descriptions, race/circuit.h), and
// carried into model space through the inverse of the race's placement of its
// road (position, height, scale). So the road lies under the cars by
// construction, with its surface at world height kRoadSurface on every
// circuit (the heights convention in race/circuit.h). Where two roads cross,
// the player's ring is the upper surface and the other road runs a little
// lower into it, so the junction never flickers.
#include "models_parts.h"
#include "models_texture.h"
#include "race/circuit.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace gen {

namespace {

// Swatches of the circuit textures, 8 x 8 of 32 pixels in 256 x 256. Every
// circuit texture uses the same layout, so one model serves its race texture
// and its carousel texture.
enum RoadCell : int {
    Asphalt = 0, AsphaltLow, KerbA, KerbB, Line, LineAlt, Verge, Soil,
    PlateTop = 8, PlateEdge, Sand, WetSand, Bridge, Rail, Pier, Water,
    // The same on every circuit: the scenery of the carousel's models (the
    // snow circuit's pines, the green circuit's trees, the desert's rocks).
    PineBark = 16, PineSnowLight, PineSnowShade, PineNeedlesDark, PineNeedlesMid, TreeBark, LeafLight, LeafMid,
    LeafDark = 24, RockLight, RockMid, RockDark, RockBand,
};

struct RoadTheme {
    Rgba asphalt, asphaltLow, kerbA, kerbB, line, lineAlt, verge, soil;
    Rgba plateTop, plateEdge, sand, wetSand, bridge, rail, pier, water;  // water: round an island
    int grain;  // noise amplitude on the road surfaces
};

Image roadTexture(const RoadTheme& t, uint64_t seed) {
    Palette p(8, 8, 32);
    p.fillNoise(Asphalt, t.asphalt, t.grain, seed);
    p.fillNoise(AsphaltLow, t.asphaltLow, t.grain, seed + 1);
    p.fill(KerbA, t.kerbA);
    p.fill(KerbB, t.kerbB);
    p.fill(Line, t.line);
    p.fill(LineAlt, t.lineAlt);
    p.fillNoise(Verge, t.verge, 6, seed + 2);
    p.fillNoise(Soil, t.soil, 8, seed + 3);
    p.fillNoise(PlateTop, t.plateTop, 6, seed + 4);
    p.fill(PlateEdge, t.plateEdge);
    p.fillNoise(Sand, t.sand, 6, seed + 5);
    p.fill(WetSand, t.wetSand);
    p.fill(Bridge, t.bridge);
    p.fill(Rail, t.rail);
    p.fill(Pier, t.pier);
    p.fillNoise(Water, t.water, 8, seed + 6);
    // The carousel scenery's colours, the race scenery's own.
    const std::pair<RoadCell, Rgba> scenery[] = {
        {PineBark, kPineBark}, {PineSnowLight, kPineSnowLight}, {PineSnowShade, kPineSnowShade},
        {PineNeedlesDark, kPineDark}, {PineNeedlesMid, kPineMid}, {TreeBark, kTreeBark}, {LeafLight, kLeafLight},
        {LeafMid, kLeafMid}, {LeafDark, kLeafDark}, {RockLight, kRockLight}, {RockMid, kRockMid},
        {RockDark, kRockDark}, {RockBand, kRockBand},
    };
    for (const auto& [cell, colour] : scenery) p.fill(cell, colour);
    return p.image();
}

const RoadTheme kBaseTheme{rgb(78, 82, 92),    rgb(84, 86, 96),    rgb(230, 40, 40),  rgb(250, 250, 250),
                           rgb(255, 255, 255), rgb(255, 210, 40),  rgb(95, 180, 70),  rgb(140, 95, 60),
                           rgb(100, 190, 75),  rgb(70, 150, 55),   rgb(235, 210, 150), rgb(200, 175, 120),
                           rgb(190, 190, 198), rgb(240, 240, 245), rgb(150, 150, 160), rgb(240, 250, 255), 10};
const RoadTheme kSnowRace{rgb(120, 130, 150),  rgb(128, 136, 156), rgb(40, 110, 230),  rgb(250, 250, 255),
                          rgb(255, 255, 255),  rgb(255, 200, 60),  rgb(235, 242, 250), rgb(130, 110, 100),
                          rgb(240, 246, 252),  rgb(200, 215, 235), rgb(230, 236, 245), rgb(200, 210, 225),
                          rgb(180, 185, 195),  rgb(240, 240, 250), rgb(150, 155, 170), rgb(255, 255, 255), 12};
const RoadTheme kSnowMenu{rgb(95, 105, 130),   rgb(102, 110, 136), rgb(40, 110, 230),  rgb(250, 250, 255),
                          rgb(255, 255, 255),  rgb(255, 200, 60),  rgb(225, 235, 248), rgb(120, 100, 90),
                          rgb(235, 243, 252),  rgb(170, 195, 230), rgb(230, 236, 245), rgb(200, 210, 225),
                          rgb(180, 185, 195),  rgb(240, 240, 250), rgb(150, 155, 170), rgb(255, 255, 255), 10};
const RoadTheme kWater{rgb(78, 82, 92),     rgb(84, 86, 96),     rgb(255, 140, 0),   rgb(250, 250, 250),
                       rgb(255, 255, 255),  rgb(255, 210, 40),   rgb(110, 200, 80),  rgb(150, 110, 70),
                       rgb(95, 185, 70),    rgb(70, 150, 55),    rgb(240, 220, 160), rgb(205, 180, 130),
                       rgb(200, 170, 120),  rgb(245, 245, 245),  rgb(150, 110, 75),  rgb(70, 185, 215), 10};
const RoadTheme kDesertRace{rgb(150, 115, 80),  rgb(158, 122, 86),  rgb(220, 60, 30),   rgb(250, 240, 220),
                            rgb(255, 245, 225), rgb(255, 220, 90),  rgb(225, 180, 110), rgb(170, 105, 55),
                            rgb(232, 190, 120), rgb(200, 140, 80),  rgb(240, 205, 140), rgb(215, 170, 110),
                            rgb(200, 170, 130), rgb(240, 230, 210), rgb(160, 110, 70),  rgb(255, 245, 225), 12};
const RoadTheme kDesertMenu{rgb(95, 85, 80),    rgb(102, 90, 84),   rgb(220, 60, 30),   rgb(250, 240, 220),
                            rgb(255, 245, 225), rgb(255, 220, 90),  rgb(225, 180, 110), rgb(170, 105, 55),
                            rgb(236, 194, 120), rgb(205, 140, 75),  rgb(240, 205, 140), rgb(215, 170, 110),
                            rgb(200, 170, 130), rgb(240, 230, 210), rgb(160, 110, 70),  rgb(255, 245, 225), 10};
const RoadTheme kGreen{rgb(70, 74, 86),     rgb(76, 80, 92),     rgb(250, 200, 0),   rgb(40, 40, 48),
                       rgb(255, 255, 255),  rgb(255, 255, 255),  rgb(120, 210, 70),  rgb(130, 90, 55),
                       rgb(110, 205, 70),   rgb(70, 160, 50),    rgb(235, 210, 150), rgb(200, 175, 120),
                       rgb(190, 190, 198),  rgb(240, 240, 245),  rgb(150, 150, 160), rgb(240, 250, 255), 10};

// Where a circuit model stands in its race.
struct RoadPlacement {
    vec2 pos;
    float height;
    vec3 scale;
};
RoadPlacement placed(const ::Placement& p) { return {p.position, p.height, p.scale}; }

constexpr float kHalfWidth = 30;  // asphalt half width, layout units
constexpr float kKerb = 7;        // kerb width
constexpr float kLowerBy = 0.35f; // how far a crossing road runs under the player's ring

// One road the cars follow: an ellipse (a circle when rx == ry) in the game's
// ring convention, or a straight from a to b.
struct Lane {
    bool straight = false;
    vec2 centre{0};
    float rx = 0, ry = 0;
    vec2 a{0}, b{0};

    vec2 at(float t) const {  // t in 0..1 along the lane
        if (straight) return glm::mix(a, b, t);
        float th = t * 2.0f * float(M_PI);
        return centre + vec2(rx * std::sin(th), ry * std::cos(th));
    }
    vec2 outward(float t) const {
        if (straight) {
            vec2 d = glm::normalize(b - a);
            return {-d.y, d.x};
        }
        float th = t * 2.0f * float(M_PI);
        return glm::normalize(vec2(std::sin(th) / rx, std::cos(th) / ry));
    }
    float length() const {
        if (straight) return glm::length(b - a);
        return float(M_PI) * (rx + ry);
    }
    // Distance from p to the lane's centre line, well enough for masking.
    float distance(vec2 p) const {
        if (straight) {
            vec2 d = b - a;
            float t = std::clamp(glm::dot(p - a, d) / glm::dot(d, d), 0.0f, 1.0f);
            return glm::length(p - (a + d * t));
        }
        vec2 q = (p - centre) / vec2(rx, ry);
        float len = glm::length(q);
        if (len < 1e-6f) return std::min(rx, ry);
        return std::fabs(len - 1.0f) * glm::length((p - centre)) / len;
    }
};

Lane oval(vec2 c, float rx, float ry) { return Lane{false, c, rx, ry, {}, {}}; }
Lane line(vec2 a, vec2 b) { return Lane{true, {}, 0, 0, a, b}; }

// Builds a circuit in layout space; the builder's transform takes it into the
// model's own space.
class CircuitBuilder {
public:
    CircuitBuilder(const RoadPlacement& pl, const Palette& pal) : pal_(pal) {
        glm::mat4 place = glm::translate(glm::mat4(1), vec3(pl.pos, pl.height)) * glm::scale(glm::mat4(1), pl.scale);
        mb.setTransform(glm::inverse(place));
    }

    // A road at world height z. `crossing` are the roads that cross this one:
    // its kerbs are left out where they would lie across them. A lower road
    // (one that runs under the player's ring) gets a dashed line.
    void road(const Lane& lane, float z, const std::vector<Lane>& crossing, bool lower) {
        const bool dashed = lower;
        int n = std::max(24, int(lane.length() / 12.0f));
        if (lane.straight) n = std::max(8, int(lane.length() / 16.0f));
        float hw = kHalfWidth;
        for (int i = 0; i < n; ++i) {
            float t0 = float(i) / float(n), t1 = float(i + 1) / float(n);
            vec2 p0 = lane.at(t0), p1 = lane.at(t1), o0 = lane.outward(t0), o1 = lane.outward(t1);
            auto P = [&](vec2 p, vec2 o, float off, float dz) { return vec3(p + o * off, z + dz); };
            // The asphalt, with a little grain that repeats per segment.
            vec2 ua = pal_.uvIn(lower ? AsphaltLow : Asphalt, 0.1f, 0.1f);
            vec2 ub = pal_.uvIn(lower ? AsphaltLow : Asphalt, 0.9f, 0.1f);
            vec2 uc = pal_.uvIn(lower ? AsphaltLow : Asphalt, 0.9f, 0.9f);
            vec2 ud = pal_.uvIn(lower ? AsphaltLow : Asphalt, 0.1f, 0.9f);
            quadUp(P(p0, o0, -hw, 0), P(p1, o1, -hw, 0), P(p1, o1, hw, 0), P(p0, o0, hw, 0), ua, ub, uc, ud);
            vec2 mid = (p0 + p1) * 0.5f;
            auto covered = [&](vec2 q) {
                for (const Lane& o : crossing)
                    if (o.distance(q) < kHalfWidth + kKerb * 0.5f) return true;
                return false;
            };
            // Kerbs: alternating blocks, raised a hair so they sit on the edge.
            int kc = (i / 2) % 2 ? KerbA : KerbB;
            for (float side : {-1.0f, 1.0f}) {
                vec2 om = glm::normalize(o0 + o1);
                if (covered(mid + om * side * (hw + kKerb * 0.5f))) continue;
                float a0 = side * hw, a1 = side * (hw + kKerb);
                if (side < 0) std::swap(a0, a1);
                quadUp(P(p0, o0, a0, 0.08f), P(p1, o1, a0, 0.08f), P(p1, o1, a1, 0.08f), P(p0, o0, a1, 0.08f),
                       pal_.uv(kc));
            }
            // Centre line, dashed on the crossing roads, solid on the player's ring.
            if (!dashed || i % 2 == 0) {
                int cell = dashed ? LineAlt : Line;
                quadUp(P(p0, o0, -1.5f, 0.06f), P(p1, o1, -1.5f, 0.06f), P(p1, o1, 1.5f, 0.06f), P(p0, o0, 1.5f, 0.06f),
                       pal_.uv(cell));
            }
        }
    }

    // A flat slab under the whole circuit, so the model reads as a little
    // diorama in the carousel. Its top is the outline `pts` (convex, counter-
    // clockwise seen from above) at height `top`, `depth` thick.
    void slab(const std::vector<vec2>& pts, float top, float depth, int topCell, int sideCell) {
        std::vector<vec3> up;
        for (vec2 p : pts) up.push_back(vec3(p, top));
        mb.polygon(up, pal_.uv(topCell));
        std::vector<vec3> down;
        for (auto it = pts.rbegin(); it != pts.rend(); ++it) down.push_back(vec3(*it, top - depth));
        mb.polygon(down, pal_.uv(sideCell));
        for (size_t i = 0; i < pts.size(); ++i) {
            vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            mb.quad(vec3(a, top - depth), vec3(b, top - depth), vec3(b, top), vec3(a, top), pal_.uv(sideCell));
        }
    }

    // A flat band under a ring: from `inner` to `outer` radii around `c`, its
    // top at `top`, `depth` thick, with walls inside and out and no bottom
    // (the carousel never shows it, and in the race it lies under the ground).
    void band(vec2 c, vec2 inner, vec2 outer, float top, float depth, int topCell, int sideCell) {
        const int n = 32;
        const float bottom = top - depth;
        for (int i = 0; i < n; ++i) {
            float a0 = 2.0f * float(M_PI) * float(i) / float(n), a1 = 2.0f * float(M_PI) * float(i + 1) / float(n);
            vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
            vec2 i0 = c + inner * d0, i1 = c + inner * d1, o0 = c + outer * d0, o1 = c + outer * d1;
            vec2 mid = glm::normalize(d0 + d1);
            mb.quadToward(vec3(i0, top), vec3(o0, top), vec3(o1, top), vec3(i1, top), {0, 0, 1}, pal_.uv(topCell));
            mb.quadToward(vec3(o0, bottom), vec3(o1, bottom), vec3(o1, top), vec3(o0, top), vec3(mid, 0),
                          pal_.uv(sideCell));
            mb.quadToward(vec3(i0, bottom), vec3(i1, bottom), vec3(i1, top), vec3(i0, top), vec3(-mid, 0),
                          pal_.uv(sideCell));
        }
    }

    // Orients a quad so it faces up, whatever order its corners came in.
    void quadUp(vec3 a, vec3 b, vec3 c, vec3 d, vec2 uv) { quadUp(a, b, c, d, uv, uv, uv, uv); }
    void quadUp(vec3 a, vec3 b, vec3 c, vec3 d, vec2 ua, vec2 ub, vec2 uc, vec2 ud) {
        if (glm::cross(c - a, d - b).z >= 0)
            mb.quad(a, b, c, d, ua, ub, uc, ud);
        else
            mb.quad(d, c, b, a, ud, uc, ub, ua);
    }

    MeshBuilder mb;

private:
    const Palette& pal_;
};

std::vector<vec2> circleOutline(vec2 c, vec2 r, int n) {
    std::vector<vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * float(M_PI) * float(i) / float(n);
        pts.push_back(c + r * vec2(std::cos(a), std::sin(a)));
    }
    return pts;
}

// Small copies of the race's scenery on the carousel's plate (pines, leafy
// trees, rocks): each stands inside the race's own prop where that one
// stands (a little narrower, reaching down to the plate, coarser, without the
// pines' drifts), so the race never shows it, and the carousel, which draws
// no scenery, shows the circuit's own. Each stands on a patch of the plate,
// as the ring bands do not reach every prop.
void plateScenery(CircuitBuilder& cb, const Palette& pal, const std::vector<::Prop>& props, float plateTop) {
    const PineLook pine{pal.uv(PineBark), pal.uv(PineSnowLight), pal.uv(PineSnowShade), pal.uv(PineNeedlesDark),
                        pal.uv(PineNeedlesMid)};
    const LeafyLook leafy{pal.uv(TreeBark), pal.uv(LeafLight), pal.uv(LeafMid), pal.uv(LeafDark)};
    const RockLook rock{pal.uv(RockLight), pal.uv(RockMid), pal.uv(RockDark), pal.uv(RockBand)};
    const glm::mat4 toModel = cb.mb.transform();
    for (const ::Prop& p : props) {
        const std::string model = p.model;
        const bool known = model == "res/snowytree.c3b" || model == "res/newtree.c3b" || model == "res/rock1.c3b" ||
                           model == "res/rock2.c3b";
        if (!known) continue;
        cb.mb.setTransform(toModel);
        cb.slab(circleOutline(p.position, vec2(1.4f * p.scale), 10), plateTop, 40, PlateTop, Soil);
        // The pine shrinks as a whole; the others' copies are made inset.
        const bool pineCopy = model == "res/snowytree.c3b";
        const vec3 scale = pineCopy ? vec3(0.9f, 0.99f, 0.9f) * p.scale : vec3(p.scale);
        cb.mb.setTransform(toModel * glm::translate(glm::mat4(1), vec3(p.position, 0)) * eng::rotationMatrix(p.rotation) *
                           glm::scale(glm::mat4(1), scale));
        const float foot = plateTop / scale.y;  // the plate, in the prop's own units
        if (pineCopy) snowyPine(cb.mb, pine, foot, false);
        if (model == "res/newtree.c3b") leafyTree(cb.mb, leafy, foot, false);
        if (model == "res/rock1.c3b") boulder(cb.mb, rock, false);
        if (model == "res/rock2.c3b") mesa(cb.mb, rock, false);
    }
    cb.mb.setTransform(toModel);
}

// What a circuit model stands on in the track carousel, under the race's
// ground: nothing, a disc under each ring, or a band under each ring's road.
enum class Plate { None, Discs, Bands };

// A circuit of rings with the player's ring on top: a plate under the rings,
// the crossing roads a little lower, the player's ring with solid kerbs.
void ringCircuit(AssetOut& out, const char* name, const RoadPlacement& pl, const Lane& player,
                 const std::vector<Lane>& others, float surface, Plate plate, float plateTop,
                 const std::vector<::Prop>& props = {}) {
    Palette pal(8, 8, 32);  // the layout every circuit texture shares
    CircuitBuilder cb(pl, pal);
    // Every ring stands on a disc or a band of its own, so the plate's
    // outline is the circuit's own figure of rings that touch or cross. A
    // locked circuit shows only that outline, all black: bands keep the
    // rings' holes in it.
    const float margin = kHalfWidth + kKerb + 25;
    std::vector<Lane> all = others;
    all.push_back(player);
    for (const Lane& l : all) {
        vec2 r(l.rx, l.ry);
        if (plate == Plate::Discs) cb.slab(circleOutline(l.centre, r + margin, 48), plateTop, 40, PlateTop, Soil);
        if (plate == Plate::Bands) cb.band(l.centre, r - margin, r + margin, plateTop, 40, PlateTop, Soil);
    }
    if (plate != Plate::None) plateScenery(cb, pal, props, plateTop);
    for (const Lane& l : others) cb.road(l, surface - kLowerBy, {}, true);
    cb.road(player, surface, others, false);
    writeModel(out, name, cb.mb);
}

Lane laneOf(const Ring& r) { return oval(r.centre, r.radiusX, r.radiusY); }

// The water circuit's island round the player's ring: its grass, then a
// beach, then shallows, each this much wider (layout units).
float islandRadius(const Ring& ring) { return ring.radiusX + kHalfWidth + kKerb + 28; }
constexpr float kBeach = 22, kShallows = 55;

// The water circuit: an island carrying the player's ring, and the straight
// the crossing traffic shuttles along, over the water on bridges at both ends.
void waterCircuit(AssetOut& out, const Circuit& water) {
    Palette pal(8, 8, 32);
    CircuitBuilder cb(placed(water.road), pal);
    const float surface = kRoadSurface;
    const Ring& ring = water.player.ring;
    Lane player = laneOf(ring);
    // The straight reaches every end point of the traffic.
    float west = 1e9f, east = -1e9f, y = 0;
    for (const OpponentCar& o : water.opponents)
        for (vec2 p : {o.shuttle.start, o.shuttle.rightEnd, o.shuttle.leftEnd}) {
            west = std::min(west, p.x);
            east = std::max(east, p.x);
            y = p.y;
        }
    Lane cross = line({west, y}, {east, y});
    vec2 c = ring.centre;
    // Island: grass top just under the road, a beach, and a skirt into the water.
    float rIsland = islandRadius(ring);
    cb.slab(circleOutline(c, vec2(rIsland), 48), surface - 0.6f, 4, PlateTop, PlateEdge);
    std::vector<vec2> beach = circleOutline(c, vec2(rIsland + kBeach), 48);
    cb.slab(beach, surface - 4.6f, 18, Sand, WetSand);
    // Shallows round the beach: the water the carousel shows of the circuit,
    // a lighter rim on the race's water, where the island's shadow begins.
    cb.slab(circleOutline(c, vec2(rIsland + kShallows), 48), surface - 9, 4, Water, Water);
    // Bridges: beyond the beach the crossing road stands on piers with rails.
    float bridgeStart = rIsland + 10;
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = c.x + sx * bridgeStart, x1 = sx < 0 ? west : east;
        float lo = std::min(x0, x1), hi = std::max(x0, x1);
        float z = surface - kLowerBy;
        // Deck edges and rails.
        for (float side : {-1.0f, 1.0f}) {
            float y0 = y + side * (kHalfWidth + kKerb), y1 = y0 + side * 4;
            float ya = std::min(y0, y1), yb = std::max(y0, y1);
            cb.mb.box({lo, ya, z - 6}, {hi, yb, z + 5}, pal.uv(Rail));
        }
        cb.mb.box({lo, y - kHalfWidth - kKerb, z - 8}, {hi, y + kHalfWidth + kKerb, z - 0.2f}, pal.uv(Bridge));
        for (float x = c.x + sx * (bridgeStart + 60); x > west - 10 && x < east + 10; x += sx * 120) {
            cb.mb.box({x - 8, y - 24, z - 60}, {x + 8, y + 24, z - 8}, pal.uv(Pier));
        }
    }
    cb.road(cross, surface - kLowerBy, {}, true);
    cb.road(player, surface, {cross}, false);
    writeModel(out, water.road.model, cb.mb);
}

// The ground: a wide flat field in tiles that each show the whole texture
// once, so it needs no repeating texture. It sits at model z = -2.5, which puts
// it at world -32.5 on the base circuit, -3.75 on tracks 2, 4 and 5 and -24.25
// as the water of track 3; it covers layout x -900..2000, y -500..1200 at each.
void ground(AssetOut& out) {
    MeshBuilder mb;
    const float x0 = -1060, x1 = 1220, y0 = -630, y1 = 670, z = -2.5f;
    const int nx = 12, ny = 7;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            float ax = x0 + (x1 - x0) * float(i) / nx, bx = x0 + (x1 - x0) * float(i + 1) / nx;
            float ay = y0 + (y1 - y0) * float(j) / ny, by = y0 + (y1 - y0) * float(j + 1) / ny;
            mb.quad({ax, ay, z}, {bx, ay, z}, {bx, by, z}, {ax, by, z}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
        }
    writeModel(out, "res/ground.c3b", mb);
}

// A seamless 256 x 256 ground texture from two colours and noise.
Image groundTexture(Rgba dark, Rgba light, int cells, uint64_t seed, float speckle, Rgba speck) {
    const int n = 256;
    Image img(n, n);
    Rng rng(seed);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = fractalNoise(float(x), float(y), n, cells, 4, seed);
            Rgba c = mixRgb(dark, light, std::clamp((v - 0.3f) * 2.5f, 0.0f, 1.0f));
            if (rng.uniform() < speckle) c = mixRgb(c, speck, 0.5f);
            img.set(x, y, c);
        }
    return img;
}

Image waterTexture() {
    const int n = 256;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = fractalNoise(float(x), float(y), n, 4, 3, 77);
            // Wave crests: thin bright bands where a tiled noise crosses a level.
            float w = fractalNoise(float(x) * 1.0f, float(y) * 2.0f, n, 8, 2, 91);
            float crest = std::clamp(1.0f - std::fabs(w - 0.5f) * 25.0f, 0.0f, 1.0f);
            Rgba c = mixRgb(rgb(20, 110, 190), rgb(40, 165, 225), std::clamp((v - 0.3f) * 2.2f, 0.0f, 1.0f));
            c = mixRgb(c, rgb(200, 240, 255), crest * 0.6f);
            img.set(x, y, c);
        }
    return img;
}

// The soft shadow of the water circuit's island, drawn flat on the water at
// (568, 270) with horizontal scale 1.05: its pixels are layout units. It
// darkens the water from the shallows' edge outwards (the race draws the
// circuit, shallows and all, over it).
Image islandShadow(const Circuit& water) {
    const Ring& ring = water.player.ring;
    const Decal& at = water.shadow;
    const float rIsland = islandRadius(ring) + kShallows;
    const int w = 780, h = 760;
    Image img(w, h);
    // The island's centre, from the sprite's centre where the race puts it.
    vec2 c(float(w) / 2 + (ring.centre.x - at.position.x) / at.scaleX, float(h) / 2 - (ring.centre.y - at.position.y));
    const float blur = 36;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            vec2 d((float(x) + 0.5f - c.x) * at.scaleX, (float(y) + 0.5f - c.y));
            float dist = glm::length(d) - rIsland;
            // The crossing road's shadow: a band along the island's middle row.
            float band = std::fabs(float(y) + 0.5f - c.y) - (kHalfWidth + kKerb);
            float e = std::min(dist, band + 10);
            float a = std::clamp(0.5f - e / (2 * blur), 0.0f, 1.0f);
            a = a * a * (3 - 2 * a);
            img.set(x, y, {8, 30, 60, uint8_t(std::lround(a * 120))});
        }
    return img;
}

}  // namespace

void genCircuits(AssetOut& out) {
    out.write("res/texture.png", encodePng(roadTexture(kBaseTheme, 11)));
    out.write("res/texture2.png", encodePng(roadTexture(kSnowMenu, 12)));
    out.write("res/snow.png", encodePng(roadTexture(kSnowRace, 12)));
    out.write("res/texture3.png", encodePng(roadTexture(kWater, 13)));
    out.write("res/texture4.png", encodePng(roadTexture(kDesertMenu, 14)));
    out.write("res/desert.png", encodePng(roadTexture(kDesertRace, 14)));
    out.write("res/texture5.png", encodePng(roadTexture(kGreen, 15)));

    // Every circuit's road under the rings of its description, as its race
    // places it; the plate under it all for the ones that double as the
    // track carousel's model.
    for (int track = 1; track <= kCircuitCount; ++track) {
        const Circuit& c = circuitOf(track);
        if (c.opponentRings.empty()) {
            waterCircuit(out, c);
            continue;
        }
        std::vector<Lane> others;
        for (const Ring& r : c.opponentRings) others.push_back(laneOf(r));
        // A race's road that is also the carousel's model of a circuit that
        // can be locked.
        Plate plate = std::string(c.carousel.model) == c.road.model ? Plate::Bands : Plate::None;
        ringCircuit(out, c.road.model, placed(c.road), laneOf(c.player.ring), others, kRoadSurface, plate,
                    kRoadSurface - 3.6f, c.props);
    }
    // The base circuit for the carousel: centred on its own middle, at the
    // carousel's scale, the plate just under the road.
    const Circuit& base = circuitOf(1);
    vec2 lo = base.player.ring.centre - base.player.ring.radiusX, hi = base.player.ring.centre + base.player.ring.radiusX;
    for (const Ring& r : base.opponentRings) {
        lo = glm::min(lo, r.centre - vec2(r.radiusX, r.radiusY));
        hi = glm::max(hi, r.centre + vec2(r.radiusX, r.radiusY));
    }
    std::vector<Lane> baseOthers;
    for (const Ring& r : base.opponentRings) baseOthers.push_back(laneOf(r));
    ringCircuit(out, base.carousel.model, {(lo + hi) * 0.5f, kRoadSurface, vec3(0.09f)}, laneOf(base.player.ring),
                baseOthers, kRoadSurface, Plate::Discs, kRoadSurface - 0.6f);

    ground(out);
    out.write("res/groundtexture.png",
              encodePng(groundTexture(rgb(70, 150, 50), rgb(115, 195, 75), 4, 21, 0.04f, rgb(160, 220, 90))));
    out.write("res/green.jpg",
              encodeJpeg(groundTexture(rgb(90, 185, 60), rgb(140, 220, 90), 3, 25, 0.03f, rgb(250, 240, 120)), 90));
    out.write("res/snowtexture.jpg",
              encodeJpeg(groundTexture(rgb(178, 194, 222), rgb(222, 230, 246), 4, 22, 0.02f, rgb(150, 170, 210)), 90));
    out.write("res/deserttexture.png",
              encodePng(groundTexture(rgb(215, 165, 95), rgb(242, 205, 135), 3, 23, 0.03f, rgb(180, 120, 70))));
    out.write("res/watertexture.jpg", encodeJpeg(waterTexture(), 90));
    out.write(circuitOf(3).shadow.image, encodePng(islandShadow(circuitOf(3))));
}

}  // namespace gen
