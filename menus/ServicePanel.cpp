/*
 * Builds a single card over the running scene and takes it down again. Both public entries, the
 * board and the notice, go through open, which closes any earlier panel, attaches a new one to the
 * scene and adds the heading; they then place their text with addText. Touches, keys, the back
 * button and a notice's timer all end in closeCall. The shown panel is tracked in one file-wide
 * pointer, so open has to come before any text is added.
 */
#include "ServicePanel.h"

#include "app/layout.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/json.h"
#include "engine/menu.h"
#include "engine/nodes.h"
#include "race/circuit.h"

#include <algorithm>

using namespace eng;

namespace {

constexpr const char* kFont = "fonts/vantrifont.ttf";
constexpr Color3B kPanelColour{211, 111, 0};
constexpr Color3B kCream{255, 247, 226};
// Over everything the screen draws, its own panels included.
constexpr int kPanelZ = 1000;

// Does not own the panel: the scene holds it as a child. Set by open once the panel is attached,
// and reset by closeCall.
ServicePanel* gShown = nullptr;

}  // namespace

ServicePanel* ServicePanel::shown() { return gShown; }

bool ServicePanel::init() {
    if (!Layer::init()) return false;
    fitLayoutToWindow(*this, kLayoutSize);
    setOverlay(true);
    setModal(true);
    setTouchEnabled(true);
    setKeyboardEnabled(true);
    // The screen beneath, darkened; the card over it.
    auto shade = Sprite::create("res/black.png");
    shade->setPosition(568, 320);
    shade->setScale(20);
    shade->setOpacity(200);
    addChild(shade, 0);
    auto card = Sprite::create("res/serviceCard.png");
    card->setPosition(568, 360);
    rescaleToWindow(card.get());
    addChild(card, 1);
    auto back = Button::create("res/back.png", "res/back.png", [this] { closeCall(); });
    back->setPosition(568, 62);
    rescaleToWindow(back.get());
    back->setFocusRole(Button::FocusRole::Preferred);
    auto menu = Menu::create({back});
    menu->setPosition(0, 0);
    menu->setModal(true);
    addChild(menu, 3);
    return true;
}

ServicePanel* ServicePanel::open(const std::string& title) {
    Scene* scene = Director::get().runningScene();
    if (!scene) return nullptr;
    // The old panel goes first, with its closing sound, so that its closeCall cannot clear the
    // pointer set for the new one below.
    if (gShown) gShown->closeCall();
    auto panel = createLayer<ServicePanel>();
    if (!panel) return nullptr;
    scene->addChild(panel, kPanelZ);
    gShown = panel.get();
    gShown->title_ = title;
    auto heading = Label::createWithTTF(title, kFont, 54);
    heading->setPosition(568, 548);
    heading->setColor(kPanelColour);
    rescaleToWindow(heading.get());
    gShown->addChild(heading, 2);
    return gShown;
}

Label* ServicePanel::addText(const std::string& text, Vec2 at, float size, Color3B colour) {
    auto label = Label::createWithTTF(text, kFont, size);
    label->setPosition(at);
    label->setColor(colour);
    rescaleToWindow(label.get());
    Label* raw = label.get();
    addChild(label, 2);
    // Kept for the state dump. The heading bypasses this method, so it is reported as the title
    // and not among the lines.
    lines_.push_back(text);
    return raw;
}

void ServicePanel::showBoard(const ScoreBoard& board) {
    ServicePanel* p = open("BEST SCORES");
    if (!p) return;
    // A row a circuit: its name, then its three best runs, each with its day.
    const float columns[3] = {530, 700, 870};
    const char* places[3] = {"1ST", "2ND", "3RD"};
    for (int c = 0; c < 3; ++c) p->addText(places[c], {columns[c], 474}, 20, kPanelColour);
    for (int t = 0; t < 5; ++t) {
        // Rows run downwards 60 units apart: 432 for the first circuit, 192 for the fifth. The
        // board counts circuits from 0, circuitOf from 1.
        const float y = 432 - 60 * float(t);
        p->addText(circuitOf(t + 1).name, {330, y - 8}, 30, Color3B::white());
        const auto& entries = board[size_t(t)];
        for (int c = 0; c < 3; ++c) {
            // A circuit with one stored run fills the first column and gets dashes in the other
            // two.
            if (size_t(c) < entries.size()) {
                p->addText(std::to_string(entries[size_t(c)].score), {columns[c], y}, 30, Color3B::white());
                p->addText(entries[size_t(c)].date, {columns[c], y - 24}, 15, kCream);
            } else {
                p->addText("-", {columns[c], y - 8}, 30, {120, 110, 170});
            }
        }
    }
}

void ServicePanel::showNotice(const std::string& title, const std::vector<std::string>& lines, float closeAfter) {
    ServicePanel* p = open(title);
    if (!p) return;
    // Lines past the third are dropped. Three lines stand at 394, 330 and 266, a single one at
    // 330; with none the loop is skipped, so n - 1 is never computed from zero.
    const size_t n = std::min<size_t>(lines.size(), 3);
    // The lines centred on the card under its title.
    for (size_t i = 0; i < n; ++i)
        p->addText(lines[i], {568, 330 + 32 * float(n - 1) - 64 * float(i)}, 30, Color3B::white());
    // The timer runs on the panel itself, so closing by hand earlier cancels it through
    // stopAllActions.
    if (closeAfter > 0) p->runAction(sequence({delay(closeAfter), callFunc([p] { p->closeCall(); })}));
}

void ServicePanel::closeCall() {
    if (gShown == this) gShown = nullptr;
    // A repeated call on a panel already removed stops here, before the sound.
    if (!parent()) return;
    Audio::get().playEffect("res/little.wav");
    stopAllActions();
    auto keep = shared();  // a handler of ours may be what closes us
    removeFromParent();
}

void ServicePanel::onTouchesEnded(const std::vector<Touch>&) { closeCall(); }

void ServicePanel::onKeyReleased(Key) { closeCall(); }

void ServicePanel::writeState(JsonWriter& j) const {
    j.field("title", title_);
    j.key("lines").beginArray();
    for (const std::string& l : lines_) j.value(l);
    j.endArray();
}
