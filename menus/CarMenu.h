// The garage: one layer with two views stacked in the 1136 x 640 layout.
// The title view (y 0..640) holds the logo, the title buttons, the sound
// switch and the credits panel; the garage view one screen lower (y -640..0)
// holds the car carousel on its turning stage, the coin bank, and the buy,
// select and home buttons. Play slides the whole layer up by one window
// height; home and the Back key slide it down again.
//
// The raw node pointers point at nodes the layer owns.
#pragma once

#include "CarouselMenu.h"

#include <array>
#include <memory>
#include <utility>

class CarMenu : public CarouselMenu {
public:
    CarMenu();
    // A new scene holding one new garage layer; the only way into the garage.
    static std::shared_ptr<eng::Scene> createScene();
    // The images the garage draws in its first frame, for decoding them ahead.
    static std::vector<std::string> imagesAtStart();
    // The models its set-up loads: the stage and the five cars.
    static std::vector<std::string> modelsAtStart();
    bool init() override;

    // designSize, priceText, the arrows, coinLabel, lockButton, priceLabel,
    // selectButton and notEnoughImage are the carousel's.
    eng::Model* carModels[5] = {};         // the carousel, by car index
    int currentCar = 0;                    // the car at the centre, 0..4
    int garageOpened = 0;                  // 1 once play was pressed; Back clears it
    int creditsShown = 0;                  // 1 while the credits panel is on screen
    eng::Layer* creditsPanel = nullptr;
    int layerRaised = 0;                   // 1 while the garage view is shown
    eng::Sprite* carNameImage = nullptr;   // name plate of the centred car

    // Title view buttons.
    void playGame();
    void homeCall();
    void creditsCall();
    void backCall();
    void musicCall();
    void rateCall();
    void leader();
    void showMoreGames();
    // Garage view buttons (and the arrows of the carousel).
    void buy() override;
    void select() override;

    // The spins, run three times a frame: 0.4 degrees more about the node's y.
    void rotateStage(eng::Node* node);
    void rotateTrack(eng::Node* node) override;

    // The car unlock flags, from "vehicles.txt" (a purchase writes them, see buyUnlock).
    void readCarsList();

    // Any key: on the phone, Back. The desktop's Escape closes the credits first.
    void onKeyReleased(eng::Key key) override;

    const char* className() const override { return "CarMenu"; }
    void writeState(eng::JsonWriter& out) const override;

protected:
    int& centredItem() override { return currentCar; }
    eng::Model* rowModel(int i) const override { return carModels[i]; }
    // The name plate, the price of every car but the first, and carSelected.
    void onCentred(int car) override;

private:
    // Build steps that belong together.
    void makeCreditsPanel();
    void makeTitleButtons();
    void makeGarageButtons();
    void makeStageAndCars();
    // The centred car's speed and brakes as two rows of lit slots under its
    // name plate, from the car table the races use.
    void makeCarStats();
    void showCarStats(int car);
    // Slides the layer over 1 s to show the garage view (+1) or the title view (-1).
    void slideLayer(int direction);

    eng::ToggleButton* soundToggle = nullptr;
    eng::Sprite* logo = nullptr;
    eng::Node* turntable = nullptr;
    // The title view's buttons by name, for the state dump.
    std::array<std::pair<const char*, eng::Button*>, 6> titleButtons_{};
    eng::Vec2 titleViewAt_;
    // Where the keys' focus goes as the credits open and close.
    eng::Button* creditsButton_ = nullptr;
    eng::Button* creditsBack_ = nullptr;  // the layer's position showing the title view
    eng::Sprite* statPips_[2][10] = {};  // speed, brakes
    int statsShown_[2] = {};             // lit slots of each row
};
