// The garage: one layer with two views stacked in the 1136 x 640 layout.
// The title view (y 0..640) holds the logo, the title buttons, the sound
// switch and the credits panel; the garage view one screen lower (y -640..0)
// holds the car carousel on its turning stage, the coin bank, and the buy,
// select and home buttons. Play slides the whole layer up by one window
// height; home and the Back key slide it down again.
//
// The raw node pointers point at nodes the layer owns.
#pragma once

#include "engine/menu.h"
#include "engine/nodes.h"

#include <memory>

class CarMenu : public eng::Layer {
public:
    // A new scene holding one new garage layer; the only way into the garage.
    static std::shared_ptr<eng::Scene> createScene();
    bool init() override;

    eng::Size designSize{1136, 640};       // layout units
    eng::Model* carModels[5] = {};         // the carousel, by car index
    int currentCar = 0;                    // the car at the centre, 0..4
    char priceText[32] = {};               // "%i" of the centred car's price
    int garageOpened = 0;                  // 1 once play was pressed; Back clears it
    eng::Button* leftButton = nullptr;
    eng::Button* rightButton = nullptr;
    int creditsShown = 0;                  // 1 while the credits panel is on screen
    eng::Label* coinLabel = nullptr;       // the bank, in the garage view
    eng::Button* lockButton = nullptr;     // buys the centred locked car
    eng::Label* priceLabel = nullptr;      // the price, on lockButton
    eng::Button* selectButton = nullptr;   // chooses the centred car
    eng::Layer* creditsPanel = nullptr;
    int layerRaised = 0;                   // 1 while the garage view is shown
    eng::Sprite* carNameImage = nullptr;   // name plate of the centred car
    eng::Sprite* notEnoughImage = nullptr; // the refusal notice, on lockButton

    // Title view buttons.
    void playGame();
    void homeCall();
    void creditsCall();
    void backCall();
    void musicCall();
    void rateCall();
    void leader();
    void showMoreGames();
    // Garage view buttons.
    void leftCall();
    void rightCall();
    void buy();
    void select();

    // The spins, run three times a frame: 0.4 degrees more about the node's y.
    void rotateStage(eng::Node* node);
    void rotateTrack(eng::Node* node);

    // The car unlock flags, from "vehicles.txt" (a purchase writes them, see buyUnlock).
    void readCarsList();

    // Uniform on-screen size despite the layer's unequal scales.
    void rescale(eng::Node* node);

    // Any key: on the phone, Back.
    void onKeyReleased(eng::Key key) override;

    const char* className() const override { return "CarMenu"; }
    void writeState(eng::JsonWriter& out) const override;

private:
    // Build steps that belong together.
    void makeCreditsPanel();
    void makeTitleButtons();
    void makeGarageButtons();
    void makeStageAndCars();
    void placeOnStoredCar();
    // Buttons, price, plate and colour for the car that has come to the centre.
    void showCentredCar();
    // Moves the layer up (+1) or down (-1) by one window height over 1 s.
    void slideLayer(int direction);
    void playClick();

    eng::ToggleButton* soundToggle = nullptr;
    eng::Sprite* logo = nullptr;
    eng::Node* turntable = nullptr;
    eng::Sprite* selectGlow = nullptr;
};
