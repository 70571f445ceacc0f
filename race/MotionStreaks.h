// The trails that follow the car: brake marks and the acceleration streak.
// Each is a full-screen container at the origin (so its ribbon uses the race
// layer's coordinates) holding one ribbon; while `following` is true the race's
// per-frame step moves the ribbon with the car, then it stays and fades.
#pragma once

#include "engine/node.h"
#include "engine/ribbon.h"

#include <memory>

template <class Look>
class MotionStreak : public eng::Layer {
public:
    bool following = false;
    eng::RibbonTrail* streak = nullptr;

    // Builds the trail; its set-up never fails.
    static std::shared_ptr<Look> create() {
        auto node = std::make_shared<Look>();
        node->init();
        return node;
    }

    bool init() override {
        if (!eng::Layer::init()) return false;
        following = false;
        auto ribbon = eng::RibbonTrail::create(Look::ribbon());
        streak = ribbon.get();
        addChild(ribbon, -3);
        return true;
    }
};

// Brake marks: grey tyre marks.
class MotionStrakBrakes : public MotionStreak<MotionStrakBrakes> {
public:
    static eng::RibbonDesc ribbon() { return {0.5f, 3, 30, {166, 166, 166}, "res/tireMarks.png"}; }
};

// The acceleration streak: white.
class MotionStreakAcc : public MotionStreak<MotionStreakAcc> {
public:
    static eng::RibbonDesc ribbon() { return {0.5f, 3, 30, eng::Color3B::white(), "res/streakNew.png"}; }
};
