// A ribbon trail: a textured band drawn along the positions its node has
// passed through. A point is added each frame the node has moved at least the
// minimum segment length; each point fades out over the fade time and is
// dropped then, so a trail that has stopped moving soon costs nothing to draw.
// Positions are the node's (x, y) in its parent's space; the band is drawn flat
// at the node's height (its z) in that space, u along the band (0 at the tail, 1 at the
// head), v across it. A trail left behind hides itself once it has faded; it
// is never moved again.
#pragma once

#include "engine/nodes.h"

#include <deque>

namespace eng {

struct RibbonDesc {
    float fadeTime = 0.5f;       // seconds
    float minSegment = 3;        // layout units
    float strokeWidth = 30;      // layout units
    Color3B color = Color3B::white();
    std::string texture;
};

class RibbonTrail : public Node {
public:
    static std::shared_ptr<RibbonTrail> create(const RibbonDesc& desc);
    const RibbonDesc& desc() const { return desc_; }
    size_t pointCount() const { return points_.size(); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(DrawList& list, const Mat4& world, float opacity) override;

private:
    struct Point {
        Vec2 pos;
        float age;
    };
    void sample();
    RibbonDesc desc_;
    std::shared_ptr<Texture> texture_;
    std::deque<Point> points_;
    std::vector<FlatVertex> vertices_;
    std::vector<uint16_t> indices_;
    bool started_ = false;
    Vec2 lastSample_{0, 0};
    float idle_ = 0;  // seconds without a point, for going quiet
};

}  // namespace eng
