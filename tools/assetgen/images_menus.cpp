// What the menus show beside their buttons: the garage's car stats, the track
// selection's circuit plates and stage light, the card of the service answers.
#include "images_parts.h"

#include <algorithm>
#include <cmath>

namespace gen {

namespace {

// The car stats' card: two rows, a caption and ten empty slots each; the
// garage lights the slots a car earns with "res/statPip.png".
constexpr int kStatsW = 440, kStatsH = 96;
constexpr float kPipX0 = 170, kPipStep = 26, kPipW = 22, kPipH = 16;
constexpr float kRowY[2] = {30, 66};

Image statsCard(const Font& font) {
    Image img(kStatsW, kStatsH);
    Sdf card = roundRect(6, 6, kStatsW - 6, kStatsH - 8, 22);
    drawBold(img, card, vgradient(6, rgba(40, 30, 96, 235), kStatsH - 8, rgba(18, 14, 48, 235)), 3, 3, 5);
    TextStyle caption;
    caption.px = 22;
    caption.tracking = 2;
    caption.fill = solid(pal::cream);
    caption.outlineWidth = 2;
    caption.maxWidth = 130;
    const char* captions[2] = {"SPEED", "BRAKES"};
    for (int row = 0; row < 2; ++row) {
        drawText(img, font, captions[row], 92, kRowY[row], caption);
        for (int i = 0; i < 10; ++i) {
            float x = kPipX0 + kPipStep * float(i);
            fill(img, roundRect(x, kRowY[row] - kPipH / 2, x + kPipW, kRowY[row] + kPipH / 2, 5), rgba(8, 6, 24, 200));
        }
    }
    return img;
}

// One lit slot, white so the garage tints it per row.
Image statPip() {
    Image img(int(kPipW) + 2, int(kPipH) + 2);
    Sdf pip = roundRect(1, 1, kPipW + 1, kPipH + 1, 5);
    fill(img, pip, vgradient(1, rgba(255, 255, 255), kPipH + 1, rgba(200, 200, 200)));
    fill(img, roundRect(4, 3, kPipW - 2, 6, 2), rgba(255, 255, 255, 255));
    return img;
}

// The card of the game's answers to the service buttons (the board of best
// scores, the notices): the credits' navy with its amber border; the game
// writes on it.
Image serviceCard() {
    const int w = 900, h = 480;
    Image img(w, h);
    Sdf card = roundRect(10, 8, w - 10, h - 12, 34);
    drawBold(img, card, vgradient(8, rgba(52, 40, 118), h - 12, rgba(20, 16, 52)), 5, 6, 10);
    fill(img, subtract(roundRect(22, 20, w - 22, h - 24, 26), roundRect(27, 25, w - 27, h - 29, 22)), pal::panel);
    fill(img, capsule(140, 98, w - 140.0f, 98, 2), withAlpha(pal::panel, 0.7f));
    return img;
}

}  // namespace

void makeMenuImages(ImageSet& set) {
    set.png("res/serviceCard.png", serviceCard());
    const Font& font = set.display();
    set.png("res/statsCard.png", statsCard(font));
    set.png("res/statPip.png", statPip());
}

}  // namespace gen
