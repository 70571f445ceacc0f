// The model sheets: every ".c3b" with its texture(s), seen from the race
// camera's slant and from the garage (or the track carousel), and the five
// circuits assembled as their races place them.
#include "render.h"

#include "../circuit_models.h"

#include "engine/director.h"
#include "engine/nodes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace preview {

namespace {

using eng::Camera;
using eng::ImageRgba;
using eng::Layer;
using eng::Mat4;
using eng::Model;
using eng::Node;
using eng::Rect;
using eng::Scene;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

constexpr const char* kCarTexture = "res/cartexture.jpg";
constexpr float kRaceTilt = 10;          // degrees about x, as every race camera
constexpr float kGarageTilt = 25;        // the garage's car carriers and stage root
constexpr float kCarouselTilt = -25;     // the track carousel's carriers
constexpr float kGarageTurn = 35;        // "turned a little" about the car's own y axis
constexpr float kCarouselTurn = 20;      // a circuit part way through its spin

enum class Kind { Vehicle, Prop, Stage };

// A model as a race (or the garage) places it.
struct ModelLook {
    const char* model;
    const char* texture;
    const char* use;
    Kind kind;
    Vec3 rotation;  // degrees
    float scale;
};

const ModelLook kVehicles[] = {
    {"res/yellowcar.c3b", kCarTexture, "car 0", Kind::Vehicle, {90, 0, -30}, 20},
    {"res/pinkcar.c3b", kCarTexture, "car 1", Kind::Vehicle, {90, 0, -30}, 20},
    {"res/bluecar.c3b", kCarTexture, "car 2, opponent", Kind::Vehicle, {90, 0, -30}, 18},
    {"res/sportscar1.c3b", kCarTexture, "car 3, opponent", Kind::Vehicle, {90, 0, -30}, 18},
    {"res/sportscar2.c3b", kCarTexture, "car 4", Kind::Vehicle, {90, 0, -30}, 20},
    {"res/truck2.c3b", kCarTexture, "opponent", Kind::Vehicle, {90, 0, -30}, 16},
    {"res/car1.c3b", kCarTexture, "opponent, tracks 3-5", Kind::Vehicle, {90, 0, -30}, 20},
};

const ModelLook kScenery[] = {
    {"res/coin.c3b", "res/cointexture.png", "lap coin", Kind::Prop, {90, -60, 0}, 200},
    {"res/finishline.c3b", "res/finish.jpg", "finish line", Kind::Prop, {90, 0, 90}, 8},
    {"res/newtree.c3b", "res/tree.png", "tree", Kind::Prop, {90, 0, 0}, 20},
    {"res/snowytree.c3b", "res/snowytree.png", "snowy tree", Kind::Prop, {90, 0, 0}, 20},
    {"res/rock1.c3b", "res/rocktexture.jpg", "rock", Kind::Prop, {90, 0, 0}, 40},
    {"res/rock2.c3b", "res/rocktexture.jpg", "rock", Kind::Prop, {90, 0, 0}, 40},
    {"res/stage.c3b", "res/stage.png", "turntable", Kind::Stage, {0, 0, -90}, 170},
};

struct Placed {
    const char* model;
    const char* texture;
    Vec3 position;
    Vec3 rotation;
    Vec3 scale;  // "scale 4 horizontally and vertically" leaves z at 1
};

std::shared_ptr<Model> makeModel(const Placed& p) {
    auto m = p.texture ? Model::create(p.model, p.texture) : Model::create(p.model);
    m->setAnchorPoint({0, 0});
    m->setPosition3D(p.position);
    m->setRotation3D(p.rotation);
    m->setScale(p.scale.x);
    m->setScaleY(p.scale.y);
    m->setScaleZ(p.scale.z);
    return m;
}

// The mesh's box under the node's own transform, in its parent's space.
void extent(const Model& m, Vec3& lo, Vec3& hi) {
    lo = Vec3(1e30f);
    hi = Vec3(-1e30f);
    const eng::Mesh* mesh = m.mesh();
    if (!mesh || mesh->placeholder) {
        lo = hi = m.position3D();
        return;
    }
    const float* mn = mesh->boundsMin;
    const float* mx = mesh->boundsMax;
    Mat4 t = m.localTransform();
    for (int i = 0; i < 8; ++i) {
        Vec3 c = Vec3(t * Vec4(i & 1 ? mx[0] : mn[0], i & 2 ? mx[1] : mn[1], i & 4 ? mx[2] : mn[2], 1));
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
}

std::shared_ptr<Camera> raceCamera(Vec3 position, Rect framing) {
    auto cam = Camera::createPerspective(60, float(kMaxFrameWidth) / kMaxFrameHeight, 1, 1000);
    cam->setPosition3D(position);
    cam->setRotation3D({kRaceTilt, 0, 0});
    cam->setFraming(framing);
    return cam;
}

// The race camera's slant, brought close: the same tilt, aimed at the model
// and framing its footprint (grown by its height, which leans towards the eye).
ImageRgba raceSlant(const ModelLook& look) {
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    auto m = makeModel({look.model, look.texture, {568, 320, 0}, look.rotation, Vec3(look.scale)});
    layer->addChild(m);
    Vec3 lo, hi;
    extent(*m, lo, hi);
    float grow = std::max(hi.z, 0.0f) * 1.2f + 0.1f * std::max(hi.x - lo.x, hi.y - lo.y);
    Rect framing{lo.x - grow, lo.y - grow, hi.x - lo.x + 2 * grow, hi.y - lo.y + 2 * grow};
    Vec2 aim{framing.x + framing.width / 2, framing.y + framing.height / 2};
    const float h = 400;
    layer->addChild(raceCamera({aim.x, aim.y - h * std::tan(glm::radians(kRaceTilt)), h}, framing));
    return trimmed(renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight), 16, 1.4f);
}

// The garage: the default camera, the layer slid up to the garage view, the
// model in a carrier tilted 25 degrees, turned a little about its own y axis.
ImageRgba garageView(const ModelLook& look, bool locked = false) {
    auto scene = Scene::create();
    auto layer = Layer::create();
    layer->setPosition(0, 640);
    scene->addChild(layer);
    auto carrier = Node::create();
    carrier->setRotation3D({kGarageTilt, 0, 0});
    layer->addChild(carrier, 3);
    float scale = 60;
    if (look.kind == Kind::Prop) {
        // Scenery never stands in the garage: show it at about a car's size.
        auto probe = Model::create(look.model);
        const eng::Mesh* mesh = probe->mesh();
        float size = 0;
        if (mesh && !mesh->placeholder)
            for (int k = 0; k < 3; ++k) size = std::max(size, mesh->boundsMax[k] - mesh->boundsMin[k]);
        scale = 150 / std::max(size, 1e-3f);
    }
    if (look.kind == Kind::Stage) {
        // The stage as the garage builds it, with car 0 standing on it.
        auto root = Node::create();
        root->setPosition3D({0, -590, 0});
        root->setRotation3D({kGarageTilt, 0, 0});
        layer->addChild(root);
        auto turntable = Node::create();
        turntable->setPosition3D({568, -100, -70});
        turntable->setRotation3D({0, kGarageTurn, 0});
        root->addChild(turntable, 5);
        turntable->addChild(makeModel({look.model, look.texture, {270, 0, 0}, look.rotation, Vec3(look.scale)}), 100);
        carrier->addChild(
            makeModel({"res/yellowcar.c3b", kCarTexture, {568, -320, 170}, {0, kGarageTurn, 0}, Vec3(60)}), 20);
    } else {
        auto m = makeModel({look.model, look.texture, {568, -320, 170}, {0, kGarageTurn, 0}, Vec3(scale)});
        if (locked) m->setColor(eng::Color3B::black());
        carrier->addChild(m, 20);
    }
    return trimmed(renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight), 16, 1.4f);
}

// The track carousel: the default camera, a carrier tilted -25 degrees, the
// circuit at scale 0.09 part way through its spin in its own plane.
ImageRgba carouselView(const char* model, const char* texture) {
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    auto carrier = Node::create();
    carrier->setRotation3D({kCarouselTilt, 0, 0});
    layer->addChild(carrier, 2);
    carrier->addChild(makeModel({model, texture, {568, 370, 30}, {0, 0, kCarouselTurn}, Vec3(0.09f)}));
    return renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight);
}

enum Layers { kGround = 1, kRoad = 2, kProps = 4 };

// A circuit as its race builds it, under its race camera and framing.
ImageRgba raceView(const Circuit& c, int layers, const char* roadTexture = nullptr) {
    auto scene = Scene::create();
    auto layer = Layer::create();
    layer->setPosition(c.layerPosition);
    scene->addChild(layer);
    for (const tools::PlacedModel& p : tools::circuitModels(c)) {
        using K = tools::PlacedModel::Kind;
        int want = p.kind == K::Ground ? kGround : p.kind == K::Road ? kRoad : kProps;
        if (!(layers & want)) continue;
        std::string texture = p.kind == K::Road && roadTexture ? roadTexture : p.texture;
        auto m = makeModel({p.model.c_str(), texture.c_str(), p.position, p.rotation, p.scale});
        if (p.globalZ != 0) m->setGlobalZOrder(p.globalZ);
        layer->addChild(m, p.kind == K::Ground ? c.ground.z : p.kind == K::Road ? c.road.z : 5);
    }
    if ((layers & kGround) && c.shadow.image) {
        auto shadow = eng::Sprite::create(c.shadow.image);
        shadow->setScaleX(c.shadow.scaleX);
        shadow->setPosition3D({c.shadow.position, c.shadow.height});
        shadow->setGlobalZOrder(c.shadow.globalZ);
        layer->addChild(shadow, c.shadow.z);
    }
    Vec3 road{c.road.position, c.road.height};
    layer->addChild(raceCamera(road + c.cameraOffset, c.framing));
    return renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight);
}

std::string shortName(const char* file) {
    std::string s = file;
    return s.rfind("res/", 0) == 0 ? s.substr(4) : s;
}

}  // namespace

void makeModelSheets(Output& out) {
    std::set<std::string> shown;

    ContactSheet vehicles("Vehicles with res/cartexture.jpg: race slant | garage turntable | locked (black)", 300,
                          214, 6);
    for (const ModelLook& v : kVehicles) {
        shown.insert(v.model);
        std::string name = shortName(v.model);
        vehicles.add(raceSlant(v), name + " race, " + v.use);
        vehicles.add(garageView(v), name + " garage");
        vehicles.add(garageView(v, true), name + " locked");
    }
    out.write("models_vehicles.png", vehicles);

    ContactSheet scenery("Scenery: race slant | front view (the stage: the garage, car 0 on it)", 300, 214, 6);
    for (const ModelLook& s : kScenery) {
        shown.insert(s.model);
        std::string name = shortName(s.model) + " + " + shortName(s.texture);
        scenery.add(raceSlant(s), name + ", " + s.use);
        scenery.add(garageView(s), name + (s.kind == Kind::Stage ? " garage" : " front"));
    }
    out.write("models_scenery.png", scenery);

    ContactSheet sheet("Circuits under their race cameras | ground alone | road alone | track carousel", 340, 191, 5);
    for (int track = 1; track <= kCircuitCount; ++track) {
        const Circuit& c = circuitOf(track);
        const char* road = c.road.model;
        const char* raceTexture = c.road.texture;
        shown.insert(road);
        shown.insert(c.carousel.model);
        shown.insert(c.ground.model);
        std::string n = "track " + std::to_string(track);
        sheet.add(raceView(c, kGround | kRoad | kProps), n + " race");
        sheet.add(raceView(c, kGround), n + " ground + " + shortName(c.ground.texture));
        sheet.add(raceView(c, kRoad), shortName(road) + " + " + shortName(raceTexture));
        sheet.add(trimmed(carouselView(c.carousel.model, c.carousel.texture), 12, 1.6f),
                  shortName(c.carousel.model) + " + " + shortName(c.carousel.texture) + " carousel");
        if (std::string(c.carousel.texture) != raceTexture)
            sheet.add(trimmed(carouselView(c.carousel.model, raceTexture), 12, 1.6f),
                      shortName(c.carousel.model) + " + " + shortName(raceTexture) + " carousel");
        else if (std::string(c.carousel.model) != road)
            sheet.add(trimmed(carouselView(road, raceTexture), 12, 1.6f), shortName(road) + " as a carousel model");
        else
            sheet.add({}, "");
    }
    out.write("circuits.png", sheet);

    // Models the tables above do not know still get a look, untextured.
    ContactSheet others("Other models (no texture known)", 300, 214, 6);
    std::error_code ec;
    const std::string root = eng::Director::get().assets().root();
    std::vector<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_regular_file() && e.path().extension() == ".c3b")
            names.push_back(std::filesystem::relative(e.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (shown.count(n)) continue;
        ModelLook look{n.c_str(), nullptr, "", Kind::Prop, {90, 0, 0}, 20};
        others.add(raceSlant(look), n + " race");
        others.add(garageView(look), n + " front");
    }
    if (others.size()) out.write("models_other.png", others);
}

}  // namespace preview
