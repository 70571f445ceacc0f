#include "FirstRaceHint.h"

#include "app/game_state.h"
#include "app/layout.h"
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

constexpr float kPlateHeight = 64;
constexpr float kGap = 8;  // between a plate and what it must leave in sight, or the view's edge
constexpr float kStep = 8;  // of the places tried round a plate's own
constexpr Size kView = kLayoutSize;

bool overlaps(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() + kGap && b.minX() < a.maxX() + kGap && a.minY() < b.maxY() + kGap &&
           b.minY() < a.maxY() + kGap;
}

// The place nearest `preferred` for a plate of `size` whose centre's x lies
// in xMin..xMax, clear of `keepClear` and inside the view; `preferred` when
// there is none.
Vec2 clearPlace(Vec2 preferred, Size size, float xMin, float xMax, const std::vector<Rect>& keepClear) {
    auto boxAt = [&](Vec2 c) { return Rect{c.x - size.width / 2, c.y - size.height / 2, size.width, size.height}; };
    auto clear = [&](Vec2 c) {
        Rect box = boxAt(c);
        if (box.minX() < kGap || box.minY() < kGap || box.maxX() > kView.width - kGap || box.maxY() > kView.height - kGap)
            return false;
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const Rect& k) { return overlaps(box, k); });
    };
    if (clear(preferred)) return preferred;
    Vec2 best = preferred;
    float bestDistance = -1;
    for (float y = size.height / 2; y <= kView.height - size.height / 2; y += kStep)
        for (float x = std::max(xMin, size.width / 2); x <= std::min(xMax, kView.width - size.width / 2); x += kStep) {
            Vec2 c{x, y};
            float d = glm::length(c - preferred);
            if ((bestDistance < 0 || d < bestDistance) && clear(c)) {
                best = c;
                bestDistance = d;
            }
        }
    return best;
}

struct Block {
    Vec2 preferred;  // under the brake pedal, over the throttle pedal, and between the two
    float xMin, xMax;  // the plate's centre: the brake's on the left half, the throttle's on the right
    const char* caption;
    const char* detail;
};
const Block kBlocks[] = {
    {{915, 385}, kView.width / 2, kView.width, "ACCELERATE", "HOLD RIGHT HALF, RIGHT OR RT"},
    {{150, 50}, 0, kView.width / 2, "BRAKE", "HOLD LEFT HALF, LEFT OR LT"},
    {{568, 44}, 0, kView.width, "PAUSE", "ESC OR START"},
};

// A caption and its detail line on a dim plate, clear of `keepClear`; the
// plate joins what the next block must leave clear.
void addBlock(Node& hint, const Block& b, std::vector<Rect>& keepClear) {
    auto title = Label::createWithTTF(b.caption, kFont, 24);
    auto line = Label::createWithTTF(b.detail, kFont, 16);
    const float width = std::max(title->contentSize().width, line->contentSize().width) + 28;
    const float halfWidth = width / 2;
    const Vec2 centre = clearPlace(b.preferred, {width, kPlateHeight}, b.xMin + halfWidth, b.xMax - halfWidth, keepClear);
    keepClear.push_back({centre.x - halfWidth, centre.y - kPlateHeight / 2, width, kPlateHeight});
    title->setPosition(centre.x, centre.y + 12);
    line->setPosition(centre.x, centre.y - 13);
    auto plate = Sprite::create(kPlate);
    Size s = plate->contentSize();
    plate->setPosition(centre);
    if (s.width > 0 && s.height > 0) plate->setScale(width / s.width, kPlateHeight / s.height);
    plate->setOpacity(150);
    hint.addChild(plate, 0);
    hint.addChild(title, 1);
    hint.addChild(line, 1);
}

}  // namespace

namespace FirstRaceHint {

void addTo(Layer& race, Vec2 layerPosition, const std::vector<Rect>& keepClear) {
    if (settingValue(kSeenFlag) != 0) return;
    auto hint = createLayer<HintLayer>();
    hint->scheduleUpdate();
    // Children in view layout units whatever the race layer's own offset.
    hint->setPosition(-layerPosition);
    hint->setOverlay(true);
    std::vector<Rect> clear = keepClear;
    for (const Block& b : kBlocks) addBlock(*hint, b, clear);
    race.addChild(hint, kHintZ, kHintTag);
}

std::vector<Rect> plates(const Layer& race) {
    std::vector<Rect> out;
    const Node* hint = race.childByTag(kHintTag);
    if (!hint || !hint->isVisible()) return out;
    for (const auto& child : hint->children())
        if (auto* plate = dynamic_cast<const Sprite*>(child.get())) out.push_back(plate->boundingBox());
    return out;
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
