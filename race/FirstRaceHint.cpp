#include "FirstRaceHint.h"

#include "app/game_state.h"
#include "app/settings.h"
#include "engine/actions.h"
#include "engine/nodes.h"

#include <algorithm>

using namespace eng;

namespace {

constexpr const char* kSeenFlag = "firstRaceHintSeen";
constexpr const char* kFont = "fonts/vantrifont.ttf";
constexpr const char* kPlate = "res/black.png";
constexpr int kHintTag = 0x4A1E7;  // the race layer's child that holds the hint
constexpr int kHintZ = 9;          // under the pause and result panels
constexpr float kFadeSeconds = 0.6f;

// The hint's own layer: it goes with the crash, which the player may meet
// before any throttle (the car cruises on its own).
class HintLayer : public Layer {
public:
    void update(float) override {
        if (gameOverValue) setVisible(false);
    }
};

// A caption and its detail line on a dim plate, centred at `centre`.
void addBlock(Node& hint, Vec2 centre, const char* caption, const char* detail) {
    auto title = Label::createWithTTF(caption, kFont, 24);
    auto line = Label::createWithTTF(detail, kFont, 16);
    title->setPosition(centre.x, centre.y + 12);
    line->setPosition(centre.x, centre.y - 13);
    float width = std::max(title->contentSize().width, line->contentSize().width) + 28;
    auto plate = Sprite::create(kPlate);
    Size s = plate->contentSize();
    plate->setPosition(centre);
    if (s.width > 0 && s.height > 0) plate->setScale(width / s.width, 64 / s.height);
    plate->setOpacity(150);
    hint.addChild(plate, 0);
    hint.addChild(title, 1);
    hint.addChild(line, 1);
}

}  // namespace

namespace FirstRaceHint {

void addTo(Layer& race, Vec2 layerPosition) {
    if (settingValue(kSeenFlag) != 0) return;
    auto hint = createLayer<HintLayer>();
    hint->scheduleUpdate();
    // Children in view layout units whatever the race layer's own offset.
    hint->setPosition(-layerPosition);
    hint->setOverlay(true);
    // Under the brake pedal, over the throttle pedal, and between the two.
    addBlock(*hint, {150, 50}, "BRAKE", "HOLD LEFT HALF, LEFT OR LT");
    addBlock(*hint, {915, 385}, "ACCELERATE", "HOLD RIGHT HALF, RIGHT OR RT");
    addBlock(*hint, {568, 44}, "PAUSE", "ESC OR START");
    race.addChild(hint, kHintZ, kHintTag);
}

std::vector<std::string> imagesAtStart() {
    if (settingValue(kSeenFlag) != 0) return {};
    return {kPlate};
}

void throttled(Layer& race) {
    Node* hint = race.childByTag(kHintTag);
    if (!hint || !hint->isVisible() || hint->numberOfRunningActions() > 0) return;
    hint->runAction(sequence({fadeOut(kFadeSeconds), callFuncN([](Node* n) { n->setVisible(false); })}));
    setSettingValue(kSeenFlag, 1);
}

}  // namespace FirstRaceHint
