/*
 * Draws a fading strip behind a moving node. While the node is entered, each update ages the
 * stored points, drops the expired ones and samples the node's position; draw() then turns the
 * points into a band of triangles. Points are kept in the parent's space, so they stay put as the
 * node moves on.
 */
#include "engine/ribbon.h"

#include "engine/director.h"
#include "engine/draw_list.h"

#include <algorithm>
#include <cmath>

namespace eng {

std::shared_ptr<RibbonTrail> RibbonTrail::create(const RibbonDesc& desc) {
    auto r = std::make_shared<RibbonTrail>();
    r->desc_ = desc;
    r->setColor(desc.color);
    if (!desc.texture.empty()) r->texture_ = Director::get().assets().texture(desc.texture);
    return r;
}

void RibbonTrail::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void RibbonTrail::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void RibbonTrail::sample() {
    Vec2 p = position();
    // The first sample is taken wherever the node is; later ones wait until it has moved
    // minSegment from the last one kept.
    if (!started_ || glm::length(p - lastSample_) >= desc_.minSegment) {
        started_ = true;
        lastSample_ = p;
        points_.push_back({p, 0});
    }
}

void RibbonTrail::update(float dt) {
    // Points are appended at age 0 and age together, so the oldest is at the front and expiry only
    // has to look there. Counting after the expiry lets the size comparison below see only what
    // sample() added.
    for (auto& pt : points_) pt.age += dt;
    while (!points_.empty() && points_.front().age >= desc_.fadeTime) points_.pop_front();
    size_t before = points_.size();
    sample();
    idle_ = points_.size() != before ? 0 : idle_ + dt;
    // A trail left behind stops ticking once it has faded away, and the
    // frame's visit passes it by.
    if (points_.empty() && idle_ > desc_.fadeTime) {
        unscheduleUpdate();
        setVisible(false);
    }
}

void RibbonTrail::draw(DrawList& list, const Mat4& world, float opacity) {
    size_t n = points_.size();
    // The head follows the node between samples.
    Vec2 head = position();
    // A head lying on the newest point would add a segment of no length, so it is left out.
    bool withHead = n > 0 && glm::length(head - points_.back().pos) > 0.01f;
    size_t count = n + (withHead ? 1 : 0);
    if (count < 2 || opacity <= 0) return;
    // Undoes the node's own transform, because the points already hold positions in the parent's
    // space.
    Mat4 parentSpace = world * glm::inverse(localTransform());
    const float height = position3D().z;  // the ribbon lies flat at its node's height
    Color3B c = color();
    if (texture_) {
        const Vec4 t = texture_->tinted({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1});
        c = {uint8_t(t.r * 255 + 0.5f), uint8_t(t.g * 255 + 0.5f), uint8_t(t.b * 255 + 0.5f)};
    }
    vertices_.clear();
    indices_.clear();
    float half = desc_.strokeWidth / 2;
    auto pointAt = [&](size_t i) { return i < n ? points_[i].pos : head; };
    auto ageAt = [&](size_t i) { return i < n ? points_[i].age : 0.0f; };
    for (size_t i = 0; i < count; ++i) {
        Vec2 p = pointAt(i);
        // The last point has no next one and takes the direction of the segment before it; count
        // is at least 2 here, so i - 1 exists.
        Vec2 dir = i + 1 < count ? pointAt(i + 1) - p : p - pointAt(i - 1);
        float len = glm::length(dir);
        Vec2 side = len > 1e-4f ? Vec2(-dir.y, dir.x) / len * half : Vec2(0, half);
        // Opacity falls linearly with age: at half of fadeTime the fade is 0.5, and with full
        // opacity the alpha is 127.
        float fade = std::clamp(1.0f - ageAt(i) / desc_.fadeTime, 0.0f, 1.0f);
        uint8_t a = uint8_t(255 * fade * opacity);
        float u = float(i) / float(count - 1);
        for (int s = 0; s < 2; ++s) {
            Vec2 q = s == 0 ? p + side : p - side;
            Vec4 w = parentSpace * Vec4(q, height, 1);
            vertices_.push_back({w.x, w.y, w.z, u, float(s), c.r, c.g, c.b, a});
        }
        if (i + 1 < count) {
            // Each point owns two vertices, so the first segment joins vertices 0 to 3 as
            // triangles 0, 1, 2 and 2, 1, 3.
            auto b = uint16_t(i * 2);
            indices_.insert(indices_.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                             uint16_t(b + 3)});
        }
    }
    list.addTriangles(texture_ ? texture_->id : 0, Blend::Alpha, vertices_.data(), int(vertices_.size()),
                      indices_.data(), int(indices_.size()));
}

}  // namespace eng
