/*
 * Simulates a particle effect read from a description file and draws each particle as one quad. A
 * scheduled update ages and moves the particles, removes the dead and then emits new ones at the
 * described rate; draw only blends sizes and colours by age. An emitter without a usable
 * description stays empty and does nothing.
 */
#include "engine/particles.h"

#include "engine/director.h"
#include "engine/draw_list.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
uint64_t gEmitterSeed = 1;
}

// Each emitter takes the next seed, so two made from the same file do not throw identical
// particles.
ParticleEmitter::ParticleEmitter() : rng_(gEmitterSeed++) {}

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(const std::string& plistFile) {
    auto p = std::make_shared<ParticleEmitter>();
    Assets& assets = Director::get().assets();
    // The description is copied, so the emitter has its own. If there is none, valid_ stays unset
    // and both update and draw return at once.
    if (const ParticleDesc* desc = assets.particleDesc(plistFile)) {
        p->desc_ = *desc;
        p->valid_ = true;
        p->texture_ = assets.texture(p->desc_.textureFileName);
        p->additive_ = p->desc_.blend == ParticleBlend::Additive;
    }
    return p;
}

// The elapsed time must go back to 0 too, or a finished burst would stop again at the next update.
void ParticleEmitter::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    pending_ = 0;
    emitting_ = true;
}

void ParticleEmitter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleEmitter::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleEmitter::emit() {
    const ParticleDesc& d = desc_;
    Particle p;
    // Free particles start from the emitter's place in its parent and stay behind when it moves;
    // relative ones start around the emitter's own origin.
    Vec2 origin = d.positionType == ParticlePositionType::Free ? position() : Vec2(0, 0);
    p.pos = origin + Vec2(rng_.spread(d.positionVarianceX), rng_.spread(d.positionVarianceY));
    float ang = glm::radians(d.angle + rng_.spread(d.angleVariance));
    float spd = std::max(0.0f, d.speed + rng_.spread(d.speedVariance));
    p.vel = {std::cos(ang) * spd, std::sin(ang) * spd};
    // The floor keeps a large variance from giving zero or negative life, which draw divides by.
    p.life = std::max(0.01f, d.lifespan + rng_.spread(d.lifespanVariance));
    p.age = 0;
    p.size0 = std::max(0.0f, d.startSize + rng_.spread(d.startSizeVariance));
    p.size1 = std::max(0.0f, d.endSize + rng_.spread(d.endSizeVariance));
    p.spin = d.spin + rng_.spread(d.spinVariance);
    p.angle = 0;
    auto col = [&](const Color4f& c, const Color4f& v) {
        return Vec4(std::clamp(c.r + rng_.spread(v.r), 0.0f, 1.0f), std::clamp(c.g + rng_.spread(v.g), 0.0f, 1.0f),
                    std::clamp(c.b + rng_.spread(v.b), 0.0f, 1.0f), std::clamp(c.a + rng_.spread(v.a), 0.0f, 1.0f));
    };
    p.color0 = col(d.startColor, d.startColorVariance);
    p.color1 = col(d.endColor, d.endColorVariance);
    particles_.push_back(p);
}

void ParticleEmitter::update(float dt) {
    if (!valid_) return;
    const ParticleDesc& d = desc_;
    for (auto& p : particles_) {
        p.age += dt;
        p.vel += Vec2(d.gravityX, d.gravityY) * dt;
        p.pos += p.vel * dt;
        p.angle += p.spin * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](auto& p) { return p.age >= p.life; }),
                     particles_.end());
    // Stopping ends only the emission; particles already out live on to their end.
    if (!emitting_) return;
    elapsed_ += dt;
    // The step that passes the duration emits nothing any more.
    if (!d.continuous() && elapsed_ > d.duration) {
        emitting_ = false;
        return;
    }
    // Fractions carry over between steps: a rate of 50 with dt 0.03 adds 1.5, which emits one and
    // leaves 0.5.
    pending_ += d.emissionRate * dt;
    while (pending_ >= 1.0f) {
        pending_ -= 1.0f;
        // When the emitter is full, the due particle is dropped and not saved up, so no burst
        // follows once there is room.
        if (int(particles_.size()) < d.maxParticles) emit();
    }
}

void ParticleEmitter::draw(DrawList& list, const Mat4& world, float opacity) {
    if (!valid_ || particles_.empty() || !texture_ || opacity <= 0) return;
    // Free particles live in the parent's space; relative ones in the emitter's.
    Mat4 space = desc_.positionType == ParticlePositionType::Free ? world * glm::inverse(localTransform()) : world;
    float z = desc_.positionType == ParticlePositionType::Free ? position3D().z : 0.0f;
    Color3B tintColor = color();
    Vec4 tint(tintColor.r / 255.0f, tintColor.g / 255.0f, tintColor.b / 255.0f, opacity);
    Blend blend = additive_ ? Blend::Additive : Blend::Alpha;
    for (const auto& p : particles_) {
        float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float size = p.size0 + (p.size1 - p.size0) * t;
        if (size <= 0) continue;
        Vec4 c = texture_->tinted((p.color0 + (p.color1 - p.color0) * t) * tint);
        // Fading out, it colours less of its quad, at last nothing.
        float reach = texture_->reach;
        const ImageHull* hull = &texture_->hull;
        if (DrawList::hullsDrawn() && !texture_->extentAt(DrawList::colourByte(c.a), reach, hull)) continue;
        Mat4 m = glm::translate(space, Vec3(p.pos, z));
        if (p.angle != 0) m = glm::rotate(m, glm::radians(-p.angle), Vec3(0, 0, 1));
        // Applied after the turn, so each particle spins about its own middle and not a corner.
        m = glm::translate(m, Vec3(-size / 2, -size / 2, 0));
        list.addQuad(texture_->id, blend, m, size, size, 0, 1, 1, 0, c, DrawList::Pass::Particles, reach, hull);
    }
}

}  // namespace eng
