// The race core's HUD, its two panels and their buttons, the Back key, the
// game-over step and the state dump.
#include "RaceLayer.h"

#include "FirstRaceHint.h"

#include "app/game_state.h"
#include "app/save_data.h"
#include "app/screens.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "services/ThirdPartyInterface.h"

#include <cstdio>

using namespace eng;

namespace {
// Shared by the text of both panels; the coins label is the one exception, recoloured after it is
// made.
const Color3B kPanelColour{211, 111, 0};
const char* kDisplayFont = "fonts/vantrifont.ttf";
const char* kDotFont = "fonts/Dotmatrx.ttf";
}  // namespace

// Parks the new layer far outside the view. A panel is shown by moving it to the screen and hidden
// by moving it away, so its visible flag plays no part. The tree takes ownership through addChild;
// the returned raw pointer stays good while the layer is attached.
Layer* RaceLayer::makePanelLayer() {
    auto panel = Layer::create();
    panel->setPosition(2000, 20000);
    panel->setAnchorPoint({0, 0});
    panel->setOverlay(true);
    Layer* raw = panel.get();
    addChild(panel, 10);
    return raw;
}

std::vector<std::string> RaceLayer::panelImages() {
    return {"res/buttongBg.png", "res/black.png", "res/blackbar.png", "res/home.png",  "res/resume.png",
            "res/play.png",      "res/share.png", "res/star.png",     "res/leaderboard.png",
            "res/buyCoin.png",   "res/newBest.png"};
}

// Builds the panel on the first pause and returns at once on later ones, as the children are still
// there. The z values set the layering whatever the order of the calls: backdrop 10, strips 11,
// text and menu 12.
void RaceLayer::fillPausePanel() {
    Layer& p = *pauseLayer;
    if (!p.children().empty()) return;
    auto strip = Sprite::create("res/buttongBg.png");
    strip->setPosition(568, 30);
    strip->setScaleY(1.3f);
    p.addChild(strip, 11);
    auto backdrop = Sprite::create("res/black.png");
    backdrop->setPosition(568, 320);
    // At 128 x 72 pixels, the image scaled by 20 spans 2560 x 1440 around the middle of the 1136 x
    // 640 layout. Opacity 200 of 255 leaves the stopped race dimly visible.
    backdrop->setScale(20);
    backdrop->setOpacity(200);
    p.addChild(backdrop, 10);
    auto bar = Sprite::create("res/blackbar.png");
    bar->setPosition(368, 560);
    bar->setScale(1.5f, 2);
    bar->setOpacity(250);
    p.addChild(bar, 11);
    auto title = Label::createWithTTF("GAME PAUSED", kDisplayFont, 80);
    title->setPosition(568, 565);
    title->setColor(kPanelColour);
    rescale(title.get());
    p.addChild(title, 12);
    auto home = Button::create("res/home.png", "res/home.png", [this] { homeCall(); });
    home->setPosition(410, 60);
    rescale(home.get());
    auto resume = Button::create("res/resume.png", "res/resume.png", [this] { resumeCall(); });
    resume->setPosition(540, 60);
    rescale(resume.get());
    auto menu = Menu::create({home, resume});
    // The menu's offset adds to its buttons: home lands at x 410 + 75 = 485 and resume at 540 + 75
    // = 615.
    menu->setPosition(75, 0);
    p.addChild(menu, 12);
}

// Builds the panel once and sets the label and mark pointers that collisionCall() writes through,
// so it has to run before them. The scores put in here are first values; collisionCall() replaces
// them after it has settled the new best.
void RaceLayer::fillResultPanel() {
    Layer& p = *resultLayer;
    if (!p.children().empty()) return;
    const ResultPanelLayout& l = circuit_.resultPanel;
    // These images keep the scale the layout gives them; labels and buttons go through rescale()
    // as well.
    auto image = [&](const char* file, Vec2 pos, float sx, float sy, uint8_t opacity, int z) {
        auto s = Sprite::create(file);
        s->setPosition(pos);
        s->setScale(sx, sy);
        s->setOpacity(opacity);
        p.addChild(s, z);
    };
    image("res/black.png", {568, 320}, l.backdropScale, l.backdropScale, 200, 10);
    image("res/blackbar.png", l.titleBar, 1.5f, 2, 250, 11);
    image("res/blackbar.png", l.scoreBar, 1.2f, 1.2f, 250, 11);
    image("res/blackbar.png", l.highScoreBar, 1.2f, 1.2f, 250, 11);
    image("res/buttongBg.png", l.buttonStrip, 1, l.buttonStripScaleY, 255, 11);
    // Returns a pointer that does not own the label, since the panel holds it. Callers keep it
    // where the text changes later.
    auto label = [&](const std::string& text, Vec2 pos, float size = 50) {
        auto t = Label::createWithTTF(text, kDisplayFont, size);
        t->setPosition(pos);
        t->setColor(kPanelColour);
        rescale(t.get());
        Label* raw = t.get();
        p.addChild(t, 12);
        return raw;
    };
    label("GAME OVER", l.title, 80);
    label("HIGH SCORE", l.highScoreCaption);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", highScore);
    resultHighScoreLabel = label(buf, l.highScoreValue);
    std::snprintf(buf, sizeof buf, "%i", score);
    resultScoreLabel = label(buf, l.scoreValue);
    label("SCORE", l.scoreCaption);
    // Right of the score, what the run put in the bank: "+N" and a coin;
    // right of the best score, the mark of a new best. Both are filled in
    // at game over.
    const Vec2 coinsAt{l.scoreValue.x + 240, l.scoreBar.y};
    resultCoinsLabel = label("+0", coinsAt);
    // Anchors the text by its right edge, so "+5" and "+120" both end at the same x and longer
    // amounts grow to the left, away from the coin 32 units to the right.
    resultCoinsLabel->setAnchorPoint({1, 0.5f});
    resultCoinsLabel->setColor({255, 204, 0});
    auto coinImage = Sprite::create("res/buyCoin.png");
    coinImage->setPosition(coinsAt.x + 32, coinsAt.y);
    coinImage->setScale(1.3f);
    rescale(coinImage.get());
    p.addChild(coinImage, 12);
    auto best = Sprite::create("res/newBest.png");
    best->setPosition(l.highScoreValue.x + 250, l.highScoreBar.y);
    rescale(best.get());
    best->setVisible(false);
    newBestMark = best.get();
    p.addChild(best, 12);
    auto button = [&](const char* file, Vec2 pos, std::function<void()> fn) {
        auto made = Button::create(file, file, std::move(fn));
        made->setPosition(pos);
        rescale(made.get());
        return made;
    };
    auto menu = Menu::create({
        button("res/home.png", {120, 70}, [this] { homeCall(); }),
        button("res/play.png", {400, 70}, [this] { againCall(); }),
        button("res/leaderboard.png", {250, 70}, [this] { leader(); }),
        button("res/share.png", {550, 70}, [this] { shareCall(); }),
        button("res/star.png", {680, 70}, [this] { rateCall(); }),
    });
    menu->setPosition(l.buttonGroup);
    p.addChild(menu, 12);
}

void RaceLayer::makeCoinIcon() {
    const HudLayout& l = circuit_.hud;
    coinIcon = addSprite("res/coinBg.png", 3);
    coinIcon->setPosition(l.coinIcon);
    coinIcon->setFlippedX(true);
    coinIcon->setScale(l.coinIconScale);
}

// Creates the labels that the rest of the race updates. bankCoins() writes to coinCountLabel
// without a null check when the total changes, so the HUD has to exist before coins are banked.
void RaceLayer::makeHud() {
    const HudLayout& l = circuit_.hud;
    auto counter = Label::createWithTTF("00", kDotFont, 60);
    counter->setPosition(l.lapCounter);
    counter->setColor({255, 0, 0});
    counter->setSkewX(l.lapCounterSkewX);
    lapCounter = counter.get();
    addChild(counter, 2);
    // Added after the counter at the same z, so drawn over it, faintly.
    auto ghost = Label::createWithTTF("00", kDotFont, 60);
    ghost->setPosition(l.lapCounter);
    ghost->setColor({255, 0, 0});
    ghost->setOpacity(50);
    ghost->setSkewX(l.ghostSkewX);
    ghostDigits = ghost.get();
    addChild(ghost, 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%i", total);
    auto coins = Label::createWithTTF(buf, kDisplayFont, 40);
    coins->setPosition(l.coinLabel);
    coins->setScale(l.coinLabelScale);
    coinCountLabel = coins.get();
    addChild(coins, 4);
}

// With a fixed rule the circuit gives the place; otherwise the window width picks it. The widths
// are matched exactly: 2048 gives x -30, 1024 gives -160, and another width, such as 1136, falls
// through to -130.
Vec2 RaceLayer::resultPanelPosition() const {
    const GameOver& g = circuit_.gameOver;
    if (g.panel == PanelRule::Fixed) return g.panelAt;
    float width = Director::get().winSize().width;
    if (width == 2048) return {-30, 10};
    if (width == 1024) return {-160, 10};
    return {-130, 10};
}

// Ends the run. The order matters: the panel is filled before its labels are written, the scores
// are compared before the best is raised, and coins are banked before the earned amount is shown.
// The panel moves into view last, with its values complete.
void RaceLayer::collisionCall() {
    // State 2 means the run is over: it stops onFocusLost() from pausing, makes saveProgress()
    // skip banking and turns the key into a way to the garage.
    runState = 2;
    totalRounds += 1;
    // Runs 3, 6, 9 and so on ask for an interstitial; with totalRounds at 4 or 5 the remainder is
    // 1 or 2 and nothing is asked.
    if (totalRounds % 3 == 0) ThirdPartyInterface::showInterstitial();
    gameOverValue = true;
    fillResultPanel();
    std::snprintf(sco, sizeof sco, "%i", score);
    resultScoreLabel->setString(sco);
    // Must be read before highScore changes. The comparison is strict: with a best of 12, a score
    // of 12 shows no mark, while 13 raises the best and shows it.
    const bool beatTheBest = highScore < score;
    if (beatTheBest) highScore = score;
    saveStoreKey("HIGHSCORE", highScore);
    std::snprintf(high, sizeof high, "%i", highScore);
    resultHighScoreLabel->setString(high);
    newBestMark->setVisible(beatTheBest);
    // The two reports differ: with a best of 20 and a run of 12, the first sends 20 and the second
    // 12.
    ThirdPartyInterface::reportHighScore(highScore);
    ThirdPartyInterface::reportRun(circuit_.track, score);
    // From here the scene is drawn through the default camera.
    if (camera) {
        // Holds a reference across the removal, because the parent may own the last one and
        // stopAllActions() still needs the node. Clearing the pointer afterwards makes
        // writeState() leave out the camera.
        auto keep = camera->shared();
        camera->removeFromParent();
        keep->stopAllActions();
        camera = nullptr;
    }
    if (circuit_.gameOver.movesLayer) setPositionX(circuit_.gameOver.layerX);
    // Has to come before the text below is formatted, as it adds the last unsaved coins to
    // runCoins.
    bankCoins();
    char earned[32];
    std::snprintf(earned, sizeof earned, "+%i", runCoins);
    resultCoinsLabel->setString(earned);
    resultLayer->setPosition(resultPanelPosition());
}

void RaceLayer::playClick() { Audio::get().playEffect("res/little.wav"); }

// Serves both panels. From the pause panel the director is still stopped, so it is resumed before
// the scene is replaced; from the result panel that step is skipped.
void RaceLayer::homeCall() {
    Director& dir = Director::get();
    if (dir.isPaused()) dir.resume();
    playClick();
    // Before the garage is built: it loads the bank from the store.
    saveProgress();
    dir.replaceScene(createGarageScene());
}

void RaceLayer::saveProgress() {
    // Only what was won since the last save is added: saving again is harmless.
    if (runState != 2) bankCoins();
}

// Passes on the difference since the last save, then takes the total that comes back as the new
// base. With total 130 and bankedTotal_ 100 it passes 30; if 130 comes back with 30 added,
// runCoins grows by 30 and the next call passes 0. A different total coming back replaces the one
// on the HUD.
void RaceLayer::bankCoins() {
    const int counted = total;
    int added = 0;
    total = saveBank(total - bankedTotal_, &added);
    runCoins += added;
    bankedTotal_ = total;
    if (total == counted) return;
    std::snprintf(ca, sizeof ca, "%i", total);
    coinCountLabel->setString(ca);
}

void RaceLayer::resumeCall() {
    pauseLayer->setPosition(5000, 5000);
    runState = 0;
    Director::get().resume();
}

// Saves nothing itself: the button sits on the result panel, which appears after collisionCall()
// has banked the run.
void RaceLayer::againCall() {
    playClick();
    Director::get().replaceScene(newRace());
}

void RaceLayer::shareCall() {
    playClick();
    std::snprintf(sc, sizeof sc, "%i", score);
    ThirdPartyInterface::sendTweet(sc);
}

void RaceLayer::rateCall() {
    playClick();
    ThirdPartyInterface::rate();
}

void RaceLayer::leader() {
    playClick();
    ThirdPartyInterface::showGameCenterInterface();
}

// Does not look at the run state; both callers here first make sure it is 0. The panel is in place
// before the director stops.
void RaceLayer::pause() {
    fillPausePanel();
    pauseLayer->setPosition(0, 10);
    runState = 1;
    Director::get().pause();
}

void RaceLayer::onFocusLost() {
    // Without this test, losing focus after a crash would turn state 2 into 1 and lay the pause
    // panel over the result.
    if (runState == 0) pause();
}

// Acts on the run state and ignores which key it was: running pauses, paused resumes, finished
// leaves for the garage. The last case needs no save, since the run was banked when it ended.
void RaceLayer::onKeyReleased(Key) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (const char* line = circuit_.pauseLogLine) logLine("%s", line);
    Director& dir = Director::get();
    switch (runState) {
    case 0: pause(); break;
    case 1:
        pauseLayer->setPosition(3000, 10000);
        runState = 0;
        dir.resume();
        break;
    case 2: dir.replaceScene(createGarageScene()); break;
    default: break;
    }
}

void RaceLayer::writeNode(JsonWriter& j, const char* name, const Node* n) const {
    // A null node leaves no key at all, so a reader of the dump has to accept missing names.
    if (!n) return;
    j.key(name).beginObject();
    Vec3 p = n->position3D(), r = n->rotation3D();
    j.key("position").beginArray().value(p.x).value(p.y).value(p.z).endArray();
    j.key("rotation").beginArray().value(r.x).value(r.y).value(r.z).endArray();
    j.field("visible", n->isVisible());
    j.endObject();
}

// Writes members into an object the caller has already opened. writeOwnState() adds at the top
// level and writeOwnNodes() inside "nodes", so each must leave the writer at the depth where it
// found it.
void RaceLayer::writeState(JsonWriter& j) const {
    j.key("position").beginArray().value(position().x).value(position().y).endArray();
    j.field("speed", speed);
    j.field("runState", runState);
    j.field("coinVelocity", coinVelocity);
    j.field("trailOffset", trailOffset);
    writeOwnState(j);
    j.key("nodes").beginObject();
    writeNode(j, "playerCar", playerCar);
    writeNode(j, "playerMarker", playerMarker);
    writeNode(j, "opponent1", opponents[0]);
    writeNode(j, "opponent2", opponents[1]);
    writeNode(j, "opponent3", opponents[2]);
    writeNode(j, "opponent4", opponents[3]);
    writeNode(j, "coin", coin);
    writeNode(j, "camera", camera);
    writeNode(j, "road", road);
    writeNode(j, "finishLine", finishLines[0]);
    writeNode(j, "finishLine2", finishLines[1]);
    writeNode(j, "pauseLayer", pauseLayer);
    writeNode(j, "resultLayer", resultLayer);
    writeOwnNodes(j);
    j.endObject();
    // collisionCall() clears the camera, so these three fields are absent once a run has ended.
    if (camera) {
        j.field("cameraFieldOfView", camera->fieldOfView());
        j.field("cameraDepthUnit", camera->depthUnit());
        const Mat4 vp = cameraViewProjection();
        j.key("cameraViewProjection").beginArray();
        // Sixteen numbers, column by column: the entry at column 2, row 1 is at index 2 * 4 + 1 =
        // 9.
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) j.value(vp[col][row]);
        j.endArray();
    }
    j.key("hintPlates").beginArray();
    for (const Rect& r : FirstRaceHint::plates(*this)) j.beginArray().value(r.x).value(r.y).value(r.width).value(r.height).endArray();
    j.endArray();
    // These two top-level fields are written even without a label, as empty text, whereas "labels"
    // below omits a null one.
    j.field("lapCounter", lapCounter ? lapCounter->string() : "");
    j.field("coinCount", coinCountLabel ? coinCountLabel->string() : "");
    j.key("labels").beginObject();
    auto label = [&](const char* name, const Label* l) {
        if (l) j.field(name, l->string());
    };
    label("lapCounter", lapCounter);
    label("ghostDigits", ghostDigits);
    label("coinCount", coinCountLabel);
    label("resultScore", resultScoreLabel);
    label("resultHighScore", resultHighScoreLabel);
    label("resultCoins", resultCoinsLabel);
    j.endObject();
    // False too while the result panel has not been built, because the mark is null until then.
    j.field("newBest", newBestMark && newBestMark->isVisible());
    j.field("smokeVisible", smoke && smoke->isVisible());
    j.field("brakeStreaks", int(brakeStreaks.size()));
    j.field("accStreaks", int(accStreaks.size()));
}
