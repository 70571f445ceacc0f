// Timed actions on nodes. Actions advance with the fixed frame (1/60 s), only
// while the platform is not paused; a node's actions go with the node.
#pragma once

#include <memory>

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Called once before the first step.
    virtual void start(Node* target) { target_ = target; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    Node* target() const { return target_; }

protected:
    Node* target_ = nullptr;
};

}  // namespace eng
