/*
 * Runs a row of five 3D items with one at the centre, for a derived menu such as CarMenu to
 * browse, buy and select from. The derived menu makes the buttons and the models first and then
 * calls placeOnStoredItem, which uses both. An arrow press changes the index behind centredItem(),
 * slides the models and sets the buttons from the unlock flags, reread on the way. For a purchase,
 * the derived buy() calls buyCentredItem and then showBought or refuse, depending on its result.
 */
#include "CarouselMenu.h"

#include "app/game_state.h"
#include "app/layout.h"
#include "app/save_data.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/json.h"
#include "services/ThirdPartyInterface.h"

#include <cstdio>

using namespace eng;

namespace {

constexpr const char* kFont = "fonts/vantrifont.ttf";
// The derived menu has to build its models this same distance apart, as CarMenu does, or a slide
// would stop with no item at the centre.
constexpr float kItemSpacing = kLayoutSize.width;  // one layout width between items
constexpr float kArrowMoveTime = 0.1f;
// The global draw order of the buy button, the arrows and the bank: after the
// models, which would hide them where a turning item reaches them.
constexpr float kOverModels = 1;

}  // namespace

std::vector<std::string> CarouselMenu::imagesAtStart() {
    return {"res/selectButton.png", "res/selectButtonGlow.png", "res/carLock.png", "res/buyCoin.png",
            "res/notenoughcoins.png", "res/polygon.png", "res/coinBg.png"};
}

// The flags are held by reference, so a reread or a purchase here shows at once in the caller's
// array, which has to outlive the menu; CarMenu::buy tests that array directly. The prices are
// copied.
CarouselMenu::CarouselMenu(const char* listFile, int (&flags)[5], const int (&prices)[5])
    : listFile_(listFile), flags_(flags) {
    for (int i = 0; i < 5; ++i) prices_[i] = prices[i];
}

// --- set-up pieces ---

CarouselMenu::Buttons CarouselMenu::makeButtons(const LockButtonLook& look) {
    // The members set here are raw pointers, so the caller must put the returned buttons into a
    // menu that keeps them, as CarMenu::makeGarageButtons does.
    Buttons row;
    row.select = Button::create("res/selectButton.png", "res/selectButton.png", [this] { select(); });
    row.select->setPosition(1036, 0);
    row.select->setAnchorPoint({0.5f, 0});
    rescale(row.select.get());
    row.select->setFocusRole(Button::FocusRole::Preferred);  // where keys and pads start
    selectButton = row.select.get();
    auto glow = Sprite::create("res/selectButtonGlow.png");
    glow->setPosition(60, 79);
    glow->runAction(repeatForever(sequence({fadeOut(0.5f), fadeIn(0.5f)})));
    selectGlow_ = glow.get();
    selectButton->addChild(glow, 30);

    row.lock = Button::create("res/carLock.png", "res/carLock.png", [this] { buy(); });
    row.lock->setPosition(568, look.y);
    row.lock->setScale(0.7f);
    // The row starts with the look of an owned item: select showing, buy hidden. The price, coin
    // and notice are children of this button, so hiding it hides them too.
    row.lock->setVisible(false);
    row.lock->setGlobalZOrder(kOverModels);
    row.lock->setFocusRole(Button::FocusRole::Preferred);
    lockButton = row.lock.get();
    auto price = Label::createWithTTF(look.firstPrice, kFont, 40);
    price->setColor(Color3B::white());
    price->setPosition(200, 80);
    price->setGlobalZOrder(kOverModels);
    priceLabel = price.get();
    lockButton->addChild(price, 10);
    auto coin = Sprite::create("res/buyCoin.png");
    coin->setScale(1.2f);
    coin->setPosition(275, 80);
    coin->setGlobalZOrder(kOverModels);
    lockButton->addChild(coin, 10);
    auto notice = Sprite::create("res/notenoughcoins.png");
    notice->setPosition(200, 180);
    if (look.rescaledNotice) rescale(notice.get());
    // Present but transparent until refuse() fades it in.
    notice->setOpacity(0);
    notice->setGlobalZOrder(kOverModels);
    notEnoughImage = notice.get();
    lockButton->addChild(notice, 3);

    row.left = Button::create("res/polygon.png", "res/polygon.png", [this] { leftCall(); });
    row.left->setPosition(200, 320);
    row.left->setRotation(180);
    row.left->setGlobalZOrder(kOverModels);
    row.left->setFocusRole(Button::FocusRole::PagePrevious);  // Left/Right page the row
    leftButton = row.left.get();
    row.right = Button::create("res/polygon.png", "res/polygon.png", [this] { rightCall(); });
    row.right->setPosition(936, 320);
    row.right->setGlobalZOrder(kOverModels);
    row.right->setFocusRole(Button::FocusRole::PageNext);
    rightButton = row.right.get();
    return row;
}

// Reads total, so the bank must be loaded before this call, as CarMenu::init does.
void CarouselMenu::makeBank(Vec2 at) {
    char bank[32];
    std::snprintf(bank, sizeof bank, "%i", total);
    auto coins = Label::createWithTTF(bank, kFont, 40);
    coins->setColor(Color3B::white());
    coins->setPosition(at);
    coins->setGlobalZOrder(kOverModels);
    rescale(coins.get());
    coinLabel = coins.get();
    addChild(coins, 2);
    auto plate = Sprite::create("res/coinBg.png");
    plate->setPosition(at.x - 30, at.y);
    plate->setFlippedX(true);
    plate->setScale(0.6f);
    plate->setGlobalZOrder(kOverModels);
    addChild(plate);
}

// The tilt sits on a carrier node and the spin on the model itself, so rotateTrack can keep
// changing the model's rotation without disturbing the tilt. As the carrier tilts about x only, a
// change of the model's x still moves it straight along the row.
Model* CarouselMenu::addRowModel(const RowLook& look, const char* file, const char* texture, Vec3 position) {
    auto carrier = Node::create();
    carrier->setPosition(0, 0);
    carrier->setRotation3D({look.carrierTiltX, 0, 0});
    addChild(carrier, look.carrierZ);
    auto model = Model::create(file, texture);
    model->setScale(look.modelScale);
    model->setAnchorPoint({0, 0});
    model->setPosition3D(position);
    model->runAction(repeatForever(callFuncN([this](Node* n) { rotateTrack(n); })));
    carrier->addChild(model, look.modelZ);
    return model.get();
}

void CarouselMenu::placeOnStoredItem(int stored) {
    // The price and select/buy are left as built: the first arrow press brings
    // them up to date.
    int& k = centredItem();
    // Taken before any shift: slideRow measures each resting place from these values.
    for (int i = 0; i < 5; ++i) builtX_[i] = rowModel(i)->position3D().x;
    // A stored value outside 1 to 4 falls back to item 0. With 3 stored and a spacing of 1136,
    // each model moves left by 3408, so car 3, built at 568 + 3408 = 3976, lands on 568, where car
    // 0 was built.
    if (stored >= 1 && stored <= 4) {
        k = stored;
        leftButton->setVisible(true);
        rightButton->setVisible(k < 4);
        for (int i = 0; i < 5; ++i) {
            Model* m = rowModel(i);
            m->setPositionX(m->position3D().x - float(k) * kItemSpacing);
        }
    } else {
        k = 0;
        leftButton->setVisible(false);
        rightButton->setVisible(true);
    }
    // Item 0 is never darkened, whatever its flag says.
    readList();
    for (int i = 1; i < 5; ++i) rowModel(i)->setColor(flags_[i] != 0 ? Color3B::white() : Color3B::black());
}

// --- behaviour ---

void CarouselMenu::leftCall() {
    // A reference to the derived menu's own index, so the change below is seen there too. At the
    // end of the row nothing slides, but the look is still refreshed.
    int& k = centredItem();
    if (k > 0) {
        --k;
        slideRow(+1);
    }
    showCentredItem();
}

void CarouselMenu::rightCall() {
    int& k = centredItem();
    if (k <= 3) {
        ++k;
        slideRow(-1);
    }
    showCentredItem();
}

void CarouselMenu::slideRow(int direction) {
    // Moves started during a slide add up, each frame's step summed in floats:
    // the last one to end (they all last as long) sets the row exactly on its
    // grid, the centred item at the built place of item 0.
    const int press = ++rowSlides_;
    for (int i = 0; i < 5; ++i) {
        auto settle = callFuncN([this, press, i](Node* model) {
            // Only the newest slide settles the row. After two quick right presses from item 0,
            // the first slide ends with press 1 against rowSlides_ 2 and does nothing; the second
            // puts item i at builtX_[i] - 2 * 1136. If the first settled as well, it would jump
            // the row to its final place while the second move still had distance to add.
            if (press == rowSlides_) model->setPositionX(builtX_[i] - float(centredItem()) * kItemSpacing);
        });
        rowModel(i)->runAction(sequence({moveBy(kArrowMoveTime, {float(direction) * kItemSpacing, 0}), settle}));
    }
}

void CarouselMenu::showCentredItem() {
    const int k = centredItem();
    leftButton->setVisible(k > 0);
    rightButton->setVisible(k < 4);
    // The derived menu updates its own parts first; the buttons then follow the flags as just
    // reread, not as they stood at the last press.
    onCentred(k);
    readList();
    // Item 0 returns before its flag is looked at, so it can be selected whatever the list says.
    if (k == 0) {
        selectButton->setVisible(true);
        lockButton->setVisible(false);
        return;
    }
    // Any other flag than 0 or 1 leaves the looks as they are.
    if (flags_[k] == 1) {
        rowModel(k)->setColor(Color3B::white());
        selectButton->setVisible(true);
        lockButton->setVisible(false);
    } else if (flags_[k] == 0) {
        showPrice(k);
        rowModel(k)->setColor(Color3B::black());
        selectButton->setVisible(false);
        lockButton->setVisible(true);
    }
}

void CarouselMenu::showPrice(int item) {
    std::snprintf(priceText, sizeof priceText, "%i", prices_[item]);
    priceLabel->setString(priceText);
}

void CarouselMenu::refuse() {
    // Shows for about 3.1 s in all: 0.1 s in, 2 s held, 1 s out.
    notEnoughImage->runAction(sequence({fadeTo(0.1f, 255), delay(2), fadeTo(1, 0)}));
    Audio::get().playEffect("res/lockSound.wav");
}

// Does not check that the item is still locked or has a price; the caller does that first, as
// CarMenu::buy does. It changes only the coin label, leaving the buttons and the model's colour to
// showBought.
bool CarouselMenu::buyCentredItem() {
    const int k = centredItem();
    // The bank is saved with the flag: an item bought and then left unchosen
    // (home, Back, or the app closed) never gives its price back. The price
    // is charged to the bank as stored, which the label follows, bought or not.
    const int before = total;
    const bool bought = buyUnlock(listFile_, flags_, k, prices_[k], total);
    // A refused purchase can change total too. If the label says 120 and buyUnlock returns false
    // with total at 80, the label must drop to 80.
    if (bought || total != before) {
        std::snprintf(ca, sizeof ca, "%i", total);
        coinLabel->setString(ca);
    }
    return bought;
}

void CarouselMenu::showBought(const char* sound, const char* event) {
    const int k = centredItem();
    Audio::get().playEffect(sound);
    // A null event is allowed and logs nothing.
    if (event) ThirdPartyInterface::flurryLogEvent(event);
    // The same look as showCentredItem gives a flag of 1, set without reading the list again.
    selectButton->setVisible(true);
    lockButton->setVisible(false);
    rowModel(k)->setColor(Color3B::white());
}

void CarouselMenu::readList() { readUnlockList(listFile_, flags_); }

void CarouselMenu::playClick() { Audio::get().playEffect("res/little.wav"); }

void CarouselMenu::rescale(Node* node) { rescaleToWindow(node); }

// --- the state dump ---

void CarouselMenu::writeCarouselState(JsonWriter& j, const char* rowName, int spinAxis) const {
    // Writes into the object the caller has open, and reads the buttons, labels and models
    // directly, so set-up must be complete.
    j.field("priceText", priceText);
    j.key("visible").beginObject();
    j.field("leftButton", leftButton->isVisible());
    j.field("rightButton", rightButton->isVisible());
    j.field("selectButton", selectButton->isVisible());
    j.field("lockButton", lockButton->isVisible());
    j.endObject();
    j.key(rowName).beginArray();
    for (int i = 0; i < 5; ++i) {
        const Model* m = rowModel(i);
        Color3B colour = m->color();
        j.beginObject();
        j.field("x", m->position3D().x);
        // spinAxis picks the angle that rotateTrack changes; CarMenu passes 1, as its cars turn
        // about y.
        j.field("spin", m->rotation3D()[spinAxis]);
        j.key("colour").beginArray().value(int(colour.r)).value(int(colour.g)).value(int(colour.b)).endArray();
        j.endObject();
    }
    j.endArray();
    j.field("coinLabel", coinLabel->string());
    j.field("priceLabel", priceLabel->string());
    j.field("notEnoughOpacity", int(notEnoughImage->opacity()));
    j.field("glowOpacity", int(selectGlow_->opacity()));
}
