// Particle emitters of the race, the garage title and the snow circuit, each
// with its own small texture.
#include "images_parts.h"

#include "engine/plist.h"

#include <cmath>
#include <vector>

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;

// Blobs scattered around the middle of a 64 x 64 puff, so it does not read as a disc.
struct Lumps {
    std::vector<float> x, y, r;
    float sharpness;
    Lumps(uint64_t seed, int count, float nearest, float farthest, float smallest, float largest, float sharp)
        : sharpness(sharp) {
        Rng rng(seed);
        for (int i = 0; i < count; ++i) {
            float a = rng.range(0, 2 * kPi), d = rng.range(nearest, farthest);
            x.push_back(32 + d * std::cos(a));
            y.push_back(32 + d * std::sin(a));
            r.push_back(rng.range(smallest, largest));
        }
    }
    // Their summed cover at a pixel centre: 0 far off, about 1 or more inside.
    float at(float fx, float fy) const {
        float v = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            float d = std::hypot(fx - x[i], fy - y[i]) / r[i];
            v += std::exp(-d * d * sharpness);
        }
        return v;
    }
};

// A soft puff: radial falloff broken up by a few lumps.
Image smokePuff() {
    Image img(64, 64);
    const Lumps lumps(0x5A0CEull, 6, 4, 12, 10, 16, 1.6f);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float edge = std::max(0.0f, 1 - std::hypot(fx - 32, fy - 32) / 31.0f);
            float a = std::min(1.0f, lumps.at(fx, fy) * 0.55f) * edge * edge * (3 - 2 * edge);
            img.set(x, y, rgba(255, 255, 255, int(255 * a)));
        }
    return img;
}

// A hot dot with a halo: sparks and glowing debris.
Image sparkDot() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16) / 16.0f;
            float core = std::clamp((0.3f - d) / 0.08f, 0.0f, 1.0f);
            float halo = std::exp(-d * d * 6) * (1 - std::min(1.0f, d));
            img.set(x, y, rgba(255, 255, 255, int(255 * std::min(1.0f, core + halo * 0.8f))));
        }
    return img;
}

// A ball of fire: the smoke's lumpy outline around a white-hot core that
// reddens towards the edge. The crash's colours tint it from flame to smoke.
Image blastPuff() {
    Image img(64, 64);
    const Lumps lumps(0xB1A57ull, 7, 3, 11, 9, 15, 1.4f);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float r = std::hypot(fx - 32, fy - 32) / 31.0f;
            float edge = std::max(0.0f, 1 - r);
            float a = std::min(1.0f, lumps.at(fx, fy) * 0.8f) * std::min(1.0f, edge * 3.0f);
            float heat = std::clamp(1.2f - 1.3f * r, 0.0f, 1.0f);  // 1 in the core, 0 at the rim
            img.set(x, y, rgba(255, int(120 + 135 * heat), int(30 + 225 * heat * heat), int(255 * a)));
        }
    return img;
}

// Four-pointed twinkle.
Image twinkle() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = std::fabs(x + 0.5f - 16) / 16.0f, dy = std::fabs(y + 0.5f - 16) / 16.0f;
            float cross = std::max(std::exp(-dx * 26) * (1 - dy), std::exp(-dy * 26) * (1 - dx));
            float glow = std::exp(-(dx * dx + dy * dy) * 14);
            img.set(x, y, rgba(255, 255, 255, int(255 * std::min(1.0f, cross + glow))));
        }
    return img;
}

Image snowflake() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16) / 16.0f;
            float a = std::clamp((0.62f - d) / 0.4f, 0.0f, 1.0f);
            img.set(x, y, rgba(255, 255, 255, int(255 * a * a * (3 - 2 * a))));
        }
    return img;
}

eng::Color4f col(float r, float g, float b, float a) { return {r, g, b, a}; }

}  // namespace

void makeParticles(ImageSet& set) {
    set.png("res/particleSmoke.png", smokePuff());
    set.png("res/particleSpark.png", sparkDot());
    set.png("res/particleStar.png", twinkle());
    set.png("res/particleBlast.png", blastPuff());
    set.png("res/particleSnow.png", snowflake());

    // Exhaust: grey puffs that swell and fade just behind the car, left where
    // they were puffed out as the car drives on. Forty a second still overlap
    // at full speed; each is the brighter for it, so the trail adds up to
    // the light it would with more of them, for a third less to fill.
    eng::ParticleDesc smoke;
    smoke.textureFileName = "res/particleSmoke.png";
    smoke.maxParticles = 90;
    smoke.emissionRate = 40;
    smoke.duration = -1;
    smoke.lifespan = 0.7f;
    smoke.lifespanVariance = 0.2f;
    smoke.positionVarianceX = smoke.positionVarianceY = 4;
    smoke.angle = 90;
    smoke.angleVariance = 180;
    smoke.speed = 22;
    smoke.speedVariance = 10;
    smoke.startSize = 22;
    smoke.startSizeVariance = 5;
    smoke.endSize = 58;
    smoke.endSizeVariance = 10;
    smoke.spin = 30;
    smoke.spinVariance = 60;
    // Drawn additively over bright ground: light and fairly opaque to show.
    smoke.startColor = col(0.95f, 0.95f, 1, 0.95f);
    smoke.startColorVariance = col(0.05f, 0.05f, 0.05f, 0.05f);
    smoke.endColor = col(0.62f, 0.62f, 0.67f, 0);
    smoke.blend = eng::ParticleBlend::Additive;
    smoke.positionType = eng::ParticlePositionType::Free;
    set.text("res/carSmoke.plist", eng::writeParticleDesc(smoke));

    // Crash: a fireball at each car. Each puff starts white-hot or orange,
    // swells as it flies out and darkens into smoke, some staying in the heart
    // of the blast and some thrown far; alpha-blended, so it reads on bright
    // grass and dark asphalt alike. Over in about a second, as the shake ends.
    eng::ParticleDesc crash;
    crash.textureFileName = "res/particleBlast.png";
    crash.maxParticles = 90;
    crash.emissionRate = 900;
    crash.duration = 0.1f;
    crash.lifespan = 0.7f;
    crash.lifespanVariance = 0.25f;
    crash.positionVarianceX = crash.positionVarianceY = 8;
    crash.angle = 90;
    crash.angleVariance = 180;
    crash.speed = 120;
    crash.speedVariance = 100;
    crash.startSize = 44;
    crash.startSizeVariance = 22;
    crash.endSize = 92;
    crash.endSizeVariance = 30;
    crash.spin = 0;
    crash.spinVariance = 120;
    crash.startColor = col(1, 0.8f, 0.45f, 1);
    crash.startColorVariance = col(0, 0.2f, 0.45f, 0);
    crash.endColor = col(0.16f, 0.13f, 0.12f, 0);
    crash.endColorVariance = col(0.04f, 0.03f, 0.03f, 0);
    crash.blend = eng::ParticleBlend::Alpha;
    set.text("res/small.plist", eng::writeParticleDesc(crash));

    // Garage title: twinkles along the top edge (the emitter stands at the
    // top-left corner, so it spreads a full screen width each way).
    eng::ParticleDesc stars;
    stars.textureFileName = "res/particleStar.png";
    stars.maxParticles = 140;
    stars.emissionRate = 36;
    stars.duration = -1;
    stars.lifespan = 2.6f;
    stars.lifespanVariance = 1.0f;
    stars.positionVarianceX = 1136;
    stars.positionVarianceY = 70;
    stars.angle = 270;
    stars.angleVariance = 30;
    stars.speed = 22;
    stars.speedVariance = 12;
    stars.startSize = 14;
    stars.startSizeVariance = 6;
    stars.endSize = 32;
    stars.endSizeVariance = 10;
    stars.spin = 40;
    stars.spinVariance = 80;
    stars.startColor = col(1, 1, 0.85f, 1);
    stars.startColorVariance = col(0, 0.1f, 0.15f, 0);
    stars.endColor = col(1, 0.8f, 0.4f, 0);
    stars.blend = eng::ParticleBlend::Additive;
    set.text("res/stars.plist", eng::writeParticleDesc(stars));

    // Snow over the whole snow circuit; flakes are spread over the screen
    // from the first second, drift down and melt away.
    eng::ParticleDesc snow;
    snow.textureFileName = "res/particleSnow.png";
    snow.maxParticles = 420;
    snow.emissionRate = 70;
    snow.duration = -1;
    snow.lifespan = 5;
    snow.lifespanVariance = 1.5f;
    snow.positionVarianceX = 620;
    snow.positionVarianceY = 360;
    snow.angle = 265;
    snow.angleVariance = 15;
    snow.speed = 40;
    snow.speedVariance = 16;
    snow.startSize = 12;
    snow.startSizeVariance = 5;
    snow.endSize = 9;
    snow.endSizeVariance = 3;
    snow.spinVariance = 90;
    snow.startColor = col(1, 1, 1, 0.9f);
    snow.startColorVariance = col(0, 0, 0, 0.1f);
    snow.endColor = col(0.9f, 0.95f, 1, 0);
    snow.blend = eng::ParticleBlend::Additive;
    set.text("res/particles_snow.plist", eng::writeParticleDesc(snow));
}

}  // namespace gen
