// The track selection: the five circuits as small spinning models in a row
// under the title "Select Track", in the 1136 x 640 layout. The arrows bring the
// next or previous circuit to the centre, a locked circuit can be bought with
// coins from the bank, and select starts the race of the centred circuit. Home
// and the Back key lead back to the garage. One view; nothing slides.
//
// The raw node pointers point at nodes the layer owns.
#pragma once

#include "CarouselMenu.h"

#include <memory>

class MainMenu : public CarouselMenu {
public:
    MainMenu();
    // A new scene holding one new track selection layer.
    static std::shared_ptr<eng::Scene> createScene();
    // The images the track selection draws in its first frame, for decoding them ahead.
    static std::vector<std::string> imagesAtStart();
    bool init() override;

    // designSize, priceText, coinLabel, priceLabel, the arrows, lockButton,
    // selectButton and notEnoughImage are the carousel's.
    int currentTrack = 0;                // the circuit at the centre, 0..4
    eng::Model* trackModels[5] = {};     // the carousel, by circuit index

    // Buttons (and the arrows of the carousel).
    void buy() override;
    void select() override;
    void homeCall();

    // The spin, run three times a frame: 0.4 degrees more in the model's own plane.
    void rotateTrack(eng::Node* node) override;

    // The circuit unlock flags, from "character.txt" (a purchase writes them, see buyUnlock).
    void readTracksList();

    // Any key: on the phone, Back.
    void onKeyReleased(eng::Key key) override;

    const char* className() const override { return "MainMenu"; }
    // Each circuit's own size in the view (see setModelZoom).
    float modelZoomFor(const eng::Node* model) const override;
    void writeState(eng::JsonWriter& out) const override;

protected:
    int& centredItem() override { return currentTrack; }
    eng::Model* rowModel(int i) const override { return trackModels[i]; }
    void onCentred(int track) override;
    // The carousel's, then the centred circuit's name plate.
    void showCentredItem() override;

private:
    // The centred circuit's plate: its number and name, or a padlock for a locked one.
    void showNamePlate();
    // Each circuit shows while it is within one slide of the centre.
    void showRowInView();

    eng::Label* title_ = nullptr;
    eng::Sprite* namePlate_ = nullptr;
};
