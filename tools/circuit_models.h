// Every model a circuit's race stands up, placed as the race places it, with
// the cars caught part way round their rings (or along the water circuit's
// straight): what the preview and the model viewer draw of a circuit. From
// the circuits' descriptions, so they show what the races build.
#pragma once

#include "race/circuit.h"

#include <string>
#include <vector>

namespace tools {

struct PlacedModel {
    enum Kind { Ground, Road, Car, Prop };
    Kind kind;
    std::string model, texture;
    eng::Vec3 position, rotation, scale;
    float globalZ = 0;
};

inline std::vector<PlacedModel> circuitModels(const Circuit& c) {
    using K = PlacedModel::Kind;
    const char* carTexture = "res/cartexture.jpg";
    auto placement = [](K kind, const Placement& p) {
        return PlacedModel{kind, p.model, p.texture, {p.position, p.height}, {0, 0, 0}, p.scale, p.globalZ};
    };
    auto onRing = [&](const char* model, const Ring& ring, float angle, float height, float scale) {
        eng::Vec2 at = ring.at(angle);
        return PlacedModel{K::Car, model, carTexture, {at, height}, {90, 0, angle - 90}, eng::Vec3(scale)};
    };
    std::vector<PlacedModel> out;
    out.push_back(placement(K::Ground, c.ground));
    out.push_back(placement(K::Road, c.road));
    out.push_back(onRing("res/yellowcar.c3b", c.player.ring, 60, c.player.height, c.player.scale));
    for (size_t k = 0; k < c.opponents.size(); ++k) {
        const OpponentCar& o = c.opponents[k];
        if (o.ring >= 0) {
            out.push_back(onRing(o.model, c.opponentRings[size_t(o.ring)], 40 + 85 * float(k), o.height, o.scale));
        } else {
            // Crossing traffic: spread along the straight, every other car on its way back.
            float t = 0.15f + 0.23f * float(k);
            eng::Vec2 at = o.shuttle.leftEnd + (o.shuttle.rightEnd - o.shuttle.leftEnd) * t;
            out.push_back({K::Car, o.model, carTexture, {at, o.height}, {90, 0, k % 2 ? 90.0f : -90.0f},
                           eng::Vec3(o.scale)});
        }
    }
    for (const eng::Vec3& coin : c.coins)
        out.push_back({K::Prop, "res/coin.c3b", "res/cointexture.png", {coin.x, coin.y, 30}, {90, -60, 0}, eng::Vec3(200)});
    for (const eng::Vec2& line : c.finishLines)
        out.push_back({K::Prop, "res/finishline.c3b", "res/finish.jpg", {line, 0}, {90, 0, 90}, eng::Vec3(8)});
    for (const ::Prop& p : c.props)
        out.push_back({K::Prop, p.model, p.texture, {p.position, 0}, p.rotation, eng::Vec3(p.scale)});
    return out;
}

}  // namespace tools
