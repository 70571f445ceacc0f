// The generated models, checked in the placements the game gives them: roads
// under the rings the cars follow, every car of every circuit standing whole
// over its road (a car's origin is where its wheels touch), the ground
// filling the view, the stage under the garage cars. The numbers here are the
// tests' own, an independent check of the circuits' descriptions.
#include "engine/c3b.h"

#include "../../tools/assetgen/models_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A node's transform as the engine composes it: scale, then rx, then ry (both
// counter-clockwise), then rz clockwise seen from +z, then the position.
struct Node {
    V3 pos{0, 0, 0};
    V3 rot{0, 0, 0};
    V3 scale{1, 1, 1};

    V3 apply(V3 p) const {
        const double d = M_PI / 180;
        p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
        double c = std::cos(rot.x * d), s = std::sin(rot.x * d);
        p = {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
        c = std::cos(rot.y * d), s = std::sin(rot.y * d);
        p = {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
        c = std::cos(-rot.z * d), s = std::sin(-rot.z * d);
        p = {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
        return p + pos;
    }
};

eng::MeshData load(const std::string& name) {
    std::ifstream f(std::string(LAPTAP_ASSET_DIR) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    eng::MeshData m;
    std::string error;
    EXPECT_TRUE(eng::decodeC3b(bytes.data(), bytes.size(), m, error)) << name << ": " << error;
    return m;
}

V3 pos(const eng::MeshVertex& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }

// Triangles of a mesh after a chain of node transforms (innermost first).
std::vector<std::array<V3, 3>> placed(const eng::MeshData& m, const std::vector<Node>& chain) {
    std::vector<std::array<V3, 3>> tris;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        std::array<V3, 3> t;
        for (int k = 0; k < 3; ++k) {
            V3 p = pos(m.vertices[m.indices[i + k]]);
            for (const Node& n : chain) p = n.apply(p);
            t[k] = p;
        }
        tris.push_back(t);
    }
    return tris;
}

// The faces of a circuit's model that make its roads: all but the scenery it
// carries for the track selection (pines, trees, rocks), which reaches well
// above any road, as the race's own scenery does.
std::vector<std::array<V3, 3>> roadFaces(std::vector<std::array<V3, 3>> tris) {
    std::erase_if(tris, [](const std::array<V3, 3>& t) {
        return std::max({t[0].z, t[1].z, t[2].z}) > 5;  // roads lie at -1, bridge rails reach 4
    });
    return tris;
}

// Height of the highest surface above layout point (x, y), if any.
std::optional<double> topAt(const std::vector<std::array<V3, 3>>& tris, double x, double y) {
    std::optional<double> best;
    for (const auto& t : tris) {
        double d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        if (std::fabs(d) < 1e-12) continue;
        double u = ((x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (y - t[0].y)) / d;
        double v = ((t[1].x - t[0].x) * (y - t[0].y) - (x - t[0].x) * (t[1].y - t[0].y)) / d;
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
        double z = t[0].z + u * (t[1].z - t[0].z) + v * (t[2].z - t[0].z);
        if (!best || z > *best) best = z;
    }
    return best;
}

// Six times the signed volume: positive when the faces wind outwards.
double signedVolume(const eng::MeshData& m) {
    double vol = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        vol += dot(pos(m.vertices[m.indices[i]]),
                   cross(pos(m.vertices[m.indices[i + 1]]), pos(m.vertices[m.indices[i + 2]])));
    return vol;
}

const char* kModels[] = {
    "res/yellowcar.c3b", "res/pinkcar.c3b",   "res/bluecar.c3b",  "res/sportscar1.c3b", "res/sportscar2.c3b",
    "res/truck2.c3b",    "res/car1.c3b",      "res/road.c3b",     "res/newroad.c3b",    "res/road2.c3b",
    "res/road3.c3b",     "res/road4.c3b",     "res/road5.c3b",    "res/ground.c3b",     "res/newtree.c3b",
    "res/snowytree.c3b", "res/rock1.c3b",     "res/rock2.c3b",    "res/coin.c3b",       "res/finishline.c3b",
    "res/stage.c3b",
};

TEST(Models, EveryModelDecodesWithFlatNormalsThatMatchItsWinding) {
    for (const char* name : kModels) {
        SCOPED_TRACE(name);
        eng::MeshData m = load(name);
        ASSERT_FALSE(m.empty());
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const eng::MeshVertex& a = m.vertices[m.indices[i]];
            V3 n = cross(pos(m.vertices[m.indices[i + 1]]) - pos(a), pos(m.vertices[m.indices[i + 2]]) - pos(a));
            V3 stored{a.normal[0], a.normal[1], a.normal[2]};
            ASSERT_GT(dot(n, stored), 0) << "triangle " << i / 3 << " is wound against its normal";
        }
    }
}

TEST(Models, SolidModelsFaceOutwards) {
    for (const char* name : {"res/yellowcar.c3b", "res/truck2.c3b", "res/sportscar1.c3b", "res/newtree.c3b",
                             "res/snowytree.c3b", "res/rock1.c3b", "res/rock2.c3b", "res/coin.c3b", "res/stage.c3b"}) {
        EXPECT_GT(signedVolume(load(name)), 0) << name;
    }
}

TEST(Models, CarsStandOnTheirWheelsFacingPlusZ) {
    using namespace gen::carpal;
    for (const char* name : {"res/yellowcar.c3b", "res/pinkcar.c3b", "res/bluecar.c3b", "res/sportscar1.c3b",
                             "res/sportscar2.c3b", "res/truck2.c3b", "res/car1.c3b"}) {
        SCOPED_TRACE(name);
        eng::MeshData m = load(name);
        EXPECT_NEAR(m.boundsMin[1], 0, 0.005);  // the wheels touch y = 0
        // Centred on the garage's spin axis, about 2 to 3 units long.
        EXPECT_NEAR(m.boundsMin[0] + m.boundsMax[0], 0, 0.1);
        EXPECT_NEAR(m.boundsMin[2] + m.boundsMax[2], 0, 0.3);
        double len = m.boundsMax[2] - m.boundsMin[2];
        EXPECT_GT(len, 1.8);
        EXPECT_LT(len, 3.2);
        EXPECT_GT(len, 1.5 * (m.boundsMax[0] - m.boundsMin[0]));
        // Headlights at the front, tail lights at the back.
        int heads = 0, tails = 0;
        for (const eng::MeshVertex& v : m.vertices) {
            bool head = std::fabs(v.uv[0] - cellU(Headlight)) < 0.01f && std::fabs(v.uv[1] - cellV(Headlight)) < 0.01f;
            bool tail = std::fabs(v.uv[0] - cellU(Taillight)) < 0.01f && std::fabs(v.uv[1] - cellV(Taillight)) < 0.01f;
            if (head) {
                ++heads;
                EXPECT_GT(v.pos[2], 0.5f * m.boundsMax[2]);
            }
            if (tail) {
                ++tails;
                EXPECT_LT(v.pos[2], 0.5f * m.boundsMin[2]);
            }
        }
        EXPECT_GT(heads, 0);
        EXPECT_GT(tails, 0);
    }
}

struct Road {
    bool straight;
    double cx, cy, rx, ry;  // ring or oval; for a straight, (cx, cy)-(rx, ry) are its ends
    double z;               // surface height the cars drive on
};

struct Circuit {
    const char* model;
    Node place;
    std::vector<Road> roads;
};

const std::vector<Circuit>& circuits() {
    static const std::vector<Circuit> list = {
        {"res/road.c3b", {{568, 320, -30}, {0, 0, 0}, {4, 4, 1}},
         {{false, 310, 320, 190, 190, -1}, {false, 560, 310, 190, 190, -1.35}}},
        {"res/road2.c3b", {{568, 320, 0}, {0, 0, 0}, {0.1, 0.1, 0.1}},
         {{false, 380, 320, 190, 190, -1}, {false, 760, 330, 190, 190, -1.35}}},
        {"res/road3.c3b", {{568, 320, 0}, {0, 0, 0}, {0.117, 0.117, 0.117}},
         {{false, 580, 320, 235, 235, -1}, {true, -250, 320, 1286, 320, -1.35}}},
        {"res/road4.c3b", {{543, 320, 20}, {0, 0, 0}, {0.09, 0.09, 0.09}},
         {{false, 450, 320, 240, 240, -1}, {false, 690, 315, 140, 150, -1.35}}},
        {"res/road5.c3b", {{528, 320, 0}, {0, 0, 0}, {0.09, 0.09, 0.09}},
         {{false, 530, 320, 225, 225, -1}, {false, 765, 315, 160, 160, -1.35}, {false, 290, 323, 160, 160, -1.35}}},
    };
    return list;
}

// Every car a circuit drives, at its height and scale, on its ring (or its
// straight): its wheels at its height, every part of it over the road.
TEST(Models, EveryCarStandsWholeOverItsRoad) {
    struct Car {
        const char* model;
        int road;      // which road of the circuit (the player's ring first)
        double height, scale;
    };
    struct Row {
        int circuit;   // index into circuits()
        std::vector<Car> cars;
    };
    const Row rows[] = {
        {0, {{"res/yellowcar.c3b", 0, 30, 20}, {"res/sportscar2.c3b", 0, 30, 20}, {"res/bluecar.c3b", 1, 0, 18},
             {"res/truck2.c3b", 1, 0, 16}, {"res/yellowcar.c3b", 1, 0, 22}, {"res/sportscar1.c3b", 1, 0, 18}}},
        {1, {{"res/pinkcar.c3b", 0, 30, 20}, {"res/pinkcar.c3b", 1, 30, 20}, {"res/truck2.c3b", 1, 30, 17}}},
        {2, {{"res/bluecar.c3b", 0, 0, 20}, {"res/car1.c3b", 1, 0, 18}, {"res/pinkcar.c3b", 1, 0, 18}}},
        {3, {{"res/yellowcar.c3b", 0, 30, 20}, {"res/car1.c3b", 1, 30, 22}, {"res/bluecar.c3b", 1, 30, 22}}},
        {4, {{"res/sportscar1.c3b", 0, 30, 20}, {"res/bluecar.c3b", 1, 30, 22}, {"res/sportscar1.c3b", 2, 30, 22}}},
    };
    for (const Row& row : rows) {
        const Circuit& c = circuits()[size_t(row.circuit)];
        SCOPED_TRACE(c.model);
        auto road = roadFaces(placed(load(c.model), {c.place}));
        for (const Car& car : row.cars) {
            SCOPED_TRACE(car.model);
            eng::MeshData m = load(car.model);
            const Road& r = c.roads[size_t(car.road)];
            for (double t : {0.1, 0.35, 0.6, 0.85}) {
                Node at;
                if (r.straight) {
                    at = {{r.cx + (r.rx - r.cx) * t, r.cy, car.height}, {90, 0, t < 0.5 ? -90.0 : 90.0}, {car.scale, car.scale, car.scale}};
                } else {
                    double deg = 360 * t, th = deg * M_PI / 180;
                    at = {{r.cx + r.rx * std::sin(th), r.cy + r.ry * std::cos(th), car.height}, {90, 0, deg - 90},
                          {car.scale, car.scale, car.scale}};
                }
                double lowest = 1e9;
                for (const eng::MeshVertex& v : m.vertices) {
                    V3 w = at.apply(pos(v));
                    lowest = std::min(lowest, w.z);
                    auto under = topAt(road, w.x, w.y);
                    if (under) {
                        EXPECT_GT(w.z, *under) << "a part of the car is under the road at t " << t;
                    }
                }
                EXPECT_NEAR(lowest, car.height, 0.01) << "t " << t;
            }
        }
    }
}

// The front points along the direction of travel.
TEST(Models, CarsFaceAlongTheirRing) {
    // A car at angle 30 on the base ring: it travels along (cos 30, -sin 30).
    Node car{{310 + 190 * std::sin(M_PI / 6), 320 + 190 * std::cos(M_PI / 6), 30}, {90, 0, 30 - 90}, {20, 20, 20}};
    eng::MeshData m = load("res/yellowcar.c3b");
    double frontMost = -1e9;
    V3 front{0, 0, 0};
    for (const eng::MeshVertex& v : m.vertices)
        if (v.pos[2] > frontMost) {
            frontMost = v.pos[2];
            front = car.apply(pos(v));
        }
    V3 dir = front - car.pos;
    EXPECT_GT(dir.x * std::cos(M_PI / 6) - dir.y * std::sin(M_PI / 6), 0.9 * std::hypot(dir.x, dir.y));
}

TEST(Models, RoadsLieUnderEveryRingAndStraightTheCarsFollow) {
    for (const Circuit& c : circuits()) {
        SCOPED_TRACE(c.model);
        auto tris = roadFaces(placed(load(c.model), {c.place}));
        for (const Road& r : c.roads) {
            for (int i = 0; i < 90; ++i) {
                double t = i / 90.0;
                double x, y, nx, ny;
                if (r.straight) {
                    x = r.cx + (r.rx - r.cx) * t;
                    y = r.cy + (r.ry - r.cy) * t;
                    nx = 0, ny = 1;
                } else {
                    double th = 2 * M_PI * t;
                    x = r.cx + r.rx * std::sin(th);
                    y = r.cy + r.ry * std::cos(th);
                    double gx = std::sin(th) / r.rx, gy = std::cos(th) / r.ry, gl = std::hypot(gx, gy);
                    nx = gx / gl, ny = gy / gl;
                }
                // The car's middle and both its sides (a car is about 24 wide).
                for (double off : {-14.0, 0.0, 14.0}) {
                    auto z = topAt(tris, x + nx * off, y + ny * off);
                    ASSERT_TRUE(z.has_value()) << "no road at (" << x + nx * off << ", " << y + ny * off << ")";
                    // The surface, or the player's ring where a lower road runs into it.
                    EXPECT_GE(*z, r.z - 0.05);
                    EXPECT_LE(*z, r.z + 0.5);
                }
            }
        }
    }
}

TEST(Models, GroundFillsTheViewBelowTheRoadAtEveryPlacement) {
    struct { Node place; double roadZ; } placements[] = {
        {{{393, 320, -30}, {0, 0, 0}, {1.4, 1.6, 1}}, -1},
        {{{568, 320, 0}, {0, 0, 0}, {1.5, 1.5, 1.5}}, -1},
        {{{568, 320, -20}, {0, 0, 0}, {1.7, 1.7, 1.7}}, 1e9},  // water: a backdrop drawn first
    };
    eng::MeshData m = load("res/ground.c3b");
    for (auto& p : placements) {
        auto tris = placed(m, {p.place});
        for (double x : {-900.0, -300.0, 568.0, 1400.0, 2000.0})
            for (double y : {-500.0, 0.0, 320.0, 800.0, 1200.0}) {
                auto z = topAt(tris, x, y);
                ASSERT_TRUE(z.has_value()) << "no ground at (" << x << ", " << y << ")";
                EXPECT_LE(*z, -3);
                if (p.roadZ < 1e8) {
                    EXPECT_LT(*z, p.roadZ - 2);
                }
            }
    }
}

TEST(Models, FinishLineCrossesTheRoadOnEveryCircuit) {
    // Finish-line position and the ring it stands on.
    struct { double x, y, cx, cy, r; } lines[] = {
        {248, 520, 310, 320, 190}, {368, 505, 380, 320, 190}, {568, 530, 580, 320, 235}, {418, 540, 450, 320, 240},
        {418, 100, 450, 320, 240}, {538, 520, 530, 320, 225}, {538, 100, 530, 320, 225},
    };
    eng::MeshData m = load("res/finishline.c3b");
    for (auto& l : lines) {
        SCOPED_TRACE(testing::Message() << "finish line at " << l.x << ", " << l.y);
        auto tris = placed(m, {{{l.x, l.y, 0}, {90, 0, 90}, {8, 8, 8}}});
        double dx = l.x - l.cx, dy = std::sqrt(l.r * l.r - dx * dx);
        double ringY = l.y > l.cy ? l.cy + dy : l.cy - dy;
        for (double off = -30; off <= 30; off += 5) {
            auto z = topAt(tris, l.x, ringY + off);
            ASSERT_TRUE(z.has_value()) << "no line at road offset " << off;
            EXPECT_NEAR(*z, -0.85, 0.1);
        }
    }
}

// The track carousel colours a locked circuit black, so all it shows is the
// model's outline: the roads of the circuits that can be locked stand on
// bands with the rings' holes in them, not on a slab. The base circuit, never
// locked, keeps its grass inside the rings.
TEST(Models, ALockableCircuitsOutlineShowsTheHoleInItsRing) {
    for (const Circuit& c : circuits()) {
        if (std::string(c.model) == "res/road.c3b" || std::string(c.model) == "res/road3.c3b") continue;
        SCOPED_TRACE(c.model);
        auto tris = placed(load(c.model), {c.place});
        const Road& ring = c.roads.front();
        // Inside the ring, off the scenery's patches (the green circuit has a
        // tree in the middle of its ring).
        EXPECT_FALSE(topAt(tris, ring.cx, ring.cy - ring.ry / 2).has_value());
        EXPECT_FALSE(topAt(tris, ring.cx, ring.cy + ring.ry / 2).has_value());
        EXPECT_TRUE(topAt(tris, ring.cx + ring.rx + 50, ring.cy).has_value()) << "the band outside the kerbs";
    }
    auto base = placed(load("res/newroad.c3b"), {});
    auto lo = base.front()[0], hi = lo;
    for (auto& t : base)
        for (auto& p : t) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), 0}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
    EXPECT_TRUE(topAt(base, (lo.x * 3 + hi.x) / 4, (lo.y + hi.y) / 2).has_value()) << "inside the left ring";
}

// The scenery a circuit's model carries for the carousel stands inside the
// race's own: wherever the road model rises over a prop's place (a pine, a
// tree, a rock), the race's prop has a surface above it, so a race never
// shows the copy.
TEST(Models, ACircuitsCarouselSceneryHidesInsideTheRacesOwn) {
    struct Prop {
        const char* model;
        double scale;
        V3 at, rotation;
    };
    struct Row {
        int circuit;  // in circuits()
        std::vector<Prop> props;  // some of its props, with every neighbour of each
    };
    const Row rows[] = {
        {1, {{"res/snowytree.c3b", 20, {768, 320, 0}, {90, -10, 0}}, {"res/snowytree.c3b", 20, {797, 320, 0}, {90, -10, 0}},
             {"res/snowytree.c3b", 20, {823, 300, 0}, {90, -10, 0}}, {"res/snowytree.c3b", 20, {178, 170, 0}, {90, 0, 0}}}},
        {3, {{"res/rock1.c3b", 40, {895, 500, 0}, {90, 0, 0}}, {"res/rock2.c3b", 40, {138, 520, 0}, {90, 0, 0}},
             {"res/rock2.c3b", 30, {748, 60, 0}, {90, 0, 0}}}},
        {4, {{"res/newtree.c3b", 30, {150, 295, 0}, {90, 25, 37}}, {"res/newtree.c3b", 30, {100, 395, 0}, {90, 25, 37}},
             {"res/newtree.c3b", 30, {100, 495, 0}, {90, 25, 37}}, {"res/newtree.c3b", 30, {518, 350, 0}, {90, 0, -20}},
             {"res/newtree.c3b", 30, {1000, 390, 0}, {90, 0, 40}}}},
    };
    for (const Row& row : rows) {
        const Circuit& c = circuits()[size_t(row.circuit)];
        SCOPED_TRACE(c.model);
        std::vector<std::vector<std::array<V3, 3>>> race;
        for (const Prop& p : row.props)
            race.push_back(placed(load(p.model), {{p.at, p.rotation, {p.scale, p.scale, p.scale}}}));
        std::vector<int> copied(row.props.size());
        for (const eng::MeshVertex& v : load(c.model).vertices) {
            V3 q = c.place.apply(pos(v));
            if (q.z < 5) continue;  // the roads (rails reach 4) and what lies under the ground
            std::optional<double> over;
            bool near = false;
            // Near a listed prop's foot (the tilted trees lean their crowns
            // over their neighbours'): covered by any of them.
            for (size_t i = 0; i < row.props.size(); ++i) {
                const Prop& p = row.props[i];
                if (std::hypot(q.x - p.at.x, q.y - p.at.y) < 1.6 * p.scale) {
                    near = true;
                    ++copied[i];
                }
                auto z = topAt(race[i], q.x, q.y);
                if (z && (!over || *z > *over)) over = z;
            }
            if (!near) continue;
            EXPECT_TRUE(over && *over >= q.z) << "(" << q.x << ", " << q.y << ", " << q.z << ") shows over the race's scenery";
        }
        for (size_t i = 0; i < row.props.size(); ++i)
            EXPECT_GT(copied[i], 20) << "no copy of " << row.props[i].model << " at " << row.props[i].at.x;
    }
}

TEST(Models, GarageCarsStandOnTheStageCentredOnItsSpinAxis) {
    // Stage: model in turntable in root; car: model in a carrier tilted like the root.
    eng::MeshData stage = load("res/stage.c3b");
    Node stageNode{{270, 0, 0}, {0, 0, -90}, {170, 170, 170}};
    double topY = -1e9, sumX = 0, sumZ = 0;
    int count = 0;
    for (const eng::MeshVertex& v : stage.vertices) topY = std::max(topY, stageNode.apply(pos(v)).y);
    for (const eng::MeshVertex& v : stage.vertices) {
        V3 t = stageNode.apply(pos(v));
        if (t.y > topY - 0.01) sumX += t.x, sumZ += t.z, ++count;
    }
    EXPECT_NEAR(sumX / count, 0, 0.5);  // the top disc is centred on the turntable's y axis
    EXPECT_NEAR(sumZ / count, 0, 0.5);
    // Where a car's wheels are, in turntable space: carrier (25, 0, 0) at the
    // origin; root (0, -590, 0) tilted 25; turntable at (568, -100, -70) in it.
    Node carrier{{0, 0, 0}, {25, 0, 0}, {1, 1, 1}};
    V3 foot = carrier.apply({568, -320, 170});
    V3 inRoot = foot - V3{0, -590, 0};
    double c = std::cos(-25 * M_PI / 180), s = std::sin(-25 * M_PI / 180);
    inRoot = {inRoot.x, c * inRoot.y - s * inRoot.z, s * inRoot.y + c * inRoot.z};
    V3 inTurntable = inRoot - V3{568, -100, -70};
    EXPECT_NEAR(inTurntable.y, topY, 0.5);
    EXPECT_LT(std::hypot(inTurntable.x, inTurntable.z), 0.5 * (stage.boundsMax[1] - stage.boundsMin[1]) * 170 * 0.5);
}

TEST(Models, CoinIsADiscFacingItsSpinAxis) {
    eng::MeshData m = load("res/coin.c3b");
    double thick = m.boundsMax[0] - m.boundsMin[0];
    EXPECT_NEAR(m.boundsMax[1] - m.boundsMin[1], 0.2, 0.01);
    EXPECT_NEAR(m.boundsMax[2] - m.boundsMin[2], 0.2, 0.01);
    EXPECT_LT(thick, 0.05);
}

}  // namespace
