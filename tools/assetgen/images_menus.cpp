// What the menus show beside their buttons: the garage's car stats, the track
// selection's circuit plates and the light its circuits stand in, the card of
// the service answers.
#include "images_parts.h"
#include "race/circuit.h"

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

// A locked circuit's plate: the garage's plate in slate, a padlock on the
// badge in place of the number.
Image lockedPlate(const Font& font, const char* name) {
    Image img(420, 96);
    Sdf plate = roundRect(10, 12, 410, 82, 30);
    drawBold(img, plate, vgradient(12, rgba(150, 144, 190), 82, rgba(88, 80, 130)), 4, 5, 8);
    fill(img, roundRect(26, 18, 394, 26, 4), rgba(255, 255, 255, 70));
    Sdf badge = circle(48, 47, 27);
    fill(img, outlineBand(badge, 3), pal::ink);
    fill(img, badge, pal::navy);
    Sdf shackle = intersect(ring(48, 40, 9, 3.2f), polygon({30, 20, 66, 20, 66, 42, 30, 42}));
    Sdf body = roundRect(36, 40, 60, 62, 4);
    Sdf lock = subtract(unite(shackle, body), unite(circle(48, 49, 3.2f), roundRect(46.5f, 49, 49.5f, 56, 1)));
    fill(img, lock, pal::yellow);
    drawPlateName(img, font, name, rgba(230, 228, 245));
    return img;
}

// The light the track selection's circuits stand in: a soft violet pool,
// brightest where the centred circuit turns, so a locked circuit's black
// shape stands out against it.
Image stageLight() {
    const int w = 512, h = 320;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (float(x) + 0.5f - w / 2.0f) / (w / 2.0f), dy = (float(y) + 0.5f - h / 2.0f) / (h / 2.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            // Even over the middle, where the circuit turns, then fading out.
            float a = std::clamp((1 - d) / 0.45f, 0.0f, 1.0f);
            a = a * a * (3 - 2 * a);
            img.set(x, y, rgba(170, 130, 255, int(std::lround(170 * a))));
        }
    return img;
}

}  // namespace

void makeMenuImages(ImageSet& set) {
    for (int t = 1; t <= kCircuitCount; ++t) {
        const char* name = circuitOf(t).name;
        set.png("res/trackName" + std::to_string(t) + ".png", namePlate(set.display(), t, name));
        set.png("res/trackLocked" + std::to_string(t) + ".png", lockedPlate(set.display(), name));
    }
    set.png("res/trackLight.png", stageLight());
    set.png("res/serviceCard.png", serviceCard());
    const Font& font = set.display();
    set.png("res/statsCard.png", statsCard(font));
    set.png("res/statPip.png", statPip());
}

}  // namespace gen
