// What the garage's car row and the track selection's circuit row share: five
// models one layout width (1136 units) apart, each on a tilted carrier and
// spinning for ever; arrows that slide the row by one width; a buy button
// carrying the price, a coin and the refusal notice; a select button with its
// glow; the bank in the corner. A locked item is a black silhouette with the
// buy button, an owned one shows its colours and the select button.
//
// Each screen keeps its own index of the centred item and its own models, and
// says in a few overrides what it does differently. Main thread only; the raw
// node pointers point at nodes the layer owns.
#pragma once

#include "app/layout.h"
#include "engine/menu.h"
#include "engine/nodes.h"

#include <memory>
#include <string>
#include <vector>

class CarouselMenu : public eng::Layer {
public:
    eng::Size designSize = kLayoutSize;     // layout units
    char priceText[32] = {};                // "%i" of the price on lockButton
    eng::Label* coinLabel = nullptr;        // the bank
    eng::Label* priceLabel = nullptr;       // the price, on lockButton
    eng::Button* leftButton = nullptr;
    eng::Button* rightButton = nullptr;
    eng::Button* lockButton = nullptr;      // buys the centred locked item
    eng::Button* selectButton = nullptr;    // chooses the centred item
    eng::Sprite* notEnoughImage = nullptr;  // the refusal notice, on lockButton

    // The arrows: the row slides by one width (0.1 s) while it can, then the
    // centred item is shown. Presses during a slide add up.
    void leftCall();
    void rightCall();
    virtual void buy() = 0;
    virtual void select() = 0;
    // A model's spin, run three times a frame.
    virtual void rotateTrack(eng::Node* node) = 0;

    // Uniform on-screen size despite the layer's unequal scales.
    void rescale(eng::Node* node);

protected:
    // The row's unlock file, its flags in the shared state, and the prices
    // (coins; item 0 is always owned).
    CarouselMenu(const char* listFile, int (&flags)[5], const int (&prices)[5]);

    // Degrees a spin call turns its node; three calls a frame.
    static constexpr float kSpinStep = 0.4f;
    // The images every carousel shows from its first frame (its buttons,
    // plates and notices), for decoding them ahead.
    static std::vector<std::string> imagesAtStart();

    // The index of the centred item (0..4) and the models, by index.
    virtual int& centredItem() = 0;
    virtual eng::Model* rowModel(int i) const = 0;
    // What a screen shows of its own when an item comes to the centre (its
    // selection, a name plate), before the unlock list is read.
    virtual void onCentred(int item) = 0;

    // --- set-up pieces ---
    struct Buttons {
        std::shared_ptr<eng::Button> select, lock, left, right;
    };
    struct LockButtonLook {
        float y;                    // the buy button's height in its menu
        const char* firstPrice;     // what the price shows until a locked item is centred
        bool rescaledNotice;
    };
    // The select button with its glow, the buy button with price, coin and
    // notice, and the two arrows; the screen puts them in its menu.
    Buttons makeButtons(const LockButtonLook& look);
    // The bank at `at`, on its coin plate.
    void makeBank(eng::Vec2 at);
    struct RowLook {
        float carrierTiltX;  // degrees about x
        int carrierZ;
        int modelZ;
        float modelScale;
    };
    // Model `file` with its texture, at `position`, on a carrier of its own,
    // spinning by rotateTrack.
    eng::Model* addRowModel(const RowLook& look, const char* file, const char* texture, eng::Vec3 position);
    // The row on the stored choice `stored` (anything outside 1..4 is item 0),
    // then the locked items darkened.
    void placeOnStoredItem(int stored);

    // --- behaviour ---
    // Arrows, then by the flag of the centred item: colours and select or buy.
    virtual void showCentredItem();
    // The row one width to the right (+1) or left (-1) over 0.1 s.
    void slideRow(int direction);
    // The price of `item` on the buy button.
    void showPrice(int item);
    // Not enough coins: the notice flashes up for 2 s and fades; the lock sounds.
    void refuse();
    // Buys the centred item, saved whole with the bank (see buyUnlock); false,
    // with nothing saved, when the coins are too few or it cannot be saved.
    // Either way `total` and the coin label follow the bank as stored.
    bool buyCentredItem();
    // After a purchase: `sound` and the analytics `event` (if any), select in
    // place of buy, the item in its colours.
    void showBought(const char* sound, const char* event);
    int price(int item) const { return prices_[item]; }
    int flag(int item) const { return flags_[item]; }
    void readList();
    void playClick();

    // The row's part of a state dump: the arrows' and buttons' visibility,
    // each model's x, spin (its rotation about `spinAxis`: 0 x, 1 y, 2 z) and
    // colour, and the labels.
    void writeCarouselState(eng::JsonWriter& out, const char* rowName, int spinAxis) const;

private:
    const char* listFile_;
    int (&flags_)[5];
    int prices_[5];
    float builtX_[5] = {};  // each model's x as built, item 0 centred
    int rowSlides_ = 0;     // arrow moves started so far
    eng::Sprite* selectGlow_ = nullptr;
};
