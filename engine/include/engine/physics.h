// Physics for the race scenes, on Box2D 2.4 with its default settings.
//
// Bodies are boxes attached to nodes. Each frame, before the world steps, every
// body takes its node's position (x, y, in the node's parent's space; all bodies
// of a world belong to nodes with one parent) and 2D angle; the world never
// moves nodes. Bodies never fall asleep: a sleeping body would miss a static
// body moved onto it. Layout units are scaled to metres (kUnitsPerMetre) so
// Box2D works in its good range.
//
// Masks (unsigned 32-bit), our rule:
//   - a contact BEGINS when (category A & contactTest B) or (category B & contactTest A) is non-zero;
//   - two bodies COLLIDE (push each other) when (category A & collision B) and
//     (category B & collision A) are both non-zero, and the contact listener let the contact go on;
//   - two non-dynamic bodies never touch.
// The category defaults to all bits set.
#pragma once

#include "engine/math.h"

#include <functional>
#include <memory>
#include <vector>

class b2World;
class b2Body;

namespace eng {

class Node;
class PhysicsWorld;

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;
};

// Everything a box body is made from.
struct BoxBodyDesc {
    Size size;                 // layout units
    PhysicsMaterial material;  // defaults: 0.1, 0.5, 0.5
    Vec2 offset{0, 0};         // the box's centre relative to the node's position
    uint32_t category = 0xFFFFFFFFu;
    uint32_t collision = 0xFFFFFFFFu;
    uint32_t contactTest = 0;
    bool dynamic = true;
    bool gravity = true;
};

class PhysicsBody {
public:
    static std::shared_ptr<PhysicsBody> createBox(const BoxBodyDesc& desc);
    ~PhysicsBody();
    const BoxBodyDesc& desc() const { return desc_; }
    uint32_t categoryBitmask() const { return desc_.category; }
    uint32_t collisionBitmask() const { return desc_.collision; }
    uint32_t contactTestBitmask() const { return desc_.contactTest; }
    Node* node() const { return node_; }

private:
    friend class PhysicsWorld;
    friend class Node;
    explicit PhysicsBody(const BoxBodyDesc& desc) : desc_(desc) {}
    BoxBodyDesc desc_;
    Node* node_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    b2Body* b2_ = nullptr;
};

struct PhysicsContact {
    PhysicsBody* a;
    PhysicsBody* b;
};

class PhysicsWorld {
public:
    static constexpr float kUnitsPerMetre = 32.0f;
    PhysicsWorld();
    ~PhysicsWorld();

    // Contact-begin listeners, called while the world steps; returning false
    // stops the pair from colliding for as long as they touch.
    using ContactBegin = std::function<bool(PhysicsContact&)>;
    int addContactListener(ContactBegin fn);
    void removeContactListener(int id);

    // Bodies join when their node joins the world's scene.
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    size_t bodyCount() const { return bodies_.size(); }

    // Copies node placements onto bodies, then steps 1/60 s.
    void step(float dt);

private:
    friend class ContactRelay;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<class ContactRelay> relay_;
    std::vector<PhysicsBody*> bodies_;
    std::vector<b2Body*> doomed_;
    std::vector<std::pair<int, ContactBegin>> listeners_;
    int nextListener_ = 1;
};

}  // namespace eng
