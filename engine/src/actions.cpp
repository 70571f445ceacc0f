/*
 * Changes a node's position, rotation, opacity or sprite frame over time. The simple timed actions
 * share one path: start() records the target and the starting values, step() turns added-up
 * seconds into a fraction from 0 to 1, and apply() writes the matching value to the node.
 * Sequence, Repeat and RepeatForever override step() instead and drive other actions, passing on
 * the time a finished one left over so that chains keep to the clock. start() must come before
 * step(), and again before each new run. The classes are local to this file, so callers build them
 * through the functions at the end.
 */
#include "engine/actions.h"

#include "engine/frame_cache.h"
#include "engine/log.h"
#include "engine/nodes.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Clears the whole run state, which lets Repeat and RepeatForever run the same object again.
// Overrides call this first and then read their own starting values.
void IntervalAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    leftover_ = 0;
    done_ = false;
}

// Once done, further steps do nothing, so the end value is written once per run.
void IntervalAction::step(float dt) {
    if (done_) return;
    elapsed_ += dt;
    // The epsilon keeps a 0.5 s action at exactly 30 frames despite rounding.
    if (elapsed_ >= duration_ - 1e-6) {
        // The part of dt past the end is kept for whoever drives this action: a 0.5 s action whose
        // elapsed time reaches 0.52 leaves 0.02 s.
        leftover_ = std::max(0.0, elapsed_ - duration_);
        // Exactly 1, not the computed ratio, so the target lands on its end value.
        apply(1.0f);
        done_ = true;
        return;
    }
    // A zero duration never gets here, because the test above already holds on its first step; the
    // division needs that.
    apply(float(elapsed_ / duration_));
}

namespace {

class MoveTo : public IntervalAction {
public:
    MoveTo(float d, Vec2 to) : IntervalAction(d), to_(to) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        // Read at start, not at construction, so a move later in a sequence begins where the
        // earlier ones left the node.
        from_ = n->position();
    }
    // Writes an absolute position, overriding whatever else moved the node since the last step.
    void apply(float t) override { target_->setPosition(from_ + (to_ - from_) * t); }
    std::shared_ptr<IntervalAction> cloneInterval() const override { return std::make_shared<MoveTo>(duration_, to_); }

private:
    Vec2 to_, from_{};
};

// Moves relative to where the node is each frame, so moves started on top of
// each other add up.
class MoveBy : public IntervalAction {
public:
    MoveBy(float d, Vec2 by) : IntervalAction(d), by_(by) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        // Without this reset a second run would begin with a jump back, since t falls from 1 to 0.
        last_ = 0;
    }
    void apply(float t) override {
        // Only the share since the last call: for a move by 100, going from t = 0.25 to 0.5 adds
        // 25.
        Vec2 step = by_ * (t - last_);
        last_ = t;
        target_->setPosition(target_->position() + step);
    }
    std::shared_ptr<IntervalAction> cloneInterval() const override { return std::make_shared<MoveBy>(duration_, by_); }

private:
    Vec2 by_;
    float last_ = 0;
};

class RotateBy : public IntervalAction {
public:
    RotateBy(float d, float deg) : IntervalAction(d), by_(deg) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        // Each run turns on from the current angle, so repeated runs accumulate.
        from_ = n->rotation();
    }
    void apply(float t) override { target_->setRotation(from_ + by_ * t); }
    std::shared_ptr<IntervalAction> cloneInterval() const override {
        return std::make_shared<RotateBy>(duration_, by_);
    }

private:
    float by_, from_ = 0;
};

class Delay : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    void apply(float) override {}
    std::shared_ptr<IntervalAction> cloneInterval() const override { return std::make_shared<Delay>(duration_); }
};

class FadeTo : public IntervalAction {
public:
    FadeTo(float d, int to, bool fromZero = false, bool fromFull = false)
        : IntervalAction(d), to_(to), fromZero_(fromZero), fromFull_(fromFull) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        // fadeIn and fadeOut begin at 0 and 255 whatever the node's opacity is; only fadeTo begins
        // from the current one.
        from_ = fromZero_ ? 0 : fromFull_ ? 255 : n->opacity();
    }
    // Rounds to the nearest step: halfway from 0 to 255 is 127.5, written as 128.
    void apply(float t) override { target_->setOpacity(uint8_t(std::lround(from_ + (to_ - from_) * t))); }
    std::shared_ptr<IntervalAction> cloneInterval() const override {
        return std::make_shared<FadeTo>(duration_, to_, fromZero_, fromFull_);
    }

private:
    int to_;
    bool fromZero_, fromFull_;
    int from_ = 0;
};

class EaseSineInOut : public IntervalAction {
public:
    // The inner action must not be null: its duration is read here.
    explicit EaseSineInOut(std::shared_ptr<IntervalAction> inner) : IntervalAction(inner->duration()), inner_(inner) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        inner_->start(n);
    }
    // Bends the fraction, slow at both ends: 0.25 becomes about 0.146, 0.5 stays 0.5 and 1 stays
    // 1. The inner action is driven through apply() alone; its step() is not called.
    void apply(float t) override { inner_->apply(-0.5f * (std::cos(float(M_PI) * t) - 1)); }
    std::shared_ptr<IntervalAction> cloneInterval() const override {
        return std::make_shared<EaseSineInOut>(inner_->cloneInterval());
    }

private:
    std::shared_ptr<IntervalAction> inner_;
};

class Animate : public IntervalAction {
public:
    // The base is initialised before frames_, so the count is read before the list is moved away.
    Animate(std::vector<std::string> frames, float frameTime)
        : IntervalAction(frameTime * float(frames.size())), frames_(std::move(frames)) {}
    void apply(float t) override {
        if (frames_.empty()) return;
        // With four frames t = 0.6 gives index 2. At t = 1 the product equals the count, and the
        // clamp keeps the last frame.
        size_t i = std::min(frames_.size() - 1, size_t(t * float(frames_.size())));
        if (i == shown_) return;
        shown_ = i;
        // A target that is not a Sprite is left alone.
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setFrame(frames_[i]);
    }
    void start(Node* n) override {
        IntervalAction::start(n);
        // No index equals this value, so the first apply() of each run sets its frame.
        shown_ = size_t(-1);
    }
    std::shared_ptr<IntervalAction> cloneInterval() const override {
        // The constructor wants time per frame, so the total is divided back; an empty list would
        // divide by zero.
        return std::make_shared<Animate>(frames_, frames_.empty() ? 0 : duration_ / float(frames_.size()));
    }

private:
    std::vector<std::string> frames_;
    size_t shown_ = size_t(-1);
};

class CallFunc : public InstantAction {
public:
    explicit CallFunc(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void fire() override {
        if (fn_) fn_(target_);
    }
    std::function<void(Node*)> fn_;
};

// Steps its actions in turn, handing leftover time on; instant ones in the
// frame where they come up.
class Sequence : public IntervalAction {
public:
    // Only timed actions add to the duration; instant ones count as zero.
    explicit Sequence(std::vector<std::shared_ptr<Action>> actions) : IntervalAction(0), actions_(std::move(actions)) {
        for (auto& a : actions_)
            if (auto* ia = dynamic_cast<IntervalAction*>(a.get())) duration_ += ia->duration();
    }
    void start(Node* n) override {
        IntervalAction::start(n);
        index_ = 0;
        startedIndex_ = size_t(-1);
    }
    void step(float dt) override {
        if (done_) return;
        double budget = dt;
        while (index_ < actions_.size()) {
            Action* a = actions_[index_].get();
            if (startedIndex_ != index_) {
                // Each action starts when its turn comes, so it reads the node as its predecessors
                // left it.
                a->start(target_);
                startedIndex_ = index_;
            }
            auto* ia = dynamic_cast<IntervalAction*>(a);
            if (!ia) {  // an instant action takes no time
                a->step(0);
                ++index_;
                continue;
            }
            double remaining = std::max(0.0, ia->duration() - ia->elapsedSeconds());
            // Offers no more than the action still needs. With dt = 0.25, a 0.1 s delay takes 0.1
            // and the next action gets 0.15 in the same frame.
            double use = std::min(budget, remaining);
            ia->step(float(use));
            budget -= use;
            if (!ia->isDone()) break;
            // A nested action may finish without using all it was given; the rest returns to the
            // budget.
            budget += ia->leftover();
            ++index_;
        }
        if (index_ >= actions_.size()) {
            done_ = true;
            // An empty sequence ends on its first step with all of dt left over.
            leftover_ = std::max(0.0, budget);
        }
    }
    void apply(float) override {}
    std::shared_ptr<IntervalAction> cloneInterval() const override;

private:
    std::vector<std::shared_ptr<Action>> actions_;
    size_t index_ = 0;
    size_t startedIndex_ = size_t(-1);
};

class Repeat : public IntervalAction {
public:
    // A count of zero or less gives no duration, and the action is done on its first step without
    // starting the inner one.
    Repeat(std::shared_ptr<IntervalAction> inner, int times)
        : IntervalAction(inner->duration() * float(std::max(times, 0))), inner_(std::move(inner)), times_(times) {}
    void start(Node* n) override {
        IntervalAction::start(n);
        count_ = 0;
        if (times_ > 0) inner_->start(n);
    }
    void step(float dt) override {
        if (done_) return;
        double budget = dt;
        while (count_ < times_) {
            inner_->step(float(budget));
            if (!inner_->isDone()) return;
            budget = inner_->leftover();
            // Restarted before the break below, so the next frame steps a freshly started round. A
            // 0.1 s action given 0.25 s finishes two rounds and spends 0.05 s in the third.
            if (++count_ < times_) inner_->start(target_);
            // A round that ended exactly on the frame leaves the next for the next frame.
            if (budget <= 1e-7) break;
        }
        if (count_ >= times_) {
            done_ = true;
            leftover_ = budget;
        }
    }
    void apply(float) override {}
    std::shared_ptr<IntervalAction> cloneInterval() const override {
        return std::make_shared<Repeat>(inner_->cloneInterval(), times_);
    }

private:
    std::shared_ptr<IntervalAction> inner_;
    int times_;
    int count_ = 0;
};

class RepeatForever : public Action {
public:
    explicit RepeatForever(std::shared_ptr<Action> inner) : inner_(std::move(inner)) {}
    void start(Node* n) override {
        Action::start(n);
        inner_->start(n);
    }
    void step(float dt) override {
        if (dynamic_cast<InstantAction*>(inner_.get())) {
            // An instant action uses up no time, so a fixed count per frame bounds the loop.
            for (int i = 0; i < kInstantRepeatsPerFrame; ++i) {
                inner_->start(target_);
                inner_->step(0);
            }
            return;
        }
        inner_->step(dt);
        if (!inner_->isDone()) return;
        auto* ia = dynamic_cast<IntervalAction*>(inner_.get());
        double carry = ia ? ia->leftover() : 0;
        // At most one restart per step, so an inner action of no length cannot hold up the frame.
        inner_->start(target_);
        if (carry > 1e-7) inner_->step(float(carry));
    }
    bool isDone() const override { return false; }

private:
    std::shared_ptr<Action> inner_;
};

}  // namespace

std::shared_ptr<IntervalAction> Sequence::cloneInterval() const { return std::make_shared<Sequence>(actions_); }

std::shared_ptr<IntervalAction> moveTo(float d, Vec2 to) { return std::make_shared<MoveTo>(d, to); }
std::shared_ptr<IntervalAction> moveBy(float d, Vec2 by) { return std::make_shared<MoveBy>(d, by); }
std::shared_ptr<IntervalAction> rotateBy(float d, float deg) { return std::make_shared<RotateBy>(d, deg); }
std::shared_ptr<IntervalAction> delay(float d) { return std::make_shared<Delay>(d); }
std::shared_ptr<IntervalAction> fadeIn(float d) { return std::make_shared<FadeTo>(d, 255, true, false); }
std::shared_ptr<IntervalAction> fadeOut(float d) { return std::make_shared<FadeTo>(d, 0, false, true); }
std::shared_ptr<IntervalAction> fadeTo(float d, uint8_t o) { return std::make_shared<FadeTo>(d, o); }
std::shared_ptr<IntervalAction> easeSineInOut(std::shared_ptr<IntervalAction> inner) {
    return std::make_shared<EaseSineInOut>(std::move(inner));
}
std::shared_ptr<IntervalAction> animate(std::vector<std::string> frames, float frameTime) {
    return std::make_shared<Animate>(std::move(frames), frameTime);
}
std::shared_ptr<IntervalAction> sequence(std::vector<std::shared_ptr<Action>> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}
std::shared_ptr<IntervalAction> repeat(std::shared_ptr<IntervalAction> inner, int times) {
    return std::make_shared<Repeat>(std::move(inner), times);
}
std::shared_ptr<Action> callFunc(std::function<void()> fn) {
    // The wrapper drops the node argument and does its own check for an empty function, since
    // CallFunc sees a lambda that is never empty.
    return std::make_shared<CallFunc>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
std::shared_ptr<Action> callFuncN(std::function<void(Node*)> fn) { return std::make_shared<CallFunc>(std::move(fn)); }
std::shared_ptr<Action> repeatForever(std::shared_ptr<Action> inner) {
    return std::make_shared<RepeatForever>(std::move(inner));
}

}  // namespace eng
