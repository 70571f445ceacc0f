// The scene graph: nodes, layers and scenes.
//
// Ownership: a parent owns its children (shared_ptr); anything else that keeps
// a node (a list of trails, an action) holds an extra shared_ptr. Replacing the
// running scene releases the old scene and, with it, every node only it owned.
// Raw Node* members of a layer point at children the layer owns.
//
// Transform of a node in its parent's space:
//   T(position) * R(rotation) * Skew * S(scale) * T(-anchor * contentSize)
// position is (x, y, height) in the parent's units; the anchor is a fraction of
// the content size (sprites and labels default to the centre, other nodes to
// their origin). A node is drawn after the children of local z-order < 0, before
// the others; siblings of equal z keep the order they were added in. The global
// draw order sorts the whole scene first (lower first).
#pragma once

#include "engine/math.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Action;
class Camera;
class DrawList;
class PhysicsBody;
class PhysicsWorld;
struct Touch;
enum class Key;

class Node : public std::enable_shared_from_this<Node> {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::shared_ptr<Node> create();

    // --- tree ---
    void addChild(std::shared_ptr<Node> child);
    void addChild(std::shared_ptr<Node> child, int localZ);
    void addChild(std::shared_ptr<Node> child, int localZ, int tag);
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* parent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    Node* childByTag(int tag) const;
    // The physics world of the scene at the root of this node's tree, if any.
    PhysicsWorld* sceneWorld() const;
    std::shared_ptr<Node> shared() { return shared_from_this(); }

    // --- placement ---
    void setPosition(float x, float y) { position_.x = x; position_.y = y; dirty(); }
    void setPosition(Vec2 p) { setPosition(p.x, p.y); }
    void setPosition3D(Vec3 p) { position_ = p; dirty(); }
    void setPositionX(float x) { position_.x = x; dirty(); }
    void setPositionY(float y) { position_.y = y; dirty(); }
    void setPositionZ(float z) { position_.z = z; dirty(); }
    Vec2 position() const { return {position_.x, position_.y}; }
    Vec3 position3D() const { return position_; }

    // 2D angle in degrees, clockwise; the same value as the z of rotation3D.
    void setRotation(float degrees) { rotation_.z = degrees; dirty(); }
    float rotation() const { return rotation_.z; }
    void setRotation3D(Vec3 degrees) { rotation_ = degrees; dirty(); }
    Vec3 rotation3D() const { return rotation_; }

    void setScale(float s) { scale_ = {s, s, s}; dirty(); }
    void setScale(float sx, float sy) { scale_.x = sx; scale_.y = sy; dirty(); }
    void setScaleX(float sx) { scale_.x = sx; dirty(); }
    void setScaleY(float sy) { scale_.y = sy; dirty(); }
    void setScaleZ(float sz) { scale_.z = sz; dirty(); }
    float scaleX() const { return scale_.x; }
    float scaleY() const { return scale_.y; }
    Vec3 scale3D() const { return scale_; }

    void setAnchorPoint(Vec2 a) { anchor_ = a; dirty(); }
    Vec2 anchorPoint() const { return anchor_; }
    // Skew in degrees: x skews along x as y grows, y along y as x grows.
    void setSkewX(float degrees) { skew_.x = degrees; dirty(); }
    void setSkewY(float degrees) { skew_.y = degrees; dirty(); }
    Vec2 skew() const { return skew_; }
    void setContentSize(Size s) { contentSize_ = s; dirty(); }
    Size contentSize() const { return contentSize_; }

    // Local z-order among siblings, and the scene-wide draw order.
    void setLocalZOrder(int z);
    int localZOrder() const { return localZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float globalZOrder() const { return globalZ_; }

    // --- look ---
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // 0..255; children's opacity is multiplied by their parents'.
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t opacity() const { return opacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B color() const { return color_; }
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    // An overlay (a panel) is drawn after the rest of the scene, flat through
    // the scene's default camera, over everything drawn before it.
    void setOverlay(bool on) { overlay_ = on; }
    bool isOverlay() const { return overlay_; }

    // --- transforms ---
    Mat4 localTransform() const;
    // Parent space -> ... -> scene space (window points).
    Mat4 worldTransform() const;
    // Axis-aligned box of the content in the parent's space (x, y only).
    virtual Rect boundingBox() const;
    // Converts a point in scene space (window points, origin bottom left) to
    // this node's space; only meaningful for nodes drawn by the default camera.
    Vec2 convertToNodeSpace(Vec2 scenePoint) const;

    // --- timing: the per-frame step and actions (advanced by 1/60 s a frame) ---
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt);
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    size_t numberOfRunningActions() const;

    // --- physics ---
    void setPhysicsBody(std::shared_ptr<PhysicsBody> body);
    PhysicsBody* physicsBody() const { return body_.get(); }

    // --- running state ---
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();

    // --- drawing: nodes with content add draw items; the list calls this ---
    virtual void draw(DrawList& list, const Mat4& world, float opacity);

    // Used by the scene's camera logic.
    virtual Camera* asCamera() { return nullptr; }
    virtual bool isLayer() const { return false; }
    virtual bool isModel() const { return false; }

    // Puts children in draw order (local z, then order of adding).
    void sortChildrenIfNeeded();

protected:
    void dirty() { transformDirty_ = true; }

private:
    friend class DrawList;

    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    bool childrenSorted_ = true;
    uint64_t arrival_ = 0;

    Vec3 position_{0, 0, 0};
    Vec3 rotation_{0, 0, 0};
    Vec3 scale_{1, 1, 1};
    Vec2 anchor_{0, 0};
    Vec2 skew_{0, 0};
    Size contentSize_{};
    int localZ_ = 0;
    float globalZ_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_{};
    int tag_ = -1;
    bool overlay_ = false;
    mutable bool transformDirty_ = true;
    mutable Mat4 localCache_{1.0f};

    bool running_ = false;
    bool updateScheduled_ = false;
    std::shared_ptr<PhysicsBody> body_;
};

// A full-screen container that a screen class derives from. Its set-up runs
// from the screen class's factory; input reaches it once it asks for it.
class Layer : public Node {
public:
    Layer();
    static std::shared_ptr<Layer> create();

    // The layer's own set-up: sizes the layer to the window. A screen class
    // replaces it and calls it first; false means the layer cannot be used.
    virtual bool init();

    // Input: a listener for all touches at once, and key releases. Touch
    // locations are in window points, origin bottom left.
    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setKeyboardEnabled(bool on) { keyboardEnabled_ = on; }
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void onTouchesBegan(const std::vector<Touch>& touches);
    virtual void onTouchesMoved(const std::vector<Touch>& touches);
    virtual void onTouchesEnded(const std::vector<Touch>& touches);
    virtual void onKeyReleased(Key key);
    // The game's own actions, held by the keys and pad buttons bound to them
    // (eng::ActionBindings); every layer of the running scene hears them.
    virtual void onActionBegan(int /*action*/) {}
    virtual void onActionEnded(int /*action*/) {}
    // A modal layer, while it is on the running scene and visible, takes every
    // touch and key alone: the layers and menus beneath it hear nothing (a
    // panel the player must close first).
    void setModal(bool on) { modal_ = on; }
    bool isModal() const { return modal_; }
    // The layer's 3D models are seen smaller or larger than they stand, about
    // the layout point `about`: a screen's own view of them (where the models
    // stand, and every 2D node, stays as it is). Off by default; each model's
    // factor is modelZoomFor's, 1 unless a screen says otherwise.
    void setModelZoom(bool on, Vec2 about) { modelZoom_ = on, modelZoomAbout_ = about; }
    bool zoomsModels() const { return modelZoom_; }
    Vec2 modelZoomAbout() const { return modelZoomAbout_; }
    virtual float modelZoomFor(const Node* /*model*/) const { return 1; }

    // The app is going to the background (where a phone may end it) or is
    // ending: the running screen saves what must outlive the process. It must
    // not change what the screen does.
    virtual void saveProgress() {}
    // The window lost the keyboard focus (the player looked away, on a
    // desktop): a screen whose play would go on unwatched pauses itself.
    virtual void onFocusLost() {}

    // The race state dump asks the running layer for its named members.
    virtual const char* className() const { return "Layer"; }
    virtual void writeState(class JsonWriter& out) const;

    bool isLayer() const override { return true; }

private:
    bool touchEnabled_ = false;
    bool keyboardEnabled_ = false;
    bool modal_ = false;
    bool modelZoom_ = false;
    Vec2 modelZoomAbout_{0, 0};
};

// The root of one screen. A scene made with a physics world steps it every frame.
class Scene : public Node {
public:
    Scene();
    ~Scene() override;
    static std::shared_ptr<Scene> create();
    static std::shared_ptr<Scene> createWithPhysics();

    PhysicsWorld* physicsWorld() const { return physics_.get(); }
    // The scene's first layer child: the screen.
    Layer* screenLayer() const;

private:
    std::unique_ptr<PhysicsWorld> physics_;
};

// The usual factory of a screen class: build, run the set-up, and yield
// nothing if the set-up fails.
template <class T>
std::shared_ptr<T> createLayer() {
    auto layer = std::make_shared<T>();
    if (!layer->init()) return nullptr;
    return layer;
}

}  // namespace eng
