/*
 * Uses Box2D to detect contacts between boxes attached to nodes. Nodes lead and bodies follow:
 * step copies each node's position and rotation into its body, then lets Box2D find the contacts,
 * and nothing is written back to the nodes. ContactRelay applies the category masks and passes
 * contact starts to the registered listeners. Bodies and the world hold raw pointers to each
 * other, so either side clears them when it goes first.
 */
#include "engine/physics.h"

#include "engine/node.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The pointer is set by addBody and zeroed when a body is removed during a step, so callers have
// to expect null.
PhysicsBody* bodyOf(b2Fixture* f) { return reinterpret_cast<PhysicsBody*>(f->GetBody()->GetUserData().pointer); }

// One side asking is enough: category 1 on a and contactTest 1 on b report the contact, whatever a
// asks for.
bool contactTested(const BoxBodyDesc& a, const BoxBodyDesc& b) {
    return (a.category & b.contactTest) != 0 || (b.category & a.contactTest) != 0;
}

// Both sides have to agree, so a collision mask of 0 on either one lets the two pass through each
// other.
bool collides(const BoxBodyDesc& a, const BoxBodyDesc& b) {
    return (a.category & b.collision) != 0 && (b.category & a.collision) != 0;
}

}  // namespace

// Box2D's filter and listener, applying our mask rule.
class ContactRelay : public b2ContactFilter, public b2ContactListener {
public:
    explicit ContactRelay(PhysicsWorld& w) : world_(w) {}

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        PhysicsBody* a = bodyOf(fa);
        PhysicsBody* b = bodyOf(fb);
        if (!a || !b) return false;
        if (!a->desc().dynamic && !b->desc().dynamic) return false;
        // Pairs that only want to be reported also need a contact, and PreSolve then keeps them
        // from pushing each other.
        return contactTested(a->desc(), b->desc()) || collides(a->desc(), b->desc());
    }

    // A listener that returns false refuses the contact for as long as it lasts. The loop still
    // runs on, so the other listeners hear of it too.
    void BeginContact(b2Contact* contact) override {
        PhysicsBody* a = bodyOf(contact->GetFixtureA());
        PhysicsBody* b = bodyOf(contact->GetFixtureB());
        if (!a || !b) return;
        bool goOn = true;
        if (contactTested(a->desc(), b->desc())) {
            PhysicsContact c{a, b};
            auto listeners = world_.listeners_;  // a listener may add or remove listeners
            for (auto& [id, fn] : listeners)
                if (fn && !fn(c)) goOn = false;
        }
        if (!goOn) refused_.push_back(contact);
    }

    void EndContact(b2Contact* contact) override {
        // Box2D may reuse the memory of an ended contact, and a stale pointer here would refuse an
        // unrelated later one.
        refused_.erase(std::remove(refused_.begin(), refused_.end(), contact), refused_.end());
    }

    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        PhysicsBody* a = bodyOf(contact->GetFixtureA());
        PhysicsBody* b = bodyOf(contact->GetFixtureB());
        bool refused = std::find(refused_.begin(), refused_.end(), contact) != refused_.end();
        // Box2D enables a contact again on each step, so it has to be disabled each time and not
        // just once.
        if (!a || !b || refused || !collides(a->desc(), b->desc())) contact->SetEnabled(false);
    }

private:
    PhysicsWorld& world_;
    std::vector<b2Contact*> refused_;
};

std::shared_ptr<PhysicsBody> PhysicsBody::createBox(const BoxBodyDesc& desc) {
    return std::shared_ptr<PhysicsBody>(new PhysicsBody(desc));
}

PhysicsBody::~PhysicsBody() {
    if (world_) world_->removeBody(this);
}

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.8f))) {
    relay_ = std::make_unique<ContactRelay>(*this);
    world_->SetContactFilter(relay_.get());
    world_->SetContactListener(relay_.get());
    world_->SetAllowSleeping(false);
}

PhysicsWorld::~PhysicsWorld() {
    // Bodies can outlive the world, and with world_ cleared their destructors do not call into it.
    for (PhysicsBody* b : bodies_) {
        b->world_ = nullptr;
        b->b2_ = nullptr;
    }
    bodies_.clear();
    world_.reset();
}

int PhysicsWorld::addContactListener(ContactBegin fn) {
    int id = nextListener_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void PhysicsWorld::removeContactListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == id; }),
                     listeners_.end());
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->world_ == this) return;
    const BoxBodyDesc& d = body->desc_;
    b2BodyDef def;
    def.type = d.dynamic ? b2_dynamicBody : b2_staticBody;
    def.gravityScale = d.gravity ? 1.0f : 0.0f;
    def.allowSleep = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(body);
    if (Node* n = body->node_) {
        def.position.Set(n->position().x / kUnitsPerMetre, n->position().y / kUnitsPerMetre);
        // Node rotation is in degrees with the opposite sign to Box2D's counter-clockwise radians.
        def.angle = -glm::radians(n->rotation());
    }
    b2Body* b = world_->CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half extents in metres, so a width of 64 becomes 32 / kUnitsPerMetre. Sizes
    // under 0.5 are raised to it so that the box does not collapse to nothing.
    float hw = std::max(d.size.width, 0.5f) / 2 / kUnitsPerMetre;
    float hh = std::max(d.size.height, 0.5f) / 2 / kUnitsPerMetre;
    box.SetAsBox(hw, hh, b2Vec2(d.offset.x / kUnitsPerMetre, d.offset.y / kUnitsPerMetre), 0.0f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = d.material.density;
    fd.restitution = d.material.restitution;
    fd.friction = d.material.friction;
    b->CreateFixture(&fd);
    body->b2_ = b;
    body->world_ = this;
    bodies_.push_back(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this) return;
    if (body->b2_ && world_) {
        if (world_->IsLocked()) {
            // Inside a step: Box2D lets go of the body right after it.
            body->b2_->GetUserData().pointer = 0;
            doomed_.push_back(body->b2_);
        } else {
            world_->DestroyBody(body->b2_);
        }
    }
    body->b2_ = nullptr;
    body->world_ = nullptr;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
}

void PhysicsWorld::step(float dt) {
    for (PhysicsBody* b : bodies_) {
        if (!b->node_ || !b->b2_) continue;
        Vec2 p = b->node_->position();
        b->b2_->SetTransform(b2Vec2(p.x / kUnitsPerMetre, p.y / kUnitsPerMetre), -glm::radians(b->node_->rotation()));
        // Node positions decide all movement, so any velocity left by gravity or a collision in
        // the last step is discarded.
        b->b2_->SetLinearVelocity(b2Vec2(0, 0));
        b->b2_->SetAngularVelocity(0);
    }
    world_->Step(dt, 8, 3);
    // Box2D is unlocked again once Step has returned, so the bodies removed by callbacks can be
    // destroyed now.
    for (b2Body* b : doomed_) world_->DestroyBody(b);
    doomed_.clear();
}

}  // namespace eng
