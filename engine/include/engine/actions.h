// The catalogue of timed actions. Durations are in seconds and advance by the
// fixed frame (1/60 s); an action of duration 0 finishes in the frame it starts.
//
// A repeat-for-ever of an instant action (a call) runs that call three times in
// every frame (kInstantRepeatsPerFrame): the carousels' and the coin's spin
// rates are tuned to it.
#pragma once

#include "engine/action.h"
#include "engine/math.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Node;
class Sprite;
struct SpriteFrame;

constexpr int kInstantRepeatsPerFrame = 3;

// An action with a duration; subclasses map progress 0..1 to the node.
class IntervalAction : public Action {
public:
    explicit IntervalAction(float duration) : duration_(duration) {}
    void start(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    float duration() const { return duration_; }
    double elapsedSeconds() const { return elapsed_; }
    // Time the last step ran past the end, for whoever runs this one next.
    double leftover() const { return leftover_; }
    // Progress 0..1 (the eased value for an ease wrapper).
    virtual void apply(float t) = 0;
    virtual std::shared_ptr<IntervalAction> cloneInterval() const = 0;

protected:
    float duration_;
    double elapsed_ = 0;
    double leftover_ = 0;
    bool done_ = false;
};

// An action that acts once, at once.
class InstantAction : public Action {
public:
    void step(float) override {
        if (!done_) {
            done_ = true;
            fire();
        }
    }
    void start(Node* target) override {
        Action::start(target);
        done_ = false;
    }
    bool isDone() const override { return done_; }
    virtual void fire() = 0;

protected:
    bool done_ = false;
};

std::shared_ptr<IntervalAction> moveTo(float duration, Vec2 to);
std::shared_ptr<IntervalAction> moveBy(float duration, Vec2 by);
std::shared_ptr<IntervalAction> rotateBy(float duration, float degrees);
std::shared_ptr<IntervalAction> delay(float duration);
std::shared_ptr<IntervalAction> fadeIn(float duration);
std::shared_ptr<IntervalAction> fadeOut(float duration);
std::shared_ptr<IntervalAction> fadeTo(float duration, uint8_t opacity);
// Sine ease-in-out of another interval action.
std::shared_ptr<IntervalAction> easeSineInOut(std::shared_ptr<IntervalAction> inner);
// Shows the frames one after the other, `frameTime` seconds each, on a sprite.
std::shared_ptr<IntervalAction> animate(std::vector<std::string> frameNames, float frameTime);
// Runs actions one after another; an instant action takes no time.
std::shared_ptr<IntervalAction> sequence(std::vector<std::shared_ptr<Action>> actions);
std::shared_ptr<IntervalAction> repeat(std::shared_ptr<IntervalAction> inner, int times);
// Calls a function, with or without the node.
std::shared_ptr<Action> callFunc(std::function<void()> fn);
std::shared_ptr<Action> callFuncN(std::function<void(Node*)> fn);
// Repeats for ever; never done.
std::shared_ptr<Action> repeatForever(std::shared_ptr<Action> inner);

}  // namespace eng
