// The engine's own rules: transforms, draw order, actions' timing, physics
// masks, and what a bad asset does.
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nodes.h"
#include "engine/physics.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_gfx.h"
#include "scratch_dir.h"

using namespace eng;

namespace {

Vec3 apply(const Mat4& m, Vec3 v, float w = 1) { return Vec3(m * Vec4(v, w)); }

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Transform, CarRotationFacesAlongTheRingAndStandsUp) {
    // A car at angle theta turned to (90, 0, theta - 90): its front (+z) runs
    // along the direction of travel (cos theta, -sin theta), its roof (+y) up.
    for (float theta : {0.0f, 37.0f, 90.0f, 180.0f, 271.5f}) {
        Mat4 r = rotationMatrix({90, 0, theta - 90});
        float t = glm::radians(theta);
        expectNear(apply(r, {0, 0, 1}, 0), {std::cos(t), -std::sin(t), 0});
        expectNear(apply(r, {0, 1, 0}, 0), {0, 0, 1});
    }
}

TEST(Transform, TwoDAngleIsClockwiseAndAnchorScaleSkewCompose) {
    auto n = Node::create();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    n->setRotation(90);  // clockwise: +x turns to -y
    expectNear(apply(n->localTransform(), {100, 25, 0}), {200, 50, 0});
    n->setRotation(0);
    n->setScale(2, 3);
    expectNear(apply(n->localTransform(), {0, 0, 0}), {100, 25, 0});
    Rect bb = n->boundingBox();
    EXPECT_FLOAT_EQ(bb.width, 200);
    EXPECT_FLOAT_EQ(bb.height, 150);
    n->setScale(1);
    n->setAnchorPoint({0, 0});
    n->setSkewX(45);
    expectNear(apply(n->localTransform(), {0, 50, 0}), {250, 150, 0});
    // A child's world transform runs through its parent's.
    auto parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(5, 5);
    parent->addChild(child);
    expectNear(apply(child->worldTransform(), {0, 0, 0}), {20, 30, 0});
}

const float kUnitMin[3] = {-1, -1, -1}, kUnitMax[3] = {1, 1, 1};

TEST(DrawOrder, GlobalOrderThenModelsThenFlatThenParticlesAndBatching) {
    DrawList list;
    list.addCamera(Mat4(1.0f));
    Mat4 I(1.0f);
    list.setGlobalZ(0);
    list.addQuad(7, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));  // flat, tree order 1
    list.addQuad(7, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));  // same texture: same batch
    list.addModel(1, 0, I, Vec4(1), kUnitMin, kUnitMax);          // drawn before the flat items
    list.addQuad(9, Blend::Additive, I, 1, 1, 0, 0, 1, 1, Vec4(1), DrawList::Pass::Particles);
    list.addQuad(8, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));
    list.setGlobalZ(-1000);
    list.addQuad(5, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));  // a backdrop, first of all
    list.setSheet(1);
    list.setGlobalZ(0);
    list.addModel(2, 0, I, Vec4(1), kUnitMin, kUnitMax);  // an overlay, after everything, over a cleared depth
    list.addQuad(6, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));
    list.setSheet(2);
    list.addQuad(4, Blend::Alpha, I, 1, 1, 0, 0, 1, 1, Vec4(1));  // no model: no depth cleared or tested
    RecordingGfx gfx;
    list.submit(gfx);
    std::vector<std::string> expected = {"start+depth", "untested5x1", "mesh1",  "tested7x2", "tested8x1",
                                         "untested9x1", "clear",       "mesh2", "tested6x1", "untested4x1"};
    EXPECT_EQ(gfx.calls, expected);
}

TEST(DrawOrder, ModelsOfOneOrderNearestFirst) {
    DrawList list;
    list.addCamera(glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 100.0f));
    auto at = [](float z) { return glm::translate(Mat4(1.0f), Vec3(0, 0, z)); };
    list.addModel(1, 0, at(-40), Vec4(1), kUnitMin, kUnitMax);
    list.addModel(2, 0, at(-5), Vec4(1), kUnitMin, kUnitMax);
    list.addModel(3, 0, at(-20), Vec4(1), kUnitMin, kUnitMax);
    list.setGlobalZ(1);
    list.addModel(4, 0, at(-50), Vec4(1), kUnitMin, kUnitMax);  // a later order stays later
    RecordingGfx gfx;
    list.submit(gfx);
    std::vector<std::string> expected = {"start+depth", "mesh2", "mesh3", "mesh1", "clear", "mesh4"};
    EXPECT_EQ(gfx.calls, expected);
}

// Which quads may be sampled nearest: those whose pixel centres all fall on
// texel centres, seen through the default camera of a 1136 x 640 view (a
// 64 x 32 texture).
TEST(DrawList, OnlyQuadsShowingTexelsOneToAPixelCountAsTexelExact) {
    const PixelRect view{0, 0, 1136, 640};
    const float eye = 320 / std::tan(glm::radians(30.0f));
    const Mat4 camera = glm::perspective(glm::radians(60.0f), 1136.0f / 640, 1.0f, eye * 2 + 2000) *
                        glm::lookAt(Vec3(568, 320, eye), Vec3(568, 320, 0), Vec3(0, 1, 0));
    struct Case {
        const char* name;
        Mat4 world;
        float w, h, u0, v0, u1, v1;
        bool exact;
    };
    auto at = [](float x, float y) { return glm::translate(Mat4(1.0f), Vec3(x, y, 0)); };
    const Case cases[] = {
        {"a 64 x 32 image at a whole pixel", at(100, 200), 64, 32, 0, 0, 1, 1, true},
        {"mirrored", at(100, 200), 64, 32, 1, 0, 0, 1, true},
        {"one frame of a 2 x 1 atlas", at(0, 0), 32, 32, 0.5f, 0, 1, 1, true},
        {"half a pixel off", at(100.5f, 200), 64, 32, 0, 0, 1, 1, false},
        {"scaled up", glm::scale(at(100, 200), Vec3(1.5f, 1.5f, 1)), 64, 32, 0, 0, 1, 1, false},
        {"turned a quarter", glm::rotate(at(100, 200), glm::radians(90.0f), Vec3(0, 0, 1)), 64, 32, 0, 0, 1, 1,
         false},
        {"nearer the eye", glm::translate(at(100, 200), Vec3(0, 0, 50)), 64, 32, 0, 0, 1, 1, false},
        {"from half a texel in", at(100, 200), 64, 32, 0.5f / 64, 0, 1 + 0.5f / 64, 1, false},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.addCamera(camera);
        list.addQuad(1, Blend::Alpha, c.world, c.w, c.h, c.u0, c.v0, c.u1, c.v1, Vec4(1));
        // The quad's own vertices, as the list keeps them.
        struct Capture : RecordingGfx {
            mutable std::vector<FlatVertex> quad;
            bool texelExact(TextureId, const Mat4&, const FlatVertex* v) const override {
                quad.assign(v, v + 4);
                return false;
            }
        } gfx;
        FramePicture picture;
        list.describe(view, gfx, picture);
        ASSERT_EQ(gfx.quad.size(), 4u) << c.name;
        EXPECT_EQ(quadsShowTexelsOneToAPixel(camera, gfx.quad.data(), 4, kQuadIndices, 6, 64, 32, view), c.exact)
            << c.name;
    }
}

// A model redrawn in a region draws only the runs of its triangles whose boxes
// meet it, in their order, in one call; in full, the whole mesh at once.
TEST(DrawList, ARegionDrawsOnlyTheMeshPartsThatMeetIt) {
    // Four triangles, one in each quarter of clip space, in a 100 x 100 view.
    MeshData mesh;
    const float corners[4][2] = {{-0.9f, -0.9f}, {0.5f, -0.9f}, {-0.9f, 0.5f}, {0.5f, 0.5f}};
    for (auto& c : corners) {
        for (int k = 0; k < 3; ++k) {
            MeshVertex v{};
            v.pos[0] = c[0] + (k == 1 ? 0.3f : 0);
            v.pos[1] = c[1] + (k == 2 ? 0.3f : 0);
            mesh.indices.push_back(uint16_t(mesh.vertices.size()));
            mesh.vertices.push_back(v);
        }
    }
    const std::vector<MeshPart> parts = splitIntoParts(mesh, 1);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2].firstIndex, 6u);
    EXPECT_EQ(parts[2].indexCount, 3u);
    EXPECT_FLOAT_EQ(parts[3].boundsMax.x, 0.8f);
    EXPECT_EQ(splitIntoParts(mesh).size(), 1u) << "8 triangles a part by default";

    struct Case {
        const char* name;
        PixelRect clip;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"the lower left quarter", {0, 0, 30, 30}, {"mesh1[0+3]"}},
        {"the lower half: two neighbours in one call", {0, 0, 100, 30}, {"mesh1[0+6]"}},
        {"the left half: the first and the third in one call", {0, 0, 30, 100}, {"mesh1[0+3,6+3]"}},
        {"the upper right quarter: the last part", {70, 70, 30, 30}, {"mesh1[9+3]"}},
        {"the middle, where nothing lies", {45, 45, 5, 5}, {}},
    };
    const float mn[3] = {-0.9f, -0.9f, 0}, mx[3] = {0.8f, 0.8f, 0};
    for (const Case& c : cases) {
        DrawList list;
        list.addCamera(Mat4(1.0f));
        list.addModel(1, 0, Mat4(1.0f), Vec4(1), mn, mx, &parts);
        RecordingGfx gfx;
        FramePicture picture;
        list.describe({0, 0, 100, 100}, gfx, picture);
        list.submitRegions(gfx, {c.clip});
        std::vector<std::string> draws;
        for (auto& call : gfx.calls)
            if (call.rfind("mesh", 0) == 0) draws.push_back(call);
        EXPECT_EQ(draws, c.draws) << c.name;
        gfx.calls.clear();
        list.submit(gfx);
        EXPECT_EQ(gfx.calls.back(), "mesh1") << c.name << ": in full";
    }

    // The parts' screen boxes are kept from frame to frame, but not past a
    // change of the parts under them: here the first part moves to the upper
    // right, where the next frame's region finds it.
    DrawList list;
    std::vector<MeshPart> moving = parts;
    auto drawn = [&](PixelRect clip) {
        list.clear();
        list.addCamera(Mat4(1.0f));
        list.addModel(1, 0, Mat4(1.0f), Vec4(1), mn, mx, &moving);
        RecordingGfx gfx;
        FramePicture picture;
        list.describe({0, 0, 100, 100}, gfx, picture);
        list.submitRegions(gfx, {clip});
        std::vector<std::string> draws;
        for (auto& call : gfx.calls)
            if (call.rfind("mesh", 0) == 0) draws.push_back(call);
        return draws;
    };
    EXPECT_EQ(drawn({70, 70, 30, 30}), std::vector<std::string>{"mesh1[9+3]"});
    moving[0].boundsMin = parts[3].boundsMin;
    moving[0].boundsMax = parts[3].boundsMax;
    EXPECT_EQ(drawn({70, 70, 30, 30}), std::vector<std::string>({"mesh1[0+3,9+3]"}));
}

// The ring round the player's car is drawn over a kept picture of the ground
// and road, without them, only where its depth test would pass everywhere:
// the models of its order that meet the region all lie beyond its plane from
// the eye, and nothing else after it meets the region.
TEST(DrawList, AFlatOverModelsIsOnTopOnlyWhereEveryModelUnderItLiesBeyondIt) {
    // A 100 x 100 view of the plane z = 0 from above, slanted as a race's
    // camera is: the eye at (50, -30, 120).
    const Mat4 camera = glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 500.0f) *
                        glm::lookAt(Vec3(50, -30, 120), Vec3(50, 50, 0), Vec3(0, 1, 0));
    struct Case {
        const char* name;
        float roadTop, pole, ringZ;  // pole: the top of a model at (70, 70), none when 0
        bool boardOverRing;          // a flat of a later order over the ring
        PixelRect region;            // where the ring is
        bool onTop;
    };
    const PixelRect ring{20, 20, 20, 20}, byPole{50, 50, 45, 45};
    const Case cases[] = {
        {"the ring above the road", -1, 0, 0.5f, false, ring, true},
        {"the ring under the road's top", 1, 0, 0.5f, false, ring, false},
        {"level with it, within the margin", 0.45f, 0, 0.5f, false, ring, false},
        {"a pole standing over the ring's region", -1, 30, 0.5f, false, byPole, false},
        {"the pole elsewhere", -1, 30, 0.5f, false, ring, true},
        {"a board of a later order over it", -1, 0, 0.5f, true, ring, false},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.setCamera(list.addCamera(camera));
        const float mn[3] = {0, 0, -3}, mx[3] = {100, 100, c.roadTop};
        list.setSource(&c);
        list.addModel(1, 0, Mat4(1.0f), Vec4(1), mn, mx);
        if (c.pole > 0) {
            const float pmn[3] = {65, 65, 0}, pmx[3] = {75, 75, c.pole};
            list.setSource(&c.pole);
            list.addModel(2, 0, Mat4(1.0f), Vec4(1), pmn, pmx);
        }
        // The ring under the whole view, as if over the whole road.
        list.setSource(&c.ringZ);
        list.addQuad(3, Blend::Alpha, glm::translate(Mat4(1.0f), Vec3(0, 0, c.ringZ)), 100, 100, 0, 0, 1, 1, Vec4(1));
        if (c.boardOverRing) {
            list.setGlobalZ(1);
            list.setSource(&c.boardOverRing);
            list.addQuad(4, Blend::Alpha, glm::translate(Mat4(1.0f), Vec3(10, 10, 2)), 40, 40, 0, 0, 1, 1, Vec4(1));
        }
        list.setGlobalZ(2);
        list.setSource(&c.region);
        const float cmn[3] = {10, 10, 0}, cmx[3] = {20, 20, 5};
        list.addModel(5, 0, Mat4(1.0f), Vec4(1), cmn, cmx);  // the car, above the backdrop
        RecordingGfx gfx;
        FramePicture picture;
        list.describe({0, 0, 100, 100}, gfx, picture);
        const size_t split = list.backdropSplit();
        ASSERT_GT(split, 0u) << c.name;
        ASSERT_LT(list.firstOverModels(), split) << c.name;
        EXPECT_EQ(list.overModelsOnTop(c.region, split), c.onTop) << c.name;
    }
}

namespace {

// A 100 x 100 view seen straight on, a unit a pixel; texture 5 is a 100 x 100
// image and 6 a 20 x 20 one, both shown texel-exact where a quad puts them one
// texel a pixel on whole pixels.
const PixelRect kView{0, 0, 100, 100};
const Mat4 kPixels = glm::ortho(0.0f, 100.0f, 0.0f, 100.0f, -1.0f, 1.0f);

struct TexelGfx : RecordingGfx {
    bool texelExact(TextureId id, const Mat4& vp, const FlatVertex* quad) const override {
        const int size = id == 5 ? 100 : id == 6 ? 20 : 0;
        return size > 0 && quadsShowTexelsOneToAPixel(vp, quad, 4, kQuadIndices, 6, size, size, kView);
    }
};

Mat4 at(float x, float y) { return glm::translate(Mat4(1.0f), Vec3(x, y, 0)); }

std::vector<std::string> drawInRegions(DrawList& list, const std::vector<PixelRect>& regions) {
    TexelGfx gfx;
    FramePicture picture;
    list.describe(kView, gfx, picture);
    list.submitRegions(gfx, regions);
    return gfx.calls;
}

}  // namespace

// What a kept picture may hold: the orders under the last one with models
// when they hold two items or more, or one image the window's scale filters
// (one shown texel-exact costs a copy as it is); without models, the first
// order under the rest.
TEST(DrawList, TheBackdropKeptIsWhatLiesUnderTheLastModelsOrScaledAlone) {
    struct Case {
        const char* name;
        float imageScale;  // the backdrop image, texture 5 (100 x 100)
        bool secondUnder;  // a second image in an order of its own under the models
        bool models;       // an order of models, then a sprite over them
        size_t split;
    };
    const Case cases[] = {
        {"an exact image under models", 1, false, true, 0},
        {"a scaled image under models", 1.5f, false, true, 1},
        {"two images under models", 1, true, true, 2},
        {"an exact image under sprites alone", 1, false, false, 0},
        {"a scaled image under sprites alone", 1.5f, false, false, 1},
        {"two orders of images, no models: the first", 1.5f, true, false, 1},
    };
    const float mn[3] = {40, 40, 0}, mx[3] = {60, 60, 10};
    for (const Case& c : cases) {
        DrawList list;
        list.setCamera(list.addCamera(kPixels));
        list.setGlobalZ(-2);
        list.setSource(&c);
        list.addQuad(5, Blend::Opaque, glm::scale(Mat4(1.0f), Vec3(c.imageScale)), 100, 100, 0, 0, 1, 1, Vec4(1));
        if (c.secondUnder) {
            list.setGlobalZ(-1);
            list.setSource(&c.secondUnder);
            list.addQuad(6, Blend::Alpha, at(10, 10), 20, 20, 0, 0, 1, 1, Vec4(1));
        }
        list.setGlobalZ(0);
        if (c.models) {
            list.setSource(&c.models);
            list.addModel(1, 0, Mat4(1.0f), Vec4(1), mn, mx);
        }
        list.setSource(&c.split);
        list.addQuad(6, Blend::Alpha, at(50, 50), 20, 20, 0, 0, 1, 1, Vec4(1));
        TexelGfx gfx;
        FramePicture picture;
        list.describe(kView, gfx, picture);
        EXPECT_EQ(list.backdropSplit(), c.split) << c.name;
    }
}

// A region is painted in the background colour first, unless the first thing
// drawn there is an opaque image in its own colours, texel-exact, over all of it.
TEST(DrawList, ARegionSkipsItsClearOnlyUnderAnOpaqueImageCoveringIt) {
    struct Case {
        const char* name;
        std::function<void(DrawList&)> add;
        bool cleared;
    };
    const Vec4 white(1), tinted(1, 0.5f, 0.5f, 1);
    const Case cases[] = {
        {"an opaque backdrop", [&](DrawList& l) { l.addQuad(5, Blend::Opaque, at(0, 0), 100, 100, 0, 0, 1, 1, white); },
         false},
        {"a small opaque image over the region",
         [&](DrawList& l) { l.addQuad(6, Blend::Opaque, at(10, 10), 20, 20, 0, 0, 1, 1, white); }, false},
        {"blended", [&](DrawList& l) { l.addQuad(5, Blend::Alpha, at(0, 0), 100, 100, 0, 0, 1, 1, white); }, true},
        {"tinted", [&](DrawList& l) { l.addQuad(5, Blend::Opaque, at(0, 0), 100, 100, 0, 0, 1, 1, tinted); }, true},
        {"short of the region by a pixel",
         [&](DrawList& l) { l.addQuad(6, Blend::Opaque, at(11, 10), 20, 20, 0, 0, 1, 1, white); }, true},
        {"not texel-exact",
         [&](DrawList& l) {
             l.addQuad(5, Blend::Opaque, glm::scale(at(0, 0), Vec3(1.5f, 1.5f, 1)), 100, 100, 0, 0, 1, 1, white);
         },
         true},
        {"beyond the depth range",
         [&](DrawList& l) {
             l.addQuad(5, Blend::Opaque, glm::translate(at(0, 0), Vec3(0, 0, -3)), 100, 100, 0, 0, 1, 1, white);
         },
         true},
        {"over a sprite drawn first",
         [&](DrawList& l) {
             l.addQuad(7, Blend::Alpha, at(12, 12), 4, 4, 0, 0, 1, 1, white);
             l.setGlobalZ(1);
             l.addQuad(5, Blend::Opaque, at(0, 0), 100, 100, 0, 0, 1, 1, white);
         },
         true},
        {"nothing there", [](DrawList&) {}, true},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.addCamera(kPixels);
        c.add(list);
        std::vector<std::string> calls = drawInRegions(list, {{10, 10, 20, 20}});
        const bool cleared = std::find(calls.begin(), calls.end(), "fill 10,10,20x20") != calls.end();
        EXPECT_EQ(cleared, c.cleared) << c.name;
    }
}

// Disjoint regions drawn together: what lies inside them unclipped, in one
// batch across them; a texel-exact backdrop as its pieces in the regions; what
// crosses a region's edge clipped to each region it meets, a run of such
// items sharing a draw once in each region, with those that meet it; depth set
// far where an order with models draws.
TEST(DrawList, RegionsAreDrawnTogetherAndClippedOnlyWhereNeeded) {
    DrawList list;
    list.addCamera(kPixels);
    const Vec4 white(1);
    list.setGlobalZ(-1);
    list.addQuad(5, Blend::Opaque, at(0, 0), 100, 100, 0, 0, 1, 1, white);
    list.setGlobalZ(0);
    const float mn[3] = {0, 0, -0.5f}, mx[3] = {100, 100, 0.5f};
    list.addModel(1, 0, Mat4(1.0f), white, mn, mx);            // across both regions
    list.addQuad(7, Blend::Alpha, at(14, 14), 4, 4, 0, 0, 1, 1, white);  // inside the first
    list.addQuad(7, Blend::Alpha, at(64, 64), 4, 4, 0, 0, 1, 1, white);  // inside the second
    list.addQuad(8, Blend::Alpha, at(25, 12), 10, 4, 0, 0, 1, 1, white);  // over the first one's right edge
    list.addQuad(8, Blend::Alpha, at(26, 20), 40, 45, 0, 0, 1, 1, white);  // over both
    list.addQuad(8, Blend::Alpha, at(57, 70), 6, 4, 0, 0, 1, 1, white);    // over the second one's left edge
    const std::vector<std::string> expected = {
        "unclipped",    "untested5x2",  "depth 10,10,20x20 60,60,20x20",
        "clip 10,10",   "mesh1",        "clip 60,60",
        "mesh1",        "unclipped",    "tested7x2",
        "clip 10,10",   "tested8x2",    "clip 60,60",
        "tested8x2",    "unclipped"};
    EXPECT_EQ(drawInRegions(list, {{10, 10, 20, 20}, {60, 60, 20, 20}}), expected);
}

// Where the backend sets depth far under the flats drawn before the first
// model, a backdrop covering a region readies its depth as it draws: no depth
// fill there, and the flats over the models keep the depth the models wrote.
TEST(DrawList, ABackdropCoveringARegionSetsItsDepthFarAsItDraws) {
    struct FarGfx : TexelGfx {
        bool setFarDepthUnderFlats(bool on) override {
            calls.push_back(on ? "far under flats" : "depth kept");
            return true;
        }
    };
    DrawList list;
    list.addCamera(kPixels);
    const Vec4 white(1);
    list.setGlobalZ(-1);
    list.addQuad(6, Blend::Opaque, at(10, 10), 20, 20, 0, 0, 1, 1, white);  // covers the first region only
    list.setGlobalZ(0);
    const float mn[3] = {0, 0, -0.5f}, mx[3] = {100, 100, 0.5f};
    list.addModel(1, 0, Mat4(1.0f), white, mn, mx);
    list.addQuad(7, Blend::Alpha, at(14, 14), 4, 4, 0, 0, 1, 1, white);
    FarGfx gfx;
    FramePicture picture;
    list.describe(kView, gfx, picture);
    list.submitRegions(gfx, {{10, 10, 20, 20}, {60, 60, 20, 20}});
    const std::vector<std::string> expected = {
        "far under flats", "filldepth 60,60,20x20", "unclipped", "untested6x1", "depth kept",
        "clip 10,10",      "mesh1",                  "clip 60,60", "mesh1",       "unclipped",
        "tested7x1",       "unclipped"};
    EXPECT_EQ(gfx.calls, expected);
}

// A model's screen box is the box round its vertices' distinct positions, which
// a model turned aslant fills far better than the box round its bounds, and
// it follows the model as it turns.
TEST(DrawList, AModelsBoxHugsItsPositionsAsItTurns) {
    MeshData diamond;  // four points in a plane facing the camera
    for (auto [x, y] : {std::pair{-20.0f, 0.0f}, {20, 0}, {0, -20}, {0, 20}, {20, 0}}) {
        MeshVertex v{};
        v.pos[0] = x;
        v.pos[1] = y;
        diamond.vertices.push_back(v);
    }
    const std::vector<Vec3> positions = distinctPositions(diamond);
    ASSERT_EQ(positions.size(), 4u) << "a position shared by two vertices once";
    const float mn[3] = {-20, -20, 0}, mx[3] = {20, 20, 0};
    DrawList list;
    auto box = [&](float degrees, const std::vector<Vec3>* points) {
        list.clear();
        list.addCamera(kPixels);
        const Mat4 world = glm::rotate(at(50, 50), glm::radians(degrees), Vec3(0, 0, 1));
        list.addModel(1, 0, world, Vec4(1), mn, mx, nullptr, points);
        RecordingGfx gfx;
        FramePicture picture;
        list.describe(kView, gfx, picture);
        return picture.items.at(0).box;
    };
    // The diamond seen square on, then turned 45 degrees (a square's corners
    // on its bounds' diagonals), a pixel wider on every side.
    EXPECT_EQ(box(0, &positions), (PixelRect{29, 29, 42, 42}));
    const int half = int(std::ceil(20 / std::sqrt(2.0f)));
    EXPECT_EQ(box(45, &positions), (PixelRect{50 - half - 1, 50 - half - 1, 2 * half + 2, 2 * half + 2}));
    EXPECT_EQ(box(45, nullptr), (PixelRect{20, 20, 60, 60})) << "its bounds turned: 28 pixels out, clamped";
    EXPECT_EQ(box(0, &positions), (PixelRect{29, 29, 42, 42})) << "turned back";
}

// A mesh whose every triangle samples one point amid one colour of its
// texture (a palette's swatch centre) looks the same sampled nearest; a
// point near a swatch's edge, in a noisy swatch, or a triangle spread over
// the texture does not.
TEST(DrawList, OnlyMeshesSamplingPointsAmidOneColourCanBeSampledNearest) {
    // 16 x 16: four swatches of 8 x 8, the lower right one noisy.
    ImageRgba palette;
    palette.width = palette.height = 16;
    palette.pixels.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &palette.pixels[size_t(y * 16 + x) * 4];
            const int swatch = (y / 8) * 2 + x / 8;
            p[0] = uint8_t(60 * swatch + (swatch == 3 ? (x * 7 + y * 3) % 5 : 0));
            p[1] = p[2] = 100;
            p[3] = 255;
        }
    const std::vector<bool> amid = texelsAmidOneColour(palette);
    auto mesh = [](std::vector<std::array<float, 2>> uvs) {
        MeshData m;
        for (const auto& uv : uvs) {
            MeshVertex v{};
            v.uv[0] = uv[0];
            v.uv[1] = uv[1];
            m.indices.push_back(uint16_t(m.vertices.size()));
            m.vertices.push_back(v);
        }
        return m;
    };
    const float c0 = 4 / 16.0f, c1 = 12 / 16.0f;  // swatch centres, on a texel corner
    struct Case {
        const char* name;
        MeshData mesh;
        bool nearest;
    };
    const Case cases[] = {
        {"two faces on two swatch centres", mesh({{c0, c0}, {c0, c0}, {c0, c0}, {c1, c0}, {c1, c0}, {c1, c0}}), true},
        {"a face a texel from its swatch's edge", mesh({{7.5f / 16, c0}, {7.5f / 16, c0}, {7.5f / 16, c0}}), false},
        {"a face on the noisy swatch", mesh({{c1, c1}, {c1, c1}, {c1, c1}}), false},
        {"a face spread over one swatch", mesh({{c0, c0}, {c0 + 0.01f, c0}, {c0, c0}}), false},
        {"a face on the image's border", mesh({{0, c0}, {0, c0}, {0, c0}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointsLieAmidOneColour(pointsSampled(c.mesh), amid, 16, 16), c.nearest) << c.name;
    EXPECT_EQ(pointsSampled(cases[0].mesh).size(), 2u) << "each point once";
}

TEST(DrawOrder, ChildrenByLocalZThenOrderOfAdding) {
    auto parent = Node::create();
    std::vector<Node*> added;
    for (int z : {3, -1, 3, 0, -1}) {
        auto c = Node::create();
        added.push_back(c.get());
        parent->addChild(c, z);
    }
    parent->sortChildrenIfNeeded();
    std::vector<Node*> order;
    for (auto& c : parent->children()) order.push_back(c.get());
    std::vector<Node*> expected = {added[1], added[4], added[3], added[0], added[2]};
    EXPECT_EQ(order, expected);
}

namespace {

// Runs the director's frames on a node's actions.
int framesUntil(Node& node, const std::function<bool()>& done, int limit = 2000) {
    for (int f = 1; f <= limit; ++f) {
        Director::get().step();
        if (done()) return f;
    }
    (void)node;
    return -1;
}

}  // namespace

TEST(Actions, DurationsAreWholeFramesAndSequencesKeepTheirLength) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Action>(bool& flag)> make;
        int frames;
    };
    std::vector<Case> cases = {
        {"delay 0.5 s", [](bool& f) { return sequence({delay(0.5f), callFunc([&f] { f = true; })}); }, 30},
        {"hammer: wait 1.5 s, move 0.3 s",
         [](bool& f) { return sequence({delay(1.5f), moveTo(0.3f, {1, 1}), callFunc([&f] { f = true; })}); }, 108},
        {"shake: 15 x (0.03 + 0.03) then 0.01",
         [](bool& f) {
             return sequence({repeat(sequence({moveBy(0.03f, {3, 0}), moveBy(0.03f, {-3, 0})}), 15),
                              moveTo(0.01f, {0, 0}), callFunc([&f] { f = true; })});
         },
         55},
        {"zero-length fade then call", [](bool& f) { return sequence({fadeOut(0), callFunc([&f] { f = true; })}); }, 1},
    };
    for (auto& c : cases) {
        auto node = Node::create();
        bool flag = false;
        node->runAction(c.make(flag));
        EXPECT_EQ(framesUntil(*node, [&] { return flag; }), c.frames) << c.name;
        node->stopAllActions();
    }
}

TEST(Actions, ForeverRepeatedCallRunsThreeTimesAFrameAndMovesAddUp) {
    auto node = Node::create();
    int calls = 0;
    node->runAction(repeatForever(callFunc([&] { ++calls; })));
    for (int i = 0; i < 10; ++i) Director::get().step();
    EXPECT_EQ(calls, 30);
    node->stopAllActions();
    // Two moves started on top of each other both arrive.
    node->runAction(moveBy(0.1f, {-1136, 0}));
    Director::get().step();
    node->runAction(moveBy(0.1f, {-1136, 0}));
    for (int i = 0; i < 12; ++i) Director::get().step();
    EXPECT_NEAR(node->position().x, -2272, 1e-2);
    // Pausing holds every action.
    node->runAction(moveBy(1.0f, {60, 0}));
    Director::get().pause();
    for (int i = 0; i < 5; ++i) Director::get().step();
    EXPECT_NEAR(node->position().x, -2272, 1e-2);
    Director::get().resume();
    Director::get().step();
    EXPECT_NEAR(node->position().x, -2271, 1e-2);
    node->stopAllActions();
}

TEST(Physics, MasksDecideWhoTouchesAndWhoCollides) {
    struct Case {
        const char* name;
        uint32_t collisionA, testA, collisionB, testB;
        bool dynamicB;
        bool contact;
    };
    std::vector<Case> cases = {
        {"player and opponent", 1, 1, 2, 1, false, true},
        {"no contact-test bits", 1, 0, 2, 0, false, false},
        {"two dynamic bodies", 1, 1, 2, 1, true, true},
    };
    for (auto& c : cases) {
        auto scene = Scene::createWithPhysics();
        int begun = 0;
        scene->physicsWorld()->addContactListener([&](PhysicsContact&) {
            ++begun;
            return true;
        });
        auto make = [&](uint32_t collision, uint32_t test, bool dynamic, float x) {
            BoxBodyDesc d;
            d.size = {40, 40};
            d.collision = collision;
            d.contactTest = test;
            d.dynamic = dynamic;
            d.gravity = false;
            auto n = Node::create();
            n->setPosition(x, 0);
            n->setPhysicsBody(PhysicsBody::createBox(d));
            scene->addChild(n);
            return n;
        };
        auto a = make(c.collisionA, c.testA, true, 0);
        auto b = make(c.collisionB, c.testB, c.dynamicB, 300);
        scene->onEnter();
        scene->physicsWorld()->step(1 / 60.0f);
        EXPECT_EQ(begun, 0) << c.name;
        b->setPosition(20, 0);  // moved onto the other: the next step sees it
        scene->physicsWorld()->step(1 / 60.0f);
        EXPECT_EQ(begun, c.contact ? 1 : 0) << c.name;
        scene->onExit();
    }
    // Two static bodies on top of each other: nothing at all.
    auto scene = Scene::createWithPhysics();
    int begun = 0;
    scene->physicsWorld()->addContactListener([&](PhysicsContact&) { return ++begun, true; });
    for (int i = 0; i < 2; ++i) {
        BoxBodyDesc d;
        d.size = {40, 40};
        d.contactTest = 1;
        d.dynamic = false;
        auto n = Node::create();
        n->setPhysicsBody(PhysicsBody::createBox(d));
        scene->addChild(n);
    }
    scene->onEnter();
    scene->physicsWorld()->step(1 / 60.0f);
    EXPECT_EQ(begun, 0);
    scene->onExit();
}

namespace {
std::vector<std::string> gWarnings;
void collect(const std::string& line) { gWarnings.push_back(line); }
}  // namespace

// What a screen that went away was the last to use is let go; what another
// still holds stays cached.
TEST(Assets, ReleaseUnusedKeepsOnlyWhatSomeoneHolds) {
    Assets assets;
    assets.setRoot(scratch::freshDir("unused"));
    trace::setWarningSink(collect);
    std::shared_ptr<Texture> held = assets.texture("res/held.png");
    std::weak_ptr<Texture> dropped = assets.texture("res/dropped.png");
    std::shared_ptr<Mesh> model = assets.mesh("res/held.c3b");
    std::weak_ptr<Mesh> droppedModel = assets.mesh("res/dropped.c3b");
    EXPECT_FALSE(dropped.expired()) << "cached until released";
    assets.releaseUnused();
    trace::setWarningSink(nullptr);
    EXPECT_TRUE(dropped.expired());
    EXPECT_TRUE(droppedModel.expired());
    EXPECT_EQ(assets.texture("res/held.png"), held);
    EXPECT_EQ(assets.mesh("res/held.c3b"), model);
    // Only images of a size at least: a placeholder is 64 x 64.
    std::weak_ptr<Texture> small = assets.texture("res/small.png");
    assets.releaseUnused(64 * 64 * 4 + 1);
    EXPECT_FALSE(small.expired());
    assets.releaseUnused(64 * 64 * 4);
    EXPECT_TRUE(small.expired());
}

// An image let go and asked for again comes back as it was; one asked for
// later stays cached through the next release, for the screen that asked.
TEST(Assets, ReleasedImagesComeBackAndImagesForLaterWaitOneRelease) {
    Assets assets;
    const std::string dir = scratch::freshDir("for-later");
    assets.setRoot(dir);
    ImageRgba image{3, 2, std::vector<uint8_t>(3 * 2 * 4, 255)};
    image.pixels[3] = 0;  // one see-through pixel
    std::vector<uint8_t> png;
    ASSERT_TRUE(Assets::encodePng(image, png));
    for (const char* name : {"a.png", "b.png"}) std::ofstream(dir + "/" + name, std::ios::binary).write(
        reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    trace::setWarningSink(collect);
    gWarnings.clear();
    std::weak_ptr<Texture> first = assets.texture("a.png");
    assets.releaseUnused();
    EXPECT_TRUE(first.expired());
    std::shared_ptr<Texture> again = assets.texture("a.png");
    EXPECT_FALSE(again->placeholder);
    EXPECT_EQ(again->width, 3);
    EXPECT_EQ(again->height, 2);
    EXPECT_FALSE(again->opaque);
    again.reset();

    std::weak_ptr<Texture> cached = assets.texture("a.png");
    assets.decodeForLater({"a.png", "b.png"});
    assets.releaseUnused();  // the change to the screen that asked
    EXPECT_FALSE(cached.expired()) << "kept for the screen that asked";
    assets.releaseUnused();  // and the change after it
    EXPECT_TRUE(cached.expired());
    EXPECT_EQ(assets.decodeCounts().unused, 0) << "the image decoded for later is let go too";
    const int read = assets.decodeCounts().onTheSpot;
    EXPECT_FALSE(assets.texture("b.png")->placeholder);
    EXPECT_EQ(assets.decodeCounts().onTheSpot, read + 1) << "read again once let go";
    trace::setWarningSink(nullptr);
    EXPECT_TRUE(gWarnings.empty());
}

namespace {
// A screen that goes to the next one when touched.
class TouchToLeave : public Layer {
public:
    std::function<void()> leave;
    void onTouchesBegan(const std::vector<Touch>&) override { leave(); }
};

std::shared_ptr<Scene> screenShowing(std::vector<std::string> images, std::shared_ptr<Layer> layer = Layer::create()) {
    auto scene = Scene::create();
    for (const std::string& name : images) layer->addChild(Sprite::create(name));
    scene->addChild(layer);
    return scene;
}
}  // namespace

// A touch that changes the screen holds the old one until it is handled:
// what only the old screen showed is let go after that, what both show stays.
TEST(Director, AScreenLeftByATouchLetsGoOfItsImagesOnceItHasGone) {
    Director& director = Director::get();
    const std::string saved = director.assets().root();
    director.assets().setRoot(scratch::freshDir("left-by-touch"));
    trace::setWarningSink(collect);  // the images are placeholders
    auto leaving = std::make_shared<TouchToLeave>();
    leaving->setTouchEnabled(true);
    leaving->leave = [] { Director::get().replaceScene(screenShowing({"res/both.png"})); };
    director.runWithScene(screenShowing({"res/old.png", "res/both.png"}, leaving));
    std::weak_ptr<Texture> old = director.assets().texture("res/old.png");
    std::weak_ptr<Texture> both = director.assets().texture("res/both.png");
    leaving.reset();

    director.touchesBegan({{1, {10, 10}, {10, 10}}});
    director.step();
    director.releaseFreedMemory();
    EXPECT_TRUE(old.expired()) << "the old screen's own image";
    EXPECT_FALSE(both.expired());
    EXPECT_EQ(director.assets().texture("res/both.png"), both.lock()) << "the same texture, not read again";

    director.replaceScene(screenShowing({}));
    trace::setWarningSink(nullptr);
    director.assets().setRoot(saved);
}

namespace {
// A screen with a backdrop of two images under a third: its frames keep a
// picture of the backdrop.
std::shared_ptr<Scene> screenWithBackdrop() {
    auto layer = Layer::create();
    for (float z : {-2.0f, -2.0f, 0.0f}) {
        auto s = Sprite::create("res/any.png");
        s->setGlobalZOrder(z);
        layer->addChild(s);
    }
    return screenShowing({}, layer);
}
}  // namespace

// The texture for a picture of the view, made ahead (by the splash, for the
// garage): the next screen keeps its picture in it, not in one made in its
// first frame; made for a screen that keeps none, it goes with the change
// after that one.
TEST(Director, APictureMadeAheadServesTheNextScreenOnly) {
    Director& d = Director::get();
    const std::string saved = d.assets().root();
    d.assets().setRoot(scratch::freshDir("picture-ahead"));
    trace::setWarningSink(collect);  // the images are placeholders
    RecordingGfx gfx;
    d.setGfx(&gfx);
    d.setWindowSize({1136, 640}, {1136, 640});
    d.runWithScene(screenShowing({}));
    d.render(1);
    d.readyViewPicture();
    ASSERT_EQ(gfx.viewPictures.size(), 1u);
    const TextureId ahead = gfx.viewPictures[0];
    d.render(1);
    EXPECT_EQ(gfx.viewPictures.size(), 1u) << "kept while the screen it was made on runs";
    d.replaceScene(screenWithBackdrop());
    d.render(0);  // in full
    d.render(1);
    EXPECT_EQ(gfx.viewPictures, std::vector<TextureId>{ahead}) << "the next screen keeps its picture in it";

    d.replaceScene(screenShowing({}));
    d.render(1);
    EXPECT_TRUE(gfx.viewPictures.empty());
    d.readyViewPicture();
    d.replaceScene(screenShowing({}));  // keeps no picture
    d.render(1);
    EXPECT_EQ(gfx.viewPictures.size(), 1u);
    d.replaceScene(screenWithBackdrop());
    EXPECT_TRUE(gfx.viewPictures.empty()) << "gone with the change after the one it was made for";
    d.render(0);
    EXPECT_EQ(gfx.viewPictures.size(), 1u) << "a picture made in the first frame";

    d.shutdown();
    EXPECT_TRUE(gfx.viewPictures.empty());
    d.setGfx(nullptr);
    trace::setWarningSink(nullptr);
    d.assets().setRoot(saved);
}

// Effects let go of at a screen change: one still sounding plays to its end
// and is freed after, one that has stopped is freed at once, and either plays
// again when asked.
TEST(Audio, AnEffectLetGoOfWhileSoundingFinishesFirst) {
    Director& director = Director::get();
    const std::string saved = director.assets().root();
    director.assets().setRoot(LAPTAP_ASSET_DIR);
    Audio& audio = Audio::get();
    audio.open(Audio::Device::Dummy);
    ASSERT_TRUE(audio.hasDevice());
    const char* crash = "res/accident.wav";  // 1.4 s
    audio.playEffect(crash);
    audio.playEffect("res/little.wav");
    audio.stopAllEffects();
    audio.playEffect(crash);
    audio.releaseUnused();
    EXPECT_EQ(audio.cachedEffects(), 0u);
    EXPECT_EQ(audio.sustainedEffects(), 1u) << "the stopped one freed, the sounding one waits";
    EXPECT_EQ(Mix_Playing(-1), 1) << "not cut";
    audio.freeStopped();
    EXPECT_EQ(audio.sustainedEffects(), 1u);
    // Asked again while it sounds: taken back, not read again.
    audio.playEffect(crash);
    EXPECT_EQ(audio.sustainedEffects(), 0u);
    EXPECT_EQ(audio.cachedEffects(), 1u);
    EXPECT_EQ(Mix_Playing(-1), 2);
    audio.releaseUnused();
    for (int waited = 0; waited < 5000 && Mix_Playing(-1); waited += 10) SDL_Delay(10);
    ASSERT_EQ(Mix_Playing(-1), 0) << "the sound ended";
    audio.freeStopped();
    EXPECT_EQ(audio.sustainedEffects(), 0u);
    audio.playEffect(crash);
    EXPECT_EQ(Mix_Playing(-1), 1) << "read again and played";
    audio.close();
    director.assets().setRoot(saved);
}

TEST(Assets, MissingAndCorruptFilesGivePlaceholdersAndOneWarning) {
    std::string dir = scratch::freshDir("assets");
    std::filesystem::create_directories(dir + "/res");
    std::ofstream(dir + "/res/broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";
    std::ofstream(dir + "/res/short.c3b", std::ios::binary) << "LTM3\x01";
    Assets assets;
    assets.setRoot(dir);
    trace::setWarningSink(collect);
    struct Case {
        const char* file;
        bool model;
    };
    for (Case c : {Case{"res/missing.png", false}, Case{"res/broken.png", false}, Case{"res/missing.c3b", true},
                   Case{"res/short.c3b", true}}) {
        gWarnings.clear();
        if (c.model) {
            auto m = assets.mesh(c.file);
            EXPECT_TRUE(m->placeholder && m->id == 0) << c.file;
            assets.mesh(c.file);  // cached: no second warning
        } else {
            auto t = assets.texture(c.file);
            EXPECT_TRUE(t->placeholder) << c.file;
            EXPECT_EQ(t->width, 64) << c.file;
            assets.texture(c.file);
        }
        ASSERT_EQ(gWarnings.size(), 1u) << c.file;
        EXPECT_NE(gWarnings[0].find(c.file), std::string::npos) << gWarnings[0];
    }
    trace::setWarningSink(nullptr);
}

namespace {

class TouchLog : public Layer {
public:
    std::vector<std::string> events;
    void onTouchesBegan(const std::vector<Touch>& t) override { log("began", t); }
    void onTouchesEnded(const std::vector<Touch>& t) override { log("ended", t); }
    void onActionBegan(int action) override { events.push_back("began " + std::to_string(action)); }
    void onActionEnded(int action) override { events.push_back("ended " + std::to_string(action)); }
    void log(const char* what, const std::vector<Touch>& t) {
        events.push_back(std::string(what) + (t.front().location.x < Director::get().winSize().width / 2 ? " left" : " right"));
    }
};

}  // namespace

// Keys and pad buttons bound to one action hold it together: it begins with
// the first and ends with the last. An unbound key does nothing where no
// button is in view.
TEST(Input, BoundKeysAndPadsHoldTheirActionWhileAnyOfThemIsDown) {
    Director& d = Director::get();
    d.setWindowSize({1136, 640}, {1136, 640});
    auto scene = Scene::create();
    auto layer = std::make_shared<TouchLog>();
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    d.runWithScene(scene);
    ActionBindings bindings;
    bindings.bindKey("Left", 1);
    bindings.bindPad(PadButton::LeftTrigger, 1);
    bindings.bindKey("d", 2);
    bindings.bindPad(PadButton::A, 2);
    InputRouter input(bindings);
    input.key(SDLK_LEFT, true);
    input.pad(PadButton::LeftTrigger, true);  // the same action held twice: it begins once
    input.key(SDLK_d, true);
    input.key(SDLK_LEFT, false);                // the trigger still holds action 1
    input.pad(PadButton::LeftTrigger, false);
    input.key(SDLK_d, false);
    input.key(SDLK_d, false);                   // a release without a press does nothing
    input.pad(PadButton::A, true);              // A holds its action where no button is in view
    input.pad(PadButton::A, false);
    input.key(SDLK_RIGHT, true);                // bound to nothing
    input.key(SDLK_RIGHT, false);
    std::vector<std::string> expected = {"began 1", "began 2", "ended 1", "ended 2", "began 2", "ended 2"};
    EXPECT_EQ(layer->events, expected);
    // A mouse press is a touch with the origin turned to the bottom left.
    layer->events.clear();
    input.down(0, 900, 100);
    input.up(0, 100, 100);
    expected = {"began right", "ended left"};
    EXPECT_EQ(layer->events, expected);
    d.shutdown();
}

TEST(Log, PrintableKeepsTextAndWholeCharactersAndEscapesTheRest) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text 123", "plain text 123"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81"},  // whole UTF-8 characters
        {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},                                              // escape sequences, bell
        {std::string("a\0b\n\r\t\x7f", 7), "a\\x00b\\x0a\\x0d\\x09\\x7f"},
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},               // a C1 control written in UTF-8
        {"\xc3\x28 \xe2\x82 \xff\xfe", "\\xc3( \\xe2\\x82 \\xff\\xfe"},  // broken and impossible sequences
        {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},        // overlong form, surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(eng::printable(c.in), c.out) << eng::printable(c.in);
    EXPECT_EQ(eng::printable(std::string(300, 'x'), 4), "xxxx...");
}

// A large image of one colour (the water's shadow) goes to the GPU white, its
// alpha alone, and the texture keeps the colour for whatever draws it; a
// smaller one, or one of two colours, goes as it is.
TEST(Assets, ALargeImageOfOneColourIsHeldWhiteWithItsColourApart) {
    const std::string dir = scratch::freshDir("one-colour");
    std::filesystem::create_directories(dir + "/res");
    auto write = [&](const std::string& name, int size, bool twoColours) {
        ImageRgba img;
        img.width = img.height = size;
        for (int i = 0; i < size * size; ++i) {
            bool other = twoColours && i == size * size / 2;
            img.pixels.insert(img.pixels.end(), {uint8_t(other ? 9 : 8), 30, 60, uint8_t(i % 251)});
        }
        std::vector<uint8_t> png;
        ASSERT_TRUE(Assets::encodePng(img, png));
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                               std::streamsize(png.size()));
    };
    write("res/shadow.png", 300, false);
    write("res/small.png", 100, false);
    write("res/two.png", 300, true);
    RecordingGfx gfx;
    Assets assets;
    assets.setRoot(dir);
    assets.setGfx(&gfx);
    struct Case {
        const char* name;
        bool white;
    };
    for (Case c : {Case{"res/shadow.png", true}, Case{"res/small.png", false}, Case{"res/two.png", false}}) {
        SCOPED_TRACE(c.name);
        auto t = assets.texture(c.name);
        const ImageRgba& sent = gfx.textures.at(t->id);
        ASSERT_FALSE(t->placeholder);
        EXPECT_EQ(sent.pixels[0], c.white ? 255 : 8);
        EXPECT_EQ(sent.pixels[1], c.white ? 255 : 30);
        EXPECT_EQ(sent.pixels[4 * 7 + 3], 7) << "the alpha as it was";
        const Vec4 drawn = t->tinted(Vec4(1, 1, 1, 0.5f));
        EXPECT_FLOAT_EQ(drawn.r, c.white ? 8 / 255.0f : 1);
        EXPECT_FLOAT_EQ(drawn.b, c.white ? 60 / 255.0f : 1);
        EXPECT_FLOAT_EQ(drawn.a, 0.5f);
    }
}

namespace {

// Alpha at a sample point (texels from the top left) under the bilinear
// filter, clamped at the edges, as the GPU samples a sprite's image.
float filteredAlpha(const ImageRgba& img, float s, float t) {
    const float fs = s - 0.5f, ft = t - 0.5f;
    const int x0 = int(std::floor(fs)), y0 = int(std::floor(ft));
    const float a = fs - float(x0), b = ft - float(y0);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, img.width - 1), y = std::clamp(y, 0, img.height - 1);
        return float(img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3]);
    };
    return (1 - a) * (1 - b) * at(x0, y0) + a * (1 - b) * at(x0 + 1, y0) + (1 - a) * b * at(x0, y0 + 1) +
           a * b * at(x0 + 1, y0 + 1);
}

bool insideConvex(const ImageHull& hull, Vec2 p) {
    float sign = 0;
    for (int k = 0; k < hull.count; ++k) {
        const Vec2 a = hull.corners[k], b = hull.corners[(k + 1) % hull.count];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross * sign < 0) return false;
        if (cross != 0) sign = cross;
    }
    return true;
}

float hullArea(const ImageHull& hull) {
    float twice = 0;
    for (int k = 0; k < hull.count; ++k) {
        const Vec2 a = hull.corners[k], b = hull.corners[(k + 1) % hull.count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

}  // namespace

// A texture's hull holds every point where the filter gives any alpha (a
// quad drawn as it loses no pixel), is tight round a lone texel, and is left
// out where alpha touches the border (a repeating texture's filter reads
// round to the far side there).
TEST(Assets, ATexturesHullHoldsAllItsFilterColoursAndLittleElse) {
    const int n = 16;
    struct Case {
        const char* name;
        std::function<int(int x, int y)> alpha;
        bool hull;
        float mostArea;  // in texels, where it has one
    };
    const Case cases[] = {
        {"a lone texel", [](int x, int y) { return x == 5 && y == 9 ? 1 : 0; }, true, 4.3f},
        {"a streak aslant", [](int x, int y) { return x == y && x > 2 && x < 12 ? 200 : 0; }, true, 40},
        {"a disc off the centre",
         [](int x, int y) { return std::hypot(x + 0.5f - 6, y + 0.5f - 9) < 4 ? 255 - x * 10 : 0; }, true, 110},
        {"a dot on the border", [](int x, int y) { return x == 15 && y == 7 ? 3 : 0; }, false, 0},
        {"nothing at all", [](int, int) { return 0; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRgba img;
        img.width = img.height = n;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) img.pixels.insert(img.pixels.end(), {255, 255, 255, uint8_t(c.alpha(x, y))});
        Assets assets;
        const ImageHull hull = assets.makeTexture(img, "fixture")->hull;
        ASSERT_EQ(hull.count >= 3, c.hull);
        if (!c.hull) continue;
        EXPECT_LE(hull.count, 8);
        for (int k = 0; k < hull.count; ++k)  // the box a quad is drawn as holds it
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(hull.corners[k], hull.lo)) &&
                        glm::all(glm::lessThanEqual(hull.corners[k], hull.hi)));
        ImageHull texels = hull;  // in texels
        for (int k = 0; k < texels.count; ++k) texels.corners[k] *= float(n);
        EXPECT_LE(hullArea(texels), c.mostArea);
        for (float t = 1.0f / 64; t < n; t += 1.0f / 32)
            for (float s = 1.0f / 64; s < n; s += 1.0f / 32)
                if (filteredAlpha(img, s, t) > 0) {
                    ASSERT_TRUE(insideConvex(texels, {s, t})) << s << "," << t;
                }
    }
}

// A fading particle's texture: each level's hull holds every point where the
// filter gives more alpha than the level, and a colour alpha picks the
// tightest hull whose outside the flat program discards at that alpha, or
// none at all when it discards every texel.
TEST(Assets, AFadingQuadColoursOnlyInsideItsLevelsHull) {
    const int n = 32;
    ImageRgba img;  // a soft disc, off the centre: 200 in its middle, falling to 0
    img.width = img.height = n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(x + 0.5f - 14, y + 0.5f - 17) / 12;
            img.pixels.insert(img.pixels.end(), {255, 255, 255, uint8_t(std::max(0.0f, 200 * (1 - d)))});
        }
    Assets assets;
    const auto texture = assets.makeTexture(img, "fixture");
    ASSERT_GE(texture->faded.size(), 5u);
    EXPECT_EQ(texture->mostAlpha, 188);
    float lastArea = (texture->hull.hi.x - texture->hull.lo.x) * (texture->hull.hi.y - texture->hull.lo.y);
    for (const Texture::Faded& f : texture->faded) {
        SCOPED_TRACE(f.above);
        const float area = (f.hull.hi.x - f.hull.lo.x) * (f.hull.hi.y - f.hull.lo.y);
        EXPECT_LT(area, lastArea);
        lastArea = area;
        ImageHull texels = f.hull;
        for (int k = 0; k < texels.count; ++k) texels.corners[k] *= float(n);
        for (float t = 1.0f / 64; t < n; t += 1.0f / 16)
            for (float s = 1.0f / 64; s < n; s += 1.0f / 16)
                if (filteredAlpha(img, s, t) > float(f.above)) {
                    ASSERT_TRUE(insideConvex(texels, {s, t})) << s << "," << t;
                }
    }
    struct Case {
        int alpha;
        bool shows;
        int above;  // the level of the hull it takes, 0 for the whole hull
    };
    // Its levels (where the box shrinks): 8, 32, 45, 64, 90, 128.
    const Case cases[] = {{255, true, 0}, {32, true, 0}, {31, true, 8}, {7, true, 32}, {5, true, 45},
                          {3, true, 64},  {2, true, 90}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        float reach = 0;
        const ImageHull* hull = nullptr;
        ASSERT_EQ(texture->extentAt(c.alpha, reach, hull), c.shows);
        if (!c.shows) continue;
        int above = 0;
        float levelReach = texture->reach;
        for (const Texture::Faded& f : texture->faded)
            if (hull == &f.hull) above = f.above, levelReach = f.reach;
        EXPECT_EQ(above, c.above);
        EXPECT_EQ(reach, levelReach);
        EXPECT_LT(above * c.alpha, kFlatDiscardProduct);
        if (c.above == 0) {
            EXPECT_EQ(hull, &texture->hull);
        }
    }
}

// A quad of a texture with a hull draws, in the same one call for its run,
// the box round the hull or, large, the hull itself: its corners on the quad
// however it is turned or mirrored, each with the texture coordinates the
// quad has there, and all inside the box the redraw planner is given.
TEST(DrawList, AQuadWithAHullDrawsItWhereTheQuadShowsItsTexels) {
    ImageHull hull;  // an octagon round the middle of the image
    const Vec2 corners[8] = {{0.3f, 0.1f}, {0.7f, 0.1f}, {0.9f, 0.3f}, {0.9f, 0.7f},
                             {0.7f, 0.9f}, {0.3f, 0.9f}, {0.1f, 0.7f}, {0.1f, 0.3f}};
    std::copy(std::begin(corners), std::end(corners), hull.corners);
    hull.count = 8;
    hull.lo = {0.1f, 0.1f}, hull.hi = {0.9f, 0.9f};
    struct Drawn : RecordingGfx {
        std::vector<FlatVertex> vertices;
        std::vector<uint16_t> indices;
        void drawFlat(TextureId t, Blend b, bool d, const Mat4& m, const FlatVertex* v, int n, const uint16_t* idx,
                      int ni) override {
            RecordingGfx::drawFlat(t, b, d, m, v, n, idx, ni);
            vertices.assign(v, v + n);
            indices.assign(idx, idx + ni);
        }
    };
    struct Case {
        const char* name;
        float size, angle, u0, v0, u1, v1;
        size_t vertices, indices;  // what the pair of quads draws
    };
    const float big = std::sqrt(float(DrawList::kHullMinPixels)) / 0.8f + 8;  // its hull's box past the bound
    const Case cases[] = {
        {"small, upright", 40, 0, 0, 0, 1, 1, 8, 12},
        {"small, turned, rows flipped as a particle's", 40, 33, 0, 1, 1, 0, 8, 12},
        {"large, turned, mirrored", big, -71, 1, 0, 0, 1, 16, 36},
    };
    const PixelRect view{0, 0, 400, 400};
    const Mat4 camera = glm::ortho(0.0f, 400.0f, 0.0f, 400.0f, -1.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.addCamera(camera);
        Mat4 worlds[2];
        for (int q = 0; q < 2; ++q) {
            worlds[q] = glm::translate(
                glm::rotate(glm::translate(Mat4(1.0f), Vec3(200 - q * 3, 200, 0)), glm::radians(c.angle), Vec3(0, 0, 1)),
                Vec3(-c.size / 2, -c.size / 2, 0));
            list.addQuad(3, Blend::Additive, worlds[q], c.size, c.size, c.u0, c.v0, c.u1, c.v1, Vec4(1),
                         DrawList::Pass::Particles, 2.0f, &hull);
        }
        Drawn gfx;
        FramePicture picture;
        list.describe(view, gfx, picture);
        list.submit(gfx);
        EXPECT_EQ(gfx.calls, std::vector<std::string>({"start", "untested3x" + std::to_string(c.indices / 6)}));
        ASSERT_EQ(gfx.vertices.size(), c.vertices);
        ASSERT_EQ(gfx.indices.size(), c.indices);
        for (size_t k = 0; k < gfx.vertices.size(); ++k) {
            const FlatVertex& v = gfx.vertices[k];
            const int q = k < c.vertices / 2 ? 0 : 1;
            // Back on the quad, where the quad's own coordinates run from (u0,v0) to (u1,v1).
            const Vec4 local = glm::inverse(worlds[q]) * Vec4(v.x, v.y, v.z, 1);
            EXPECT_NEAR(v.u, c.u0 + (c.u1 - c.u0) * local.x / c.size, 1e-4f);
            EXPECT_NEAR(v.v, c.v0 + (c.v1 - c.v0) * local.y / c.size, 1e-4f);
            EXPECT_TRUE(v.u >= 0.1f - 1e-4f && v.u <= 0.9f + 1e-4f && v.v >= 0.1f - 1e-4f && v.v <= 0.9f + 1e-4f);
        }
        // The box to redraw holds the hull where the quad shows it.
        for (int q = 0; q < 2; ++q)
            for (const Vec2& uv : corners) {
                const Vec4 p = worlds[q] * Vec4((uv.x - c.u0) / (c.u1 - c.u0) * c.size,
                                                (uv.y - c.v0) / (c.v1 - c.v0) * c.size, 0, 1);
                const PixelRect& box = picture.items[size_t(q)].box;
                EXPECT_TRUE(p.x >= float(box.x) && p.x <= float(box.x + box.w) && p.y >= float(box.y) &&
                            p.y <= float(box.y + box.h));
            }
    }
}
