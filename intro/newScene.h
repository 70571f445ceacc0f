// The splash that opens the game: about five seconds in which a hammer drops
// onto the logo, the screen flashes white, the logo turns to pixels and bursts,
// and the maker's name flickers in underneath; then the garage. It takes no
// input and cannot be skipped.
//
// Positions are window points (origin bottom left); nothing is scaled to the
// layout, so the pictures keep their size on every window. The raw node
// pointers point at nodes the layer owns.
#pragma once

#include "engine/assets.h"
#include "engine/nodes.h"

#include <memory>
#include <string>
#include <vector>

class newScene : public eng::Layer {
public:
    // A new scene holding one new splash layer.
    static std::shared_ptr<eng::Scene> createScene();
    // The images of the splash's first frame, for decoding them ahead.
    static std::vector<std::string> imagesAtStart();
    // The first step: the logo, and the hammer waiting above the window.
    bool init() override;

    eng::Sprite* logo = nullptr;    // for the whole splash
    eng::Sprite* hammer = nullptr;  // until it strikes
    eng::Size windowSize{};         // points, taken when the name comes in
    float firstSound = 0;           // handle of the wind-up, stopped at the strike

    // The later steps, each started by the end of the step before.
    void flashScreen();  // the strike, 1.8 s in
    void nameAppear();   // the maker's name, 2.4 s in
    void changeScene();  // the garage, 5.0 s in

    // The explosion's frames are the splash's alone: they go with the splash.
    void onExit() override;
    // Readies the garage's images and models, one a frame (see nameAppear).
    void update(float dt) override;

    const char* className() const override { return "newScene"; }
    void writeState(eng::JsonWriter& out) const override;

private:
    eng::Sprite* flash_ = nullptr;      // from the strike on
    eng::Sprite* makerName_ = nullptr;  // from 2.4 s on
    // The garage's images and models, made while the name shows and held
    // until the garage has taken them.
    std::vector<std::string> garageImages_, garageModels_;
    std::vector<std::shared_ptr<eng::Texture>> readyImages_;
    std::vector<std::shared_ptr<eng::Mesh>> readyModels_;
    int readyIn_ = 0;  // frames until the next one is made
    int nameFrames_ = 0;  // frames since the name came
};
