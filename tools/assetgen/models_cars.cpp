// The cars. Model space: y up, +z the front, x across. The origin is where the
// wheels touch the ground (y = 0 under the tyres), whatever the scale the car
// is drawn at: a car at height h stands on h (the heights convention in
// race/circuit.h). It is also the spin axis of the garage turntable, so every
// car is centred on x = 0, z = 0. The shapes below are drawn with the wheels
// on y = kGround and lifted onto y = 0 as they are written.
#include "models_palette.h"
#include "models_parts.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace gen {

namespace {

using namespace carpal;

constexpr float kGround = -1.55f;

vec2 uvc(int cell) { return {cellU(cell), cellV(cell)}; }

// A point on a four-cornered face by its bilinear coordinates: a-b along the
// bottom edge, d-c along the top edge.
vec3 onFace(const vec3 f[4], float u, float v) {
    vec3 lo = glm::mix(f[0], f[1], u), hi = glm::mix(f[3], f[2], u);
    return glm::mix(lo, hi, v);
}

// A flat decal (window, light, grille) lying just proud of a face.
void decal(MeshBuilder& mb, const vec3 f[4], float u0, float u1, float v0, float v1, int cell) {
    vec3 n = glm::normalize(glm::cross(f[2] - f[0], f[3] - f[1]));
    vec3 off = n * 0.012f;
    mb.quad(onFace(f, u0, v0) + off, onFace(f, u1, v0) + off, onFace(f, u1, v1) + off, onFace(f, u0, v1) + off,
            uvc(cell));
}

// A block with a bottom rectangle and a narrower, shorter top rectangle: the
// shape of every car body part. Returns its four side faces for decals:
// [0] the x- side, [1] the front, [2] the x+ side, [3] the back, each listed
// bottom edge first, as decal() wants.
struct Block {
    vec3 side[4][4];
};

Block block(MeshBuilder& mb, float y0, float y1, float zb0, float zb1, float hwb, float zt0, float zt1, float hwt,
            int bodyCell, int topCell, int bottomCell) {
    vec3 b[4] = {{-hwb, y0, zb0}, {-hwb, y0, zb1}, {hwb, y0, zb1}, {hwb, y0, zb0}};
    vec3 t[4] = {{-hwt, y1, zt0}, {-hwt, y1, zt1}, {hwt, y1, zt1}, {hwt, y1, zt0}};
    vec2 uv[6] = {uvc(bottomCell), uvc(topCell), uvc(bodyCell), uvc(bodyCell), uvc(bodyCell), uvc(bodyCell)};
    mb.hexa(b, t, uv);
    Block out;
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        out.side[i][0] = b[i];
        out.side[i][1] = b[j];
        out.side[i][2] = t[j];
        out.side[i][3] = t[i];
    }
    return out;
}

void wheel(MeshBuilder& mb, float x, float z, float r, float w) {
    float y = kGround + r;
    float sx = x > 0 ? 1.0f : -1.0f;
    vec3 inner(x - sx * w * 0.5f, y, z), outer(x + sx * w * 0.5f, y, z);
    mb.cylinder(inner, outer, r, 8, uvc(Tyre), uvc(Tyre));
    // Hub cap: a smaller disc standing out of the tyre's outer wall.
    mb.cylinder(outer, outer + vec3(sx * 0.025f, 0, 0), r * 0.55f, 8, uvc(Rim), uvc(Rim), float(M_PI) / 8);
}

struct CarShape {
    float len, hw;            // length and half width of the lower body
    float yb, yl;             // bottom and top (belt line) of the lower body
    float nose, tail;         // how far the belt line is drawn in at the front and the back
    float cab0, cab1;         // cabin foot, rear and front z
    float roof0, roof1;       // roof, rear and front z
    float yt;                 // roof height
    float cabHw, roofHw;      // cabin foot and roof half widths
    float wr, ww, zf, zr, xw; // wheels: radius, width, front and rear axle z, centre x
    int body, trim, roof;     // palette cells
};

// Lower body, cabin with its glass, lights, bumpers and four wheels.
void standardCar(MeshBuilder& mb, const CarShape& s) {
    float zf = s.len * 0.5f, zb = -s.len * 0.5f;
    Block lower = block(mb, s.yb, s.yl, zb, zf, s.hw, zb + s.tail, zf - s.nose, s.hw * 0.97f, s.body, s.body, s.trim);
    // Sills in the darker tone along both sides.
    mb.box({-s.hw - 0.015f, s.yb - 0.02f, zb + 0.25f}, {s.hw + 0.015f, s.yb + 0.09f, zf - 0.25f}, uvc(s.trim));

    Block cab = block(mb, s.yl, s.yt, s.cab0, s.cab1, s.cabHw, s.roof0, s.roof1, s.roofHw, s.body, s.roof, s.body);
    decal(mb, cab.side[1], 0.07f, 0.93f, 0.12f, 0.9f, Glass);       // windscreen
    decal(mb, cab.side[3], 0.1f, 0.9f, 0.15f, 0.85f, Glass);        // rear window
    for (int side : {0, 2}) {                                       // side windows, split by a pillar
        bool front = side == 2;  // the x+ face runs from the front to the back
        float a0 = 0.1f, a1 = 0.47f, b0 = 0.53f, b1 = 0.9f;
        decal(mb, cab.side[side], a0, a1, 0.15f, 0.85f, front ? GlassLight : Glass);
        decal(mb, cab.side[side], b0, b1, 0.15f, 0.85f, front ? Glass : GlassLight);
    }

    decal(mb, lower.side[1], 0.06f, 0.27f, 0.5f, 0.85f, Headlight);
    decal(mb, lower.side[1], 0.73f, 0.94f, 0.5f, 0.85f, Headlight);
    decal(mb, lower.side[1], 0.33f, 0.67f, 0.25f, 0.6f, Grille);
    decal(mb, lower.side[3], 0.06f, 0.26f, 0.5f, 0.85f, Taillight);
    decal(mb, lower.side[3], 0.74f, 0.94f, 0.5f, 0.85f, Taillight);
    decal(mb, lower.side[3], 0.38f, 0.62f, 0.2f, 0.45f, Plate);

    float by = s.yb + 0.02f;
    mb.box({-s.hw * 0.95f, by, zf - 0.04f}, {s.hw * 0.95f, by + 0.12f, zf + 0.05f}, uvc(DarkGrey));
    mb.box({-s.hw * 0.95f, by, zb - 0.05f}, {s.hw * 0.95f, by + 0.12f, zb + 0.04f}, uvc(DarkGrey));

    for (float x : {-s.xw, s.xw})
        for (float z : {s.zf, s.zr}) wheel(mb, x, z, s.wr, s.ww);
}

// Lights on the bonnet's front edge as well, so they read from above.
void topLights(MeshBuilder& mb, const CarShape& s, float inset) {
    float zf = s.len * 0.5f - s.nose;
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx * s.hw * 0.5f, x1 = sx * s.hw * 0.88f;
        mb.box({std::min(x0, x1), s.yl - 0.02f, zf - inset}, {std::max(x0, x1), s.yl + 0.02f, zf + 0.005f},
               uvc(Headlight));
        float zt = -s.len * 0.5f + s.tail;
        mb.box({std::min(x0, x1), s.yl - 0.02f, zt - 0.005f}, {std::max(x0, x1), s.yl + 0.02f, zt + inset * 0.7f},
               uvc(Taillight));
    }
}

void yellowCar(MeshBuilder& mb) {
    // A short, tall city hatch with a big glasshouse.
    CarShape s{2.0f, 0.5f, -1.42f, -1.0f, 0.16f, 0.04f, -0.92f, 0.3f, -0.88f, -0.02f, -0.52f,
               0.47f, 0.4f, 0.28f, 0.2f, 0.62f, -0.6f, 0.44f, Yellow, YellowDark, White};
    standardCar(mb, s);
    topLights(mb, s, 0.12f);
    // Roof rails.
    for (float x : {-0.33f, 0.33f}) mb.box({x - 0.03f, -0.52f, -0.8f}, {x + 0.03f, -0.48f, -0.1f}, uvc(DarkGrey));
}

void pinkCar(MeshBuilder& mb) {
    // A round-backed little coupe: a stepped bubble roof and a cream top.
    CarShape s{2.1f, 0.52f, -1.4f, -1.02f, 0.22f, 0.22f, -0.6f, 0.45f, -0.42f, 0.18f, -0.66f,
               0.47f, 0.38f, 0.27f, 0.2f, 0.66f, -0.66f, 0.46f, Pink, PinkDark, Cream};
    standardCar(mb, s);
    // The bubble: a second, smaller roof block on top of the first.
    block(mb, -0.66f, -0.58f, -0.4f, 0.16f, 0.38f, -0.28f, 0.06f, 0.3f, Cream, Cream, Cream);
    topLights(mb, s, 0.12f);
    // Round fenders over each wheel.
    for (float x : {-0.47f, 0.47f})
        for (float z : {0.66f, -0.66f})
            mb.cylinder({x - 0.06f, -1.22f, z}, {x + 0.06f, -1.22f, z}, 0.3f, 6, uvc(PinkDark), uvc(Pink),
                        float(M_PI) / 6);
}

void blueCar(MeshBuilder& mb) {
    // A muscle coupe: a long bonnet, the cabin set back, twin white stripes.
    CarShape s{2.45f, 0.56f, -1.4f, -1.04f, 0.1f, 0.08f, -0.95f, 0.12f, -0.82f, -0.12f, -0.7f,
               0.5f, 0.42f, 0.3f, 0.22f, 0.8f, -0.78f, 0.5f, Blue, BlueDark, Blue};
    standardCar(mb, s);
    topLights(mb, s, 0.1f);
    for (float x : {-0.12f, 0.12f}) {
        mb.box({x - 0.05f, -1.04f, 0.12f}, {x + 0.05f, -1.025f, 1.13f}, uvc(Stripe));
        mb.box({x - 0.05f, -0.7f, -0.8f}, {x + 0.05f, -0.685f, -0.14f}, uvc(Stripe));
    }
    // Bonnet scoop and a ducktail lip.
    block(mb, -1.04f, -0.96f, 0.35f, 0.75f, 0.17f, 0.42f, 0.7f, 0.13f, DarkGrey, Black, DarkGrey);
    block(mb, -1.04f, -0.95f, -1.15f, -1.03f, 0.52f, -1.2f, -1.1f, 0.5f, BlueDark, BlueDark, BlueDark);
}

void sportsCar1(MeshBuilder& mb) {
    // A low red wedge with the cabin well forward and a tall rear wing.
    CarShape s{2.5f, 0.6f, -1.42f, -1.14f, 0.32f, 0.06f, -0.45f, 0.6f, -0.25f, 0.22f, -0.82f,
               0.5f, 0.36f, 0.27f, 0.24f, 0.82f, -0.78f, 0.55f, Red, RedDark, Black};
    standardCar(mb, s);
    topLights(mb, s, 0.1f);
    // Side intakes behind the doors.
    for (float sx : {-1.0f, 1.0f}) {
        float x = sx * 0.6f;
        mb.box({std::min(x, x + sx * 0.015f) - 0.001f, -1.34f, -0.55f}, {std::max(x, x + sx * 0.015f), -1.2f, -0.25f},
               uvc(Black));
    }
    // The wing: two struts and a broad blade.
    for (float x : {-0.35f, 0.35f}) mb.box({x - 0.04f, -1.15f, -1.12f}, {x + 0.04f, -0.78f, -1.02f}, uvc(Black));
    block(mb, -0.8f, -0.74f, -1.3f, -0.96f, 0.62f, -1.28f, -1.0f, 0.62f, Red, Red, RedDark);
    // Engine cover louvres.
    for (int i = 0; i < 3; ++i) {
        float z = -0.45f - 0.14f * float(i);
        mb.box({-0.3f, -1.14f, z - 0.04f}, {0.3f, -1.125f, z + 0.02f}, uvc(Black));
    }
}

void sportsCar2(MeshBuilder& mb) {
    // A long-nosed orange fastback: black roof sloping to the tail, wide hips.
    CarShape s{2.55f, 0.55f, -1.42f, -1.1f, 0.26f, 0.16f, -1.05f, 0.35f, -0.55f, 0.05f, -0.74f,
               0.47f, 0.34f, 0.28f, 0.22f, 0.85f, -0.8f, 0.52f, Orange, OrangeDark, Black};
    standardCar(mb, s);
    topLights(mb, s, 0.12f);
    // Wide rear hips over the back wheels.
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx * 0.42f, x1 = sx * 0.62f;
        mb.box({std::min(x0, x1), -1.32f, -1.12f}, {std::max(x0, x1), -1.1f, -0.45f}, uvc(Orange));
    }
    // Racing number disc on the bonnet and twin exhausts.
    mb.cylinder({0, -1.1f, 0.85f}, {0, -1.09f, 0.85f}, 0.18f, 8, uvc(White), uvc(White));
    for (float x : {-0.2f, 0.2f})
        mb.cylinder({x, -1.3f, -1.27f}, {x, -1.3f, -1.36f}, 0.05f, 6, uvc(Chrome), uvc(Black));
}

void plainSaloon(MeshBuilder& mb) {
    // A three-box family saloon in teal: bonnet, cabin, boot.
    CarShape s{2.35f, 0.52f, -1.41f, -1.02f, 0.08f, 0.08f, -0.6f, 0.45f, -0.45f, 0.22f, -0.6f,
               0.48f, 0.4f, 0.27f, 0.2f, 0.75f, -0.72f, 0.46f, Teal, TealDark, Teal};
    standardCar(mb, s);
    topLights(mb, s, 0.1f);
    // Chrome waist strips.
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx * 0.515f, x1 = sx * 0.535f;
        mb.box({std::min(x0, x1), -1.12f, -1.05f}, {std::max(x0, x1), -1.09f, 1.05f}, uvc(Chrome));
    }
    // Taxi-style roof sign, so it reads apart from the player's cars.
    mb.box({-0.16f, -0.6f, -0.22f}, {0.16f, -0.5f, -0.02f}, uvc(Cream));
}

void truck(MeshBuilder& mb) {
    // A box lorry: green cab in front, a cream box behind, six wheels.
    float hw = 0.6f;
    float zf = 1.45f, zb = -1.45f;
    // Chassis.
    mb.box({-0.5f, -1.36f, zb + 0.05f}, {0.5f, -1.2f, zf - 0.05f}, uvc(DarkGrey));
    // Cab.
    Block cab = block(mb, -1.3f, -0.55f, 0.6f, zf, hw, 0.65f, zf - 0.2f, hw * 0.95f, Green, Green, GreenDark);
    decal(mb, cab.side[1], 0.08f, 0.92f, 0.55f, 0.92f, Glass);
    decal(mb, cab.side[1], 0.08f, 0.3f, 0.1f, 0.3f, Headlight);
    decal(mb, cab.side[1], 0.7f, 0.92f, 0.1f, 0.3f, Headlight);
    decal(mb, cab.side[1], 0.36f, 0.64f, 0.08f, 0.4f, Grille);
    decal(mb, cab.side[0], 0.1f, 0.6f, 0.55f, 0.9f, Glass);
    decal(mb, cab.side[2], 0.4f, 0.9f, 0.55f, 0.9f, Glass);
    // Roof deflector.
    block(mb, -0.55f, -0.43f, 0.7f, 1.1f, 0.55f, 0.72f, 0.9f, 0.5f, GreenDark, GreenDark, GreenDark);
    // Cargo box with a stripe and lights on the back doors.
    Block box = block(mb, -1.25f, -0.35f, zb, 0.55f, hw, zb, 0.55f, hw, Cream, White, CreamDark);
    decal(mb, box.side[0], 0.05f, 0.95f, 0.4f, 0.55f, Green);
    decal(mb, box.side[2], 0.05f, 0.95f, 0.4f, 0.55f, Green);
    decal(mb, box.side[3], 0.05f, 0.2f, 0.05f, 0.2f, Taillight);
    decal(mb, box.side[3], 0.8f, 0.95f, 0.05f, 0.2f, Taillight);
    decal(mb, box.side[3], 0.49f, 0.51f, 0.05f, 0.95f, CreamDark);
    // Headlights on top of the bumper, seen from above.
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx * 0.3f, x1 = sx * 0.55f;
        mb.box({std::min(x0, x1), -1.32f, zf}, {std::max(x0, x1), -1.2f, zf + 0.08f}, uvc(Headlight));
    }
    mb.box({-0.58f, -1.4f, zf - 0.02f}, {0.58f, -1.32f, zf + 0.1f}, uvc(DarkGrey));
    for (float x : {-0.5f, 0.5f})
        for (float z : {1.0f, -0.65f, -1.1f}) wheel(mb, x, z, 0.28f, 0.22f);
}

Image carTexture() {
    Palette p(kCols, kRows, kCellPx);
    struct {
        int cell;
        Rgba c;
    } colours[] = {
        {Yellow, rgb(255, 204, 0)},    {YellowDark, rgb(214, 150, 0)}, {Pink, rgb(255, 102, 170)},
        {PinkDark, rgb(200, 60, 130)}, {Blue, rgb(30, 130, 255)},      {BlueDark, rgb(20, 75, 180)},
        {Red, rgb(235, 35, 35)},       {RedDark, rgb(160, 20, 25)},    {Orange, rgb(255, 130, 0)},
        {OrangeDark, rgb(200, 85, 0)}, {Purple, rgb(150, 70, 220)},    {PurpleDark, rgb(95, 40, 150)},
        {Teal, rgb(0, 180, 165)},      {TealDark, rgb(0, 120, 110)},   {Cream, rgb(255, 240, 205)},
        {CreamDark, rgb(215, 195, 150)}, {White, rgb(250, 250, 250)},  {Silver, rgb(200, 205, 212)},
        {Grey, rgb(140, 144, 150)},    {DarkGrey, rgb(70, 72, 78)},    {Black, rgb(28, 28, 32)},
        {Tyre, rgb(40, 40, 44)},       {Rim, rgb(215, 218, 225)},      {Chrome, rgb(235, 238, 245)},
        {Glass, rgb(40, 70, 110)},     {GlassLight, rgb(90, 140, 190)}, {Headlight, rgb(255, 250, 200)},
        {Taillight, rgb(255, 30, 40)}, {Indicator, rgb(255, 160, 0)},  {Plate, rgb(245, 245, 235)},
        {Stripe, rgb(255, 255, 255)},  {Grille, rgb(45, 45, 50)},      {Green, rgb(60, 190, 60)},
        {GreenDark, rgb(30, 125, 40)}, {Sky, rgb(120, 210, 255)},      {SkyDark, rgb(60, 150, 210)},
        {Lime, rgb(170, 240, 40)},     {Brown, rgb(130, 85, 45)},
    };
    for (auto& c : colours) p.fill(c.cell, c.c);
    return p.image();
}

}  // namespace

void genCars(AssetOut& out) {
    out.write("res/cartexture.jpg", encodeJpeg(carTexture(), 95));
    struct {
        const char* name;
        void (*build)(MeshBuilder&);
    } cars[] = {
        {"res/yellowcar.c3b", yellowCar}, {"res/pinkcar.c3b", pinkCar},       {"res/bluecar.c3b", blueCar},
        {"res/sportscar1.c3b", sportsCar1}, {"res/sportscar2.c3b", sportsCar2}, {"res/truck2.c3b", truck},
        {"res/car1.c3b", plainSaloon},
    };
    for (auto& c : cars) {
        MeshBuilder mb;
        mb.setTransform(glm::translate(glm::mat4(1.0f), vec3(0, -kGround, 0)));
        c.build(mb);
        writeModel(out, c.name, mb);
    }
}

}  // namespace gen
