/*
 * Builds the scene tree: shared pointers own the children, while raw parent_ pointers lead back
 * up. Entering and leaving drive the rest: onEnter and onExit pass down the tree, and a node's
 * physics body joins or leaves the world of the Scene at the root on the way. World transforms
 * come from cached local matrices multiplied along the parent chain. Child order is repaired
 * lazily, with changes only clearing a flag that sortChildrenIfNeeded reads. Updates and actions
 * are handed to the Director, which is told when a node is destroyed.
 */
#include "engine/node.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/physics.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
uint64_t gArrival = 0;
}

Node::Node() : arrival_(++gArrival) {}

// Children and the body can have other owners and outlive this node, so their raw pointers back to
// it are cleared here.
Node::~Node() {
    for (auto& child : children_) child->parent_ = nullptr;
    if (body_ && body_->world_) body_->world_->removeBody(body_.get());
    if (body_) body_->node_ = nullptr;
    Director::get().nodeDestroyed(this);
}

std::shared_ptr<Node> Node::create() { return std::make_shared<Node>(); }

void Node::addChild(std::shared_ptr<Node> child) { addChild(std::move(child), child ? child->localZ_ : 0); }

void Node::addChild(std::shared_ptr<Node> child, int localZ) {
    if (!child) return;
    int tag = child->tag_;
    addChild(std::move(child), localZ, tag);
}

void Node::addChild(std::shared_ptr<Node> child, int localZ, int tag) {
    if (!child || child.get() == this) return;
    if (child->parent_) child->removeFromParent();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->tag_ = tag;
    // A fresh number places a re-added child after the siblings that share its z.
    child->arrival_ = ++gArrival;
    children_.push_back(child);
    childrenSorted_ = false;
    // Comes last because onEnter finds the physics world by walking up parent_.
    if (running_) child->onEnter();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    std::shared_ptr<Node> keep = *it;  // alive until it has left the tree
    if (keep->running_) keep->onExit();
    keep->parent_ = nullptr;
    children_.erase(it);
}

void Node::removeAllChildren() {
    // The list is emptied before any onExit runs, so a callback that looks at the children finds
    // none, while old keeps them alive.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) {
        if (c->running_) c->onExit();
        c->parent_ = nullptr;
    }
}

Node* Node::childByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

// Gives null when the topmost ancestor is not a Scene, as in a subtree that has not been attached
// yet.
PhysicsWorld* Node::sceneWorld() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    auto* scene = dynamic_cast<const Scene*>(n);
    return scene ? scene->physicsWorld() : nullptr;
}

void Node::setLocalZOrder(int z) {
    localZ_ = z;
    if (parent_) parent_->childrenSorted_ = false;
}

void Node::sortChildrenIfNeeded() {
    if (childrenSorted_) return;
    // Equal z falls back to arrival: z 0 with arrival 9 sorts before z 1 with arrival 5, but after
    // z 0 with arrival 3.
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

// A point passes through the factors from right to left: anchor shift, scale, skew, rotation,
// position. With size 100x50, anchor (0.5, 0.5), scale 2 and position (10, 0), the corner (0, 0)
// becomes (-50, -25), then (-100, -50), then (-90, -50).
Mat4 Node::localTransform() const {
    if (!transformDirty_) return localCache_;
    Mat4 m = glm::translate(Mat4(1.0f), position_);
    if (rotation_ != Vec3(0)) m = m * rotationMatrix(rotation_);
    if (skew_ != Vec2(0)) {
        Mat4 k(1.0f);
        k[1][0] = std::tan(glm::radians(skew_.x));  // x grows with y
        k[0][1] = std::tan(glm::radians(skew_.y));  // y grows with x
        m = m * k;
    }
    m = glm::scale(m, scale_);
    if (anchor_ != Vec2(0))
        m = glm::translate(m, Vec3(-anchor_.x * contentSize_.width, -anchor_.y * contentSize_.height, 0));
    localCache_ = m;
    transformDirty_ = false;
    return m;
}

Mat4 Node::worldTransform() const {
    Mat4 m = localTransform();
    for (const Node* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
    return m;
}

// The box is in the parent's space and encloses all four transformed corners, so a 100x50 node
// turned 90 degrees about z reports 50x100.
Rect Node::boundingBox() const {
    Mat4 m = localTransform();
    float w = contentSize_.width, h = contentSize_.height;
    Vec4 corners[4] = {m * Vec4(0, 0, 0, 1), m * Vec4(w, 0, 0, 1), m * Vec4(0, h, 0, 1), m * Vec4(w, h, 0, 1)};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Needs an invertible world transform, so no zero scale on this node or its ancestors.
Vec2 Node::convertToNodeSpace(Vec2 p) const {
    Mat4 inv = glm::inverse(worldTransform());
    Vec4 local = inv * Vec4(p.x, p.y, 0, 1);
    return {local.x, local.y};
}

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Director::get().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    Director::get().unscheduleUpdate(this);
}

void Node::update(float) {}

Action* Node::runAction(std::shared_ptr<Action> action) {
    if (!action) return nullptr;
    return Director::get().addAction(this, std::move(action));
}

void Node::stopAllActions() { Director::get().removeActions(this); }

size_t Node::numberOfRunningActions() const { return Director::get().actionCount(this); }

void Node::setPhysicsBody(std::shared_ptr<PhysicsBody> body) {
    if (body_ && body_->world_) body_->world_->removeBody(body_.get());
    if (body_) body_->node_ = nullptr;
    body_ = std::move(body);
    if (!body_) return;
    // Set before addBody, which reads the starting position and angle through node_. A node that
    // is not running leaves the joining to onEnter.
    body_->node_ = this;
    if (running_) {
        if (PhysicsWorld* world = sceneWorld()) world->addBody(body_.get());
    }
}

void Node::onEnter() {
    // Set before the children enter, so a child added by one of their callbacks is entered by
    // addChild. The copied list does not hold it, so it is not entered twice.
    running_ = true;
    if (body_ && !body_->world_)
        if (PhysicsWorld* world = sceneWorld()) world->addBody(body_.get());
    auto kids = children_;
    for (auto& c : kids) c->onEnter();
}

// Runs in the reverse order of onEnter: the children leave while this node still counts as running
// and still has its body in the world.
void Node::onExit() {
    auto kids = children_;
    for (auto& c : kids) c->onExit();
    if (body_ && body_->world_) body_->world_->removeBody(body_.get());
    running_ = false;
}

void Node::draw(DrawList&, const Mat4&, float) {}

// --- Layer ---

Layer::Layer() {
    Size s = Director::get().winSize();
    setContentSize(s);
}

std::shared_ptr<Layer> Layer::create() { return createLayer<Layer>(); }

bool Layer::init() {
    setContentSize(Director::get().winSize());
    return true;
}

void Layer::onTouchesBegan(const std::vector<Touch>&) {}
void Layer::onTouchesMoved(const std::vector<Touch>&) {}
void Layer::onTouchesEnded(const std::vector<Touch>&) {}
void Layer::onKeyReleased(Key) {}
void Layer::writeState(JsonWriter&) const {}

// --- Scene ---

Scene::Scene() {
    // A new screen is laid out for the window as it is now.
    Director::get().adoptPendingWindowSize();
    setContentSize(Director::get().winSize());
}
// physics_ is destroyed before Node's destructor runs, so leaving the children to the base class
// would be too late for an orderly onExit.
Scene::~Scene() {
    // Children go before the world they may have bodies in.
    removeAllChildren();
}

std::shared_ptr<Scene> Scene::create() { return std::make_shared<Scene>(); }

std::shared_ptr<Scene> Scene::createWithPhysics() {
    auto s = std::make_shared<Scene>();
    s->physics_ = std::make_unique<PhysicsWorld>();
    return s;
}

Layer* Scene::screenLayer() const {
    for (auto& c : children())
        if (c->isLayer()) return static_cast<Layer*>(c.get());
    return nullptr;
}

}  // namespace eng
