// Particle emitters made from a description file (see plist.h for the
// schema). Particles are simulated on the CPU, one step per frame while the
// platform runs, and drawn as textured quads over the other items of their
// draw order, without depth test.
#pragma once

#include "engine/nodes.h"
#include "engine/plist.h"
#include "engine/random.h"

namespace eng {

class ParticleEmitter : public Node {
public:
    ParticleEmitter();
    // A bad or missing description gives an emitter that emits nothing (one warning).
    static std::shared_ptr<ParticleEmitter> create(const std::string& plistFile);
    void setAdditive(bool on) { additive_ = on; }
    // Starts emitting again from nothing.
    void resetSystem();
    void stopSystem() { emitting_ = false; }
    bool isActive() const { return emitting_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const ParticleDesc& desc() const { return desc_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(DrawList& list, const Mat4& world, float opacity) override;

private:
    struct Particle {
        Vec2 pos, vel;
        float life, age, size0, size1, spin, angle;
        Vec4 color0, color1;
    };
    void emit();
    ParticleDesc desc_;
    bool valid_ = false;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    bool emitting_ = true;
    bool additive_ = false;
    float elapsed_ = 0, pending_ = 0;
    RandomStream rng_;
};

}  // namespace eng
