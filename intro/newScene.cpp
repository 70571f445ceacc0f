#include "newScene.h"

#include "app/screens.h"
#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/frame_cache.h"
#include "engine/json.h"
#include "engine/log.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace eng;

namespace {

// The explosion's tag: it has no member and is found by it.
constexpr int kExplosionTag = 111;
constexpr int kExplosionFrames = 15;
constexpr float kExplosionFrameTime = 0.04f;
// The maker's name stands this many points under the logo.
constexpr float kNameGap = 30;
// The garage's images are decoded on a worker from the name's first frame;
// from this many frames later one of its images or models is made a frame
// (a few milliseconds each), all ready long before the name has gone.
constexpr int kReadyAfter = 40;
// Its backdrop, the largest (5.8 MB decoded), only at the name's end (it
// goes 156 frames after it came): decoded from the first of these frames
// on, made at the second.
constexpr const char* kGarageBackdrop = "res/bg.jpg";
constexpr int kBackdropDecodedAfter = 125, kBackdropMadeAfter = 140;

}  // namespace

std::shared_ptr<Scene> newScene::createScene() {
    auto scene = Scene::create();
    if (auto layer = createLayer<newScene>()) scene->addChild(layer);
    return scene;
}

// The logo and the hammer. The explosion's frames are read as they play.
std::vector<std::string> newScene::imagesAtStart() { return {"logonormal.png", "hammer.png"}; }

bool newScene::init() {
    if (!Layer::init()) return false;
    logLine("y000000000000000000000000000");
    // 15 frames of 640 x 440: as one texture, 17 MB for the whole splash.
    FrameCache::get().loadSheet("logoExplosion.plist");
    firstSound = float(Audio::get().playEffect("funBg.mp3"));

    const Size win = Director::get().winSize();
    const Vec2 centre{win.width / 2, win.height / 2};
    auto logoImage = Sprite::create("logonormal.png");
    logo = logoImage.get();
    addChild(logoImage, 2);
    logo->setPosition(centre);
    logo->setScale(0.5f);

    // Its own height above the top edge: wholly out of sight, even turned
    // head down and at half size.
    auto hammerImage = Sprite::create("hammer.png");
    hammer = hammerImage.get();
    hammer->setPosition(centre.x, win.height + hammer->contentSize().height);
    hammer->setRotation(180);
    hammer->setScale(0.5f);
    hammer->runAction(sequence({delay(1.5f), moveTo(0.3f, centre), callFunc([this] { flashScreen(); })}));
    addChild(hammerImage, 4);
    // Decoding the pixel logo took 5 ms of the strike's frame.
    Director::get().assets().decodeForLater({"logopixel.png", "orvendaLogo.png"});
    return true;
}

void newScene::flashScreen() {
    const Vec2 centre = logo->position();
    // The white flash behind the logo; it stays, faded out.
    auto flash = Sprite::create("bar.png");
    flash->setScale(20);
    flash->setPosition(centre);
    flash->runAction(fadeOut(0.2f));
    flash_ = flash.get();
    addChild(flash, 1);

    // Its own sequence is what calls this step: the node stays alive until
    // the call returns.
    std::shared_ptr<Node> struck = hammer->shared();
    hammer->removeAllChildren();
    hammer->removeFromParent();
    hammer = nullptr;

    Audio& audio = Audio::get();
    audio.playEffect("explosionLogo.wav");
    audio.stopEffect(unsigned(firstSound));

    std::vector<std::string> frames;
    for (int i = 1; i <= kExplosionFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "logoExplosion00%02d.png", i);
        frames.push_back(name);
    }
    logo->setTexture("logopixel.png");

    // Its bottom edge on the logo's: the logo is shown at half its size.
    auto explosion = Sprite::createWithFrame(frames.front());
    explosion->setScale(1);
    explosion->setPosition(logo->position().x, logo->position().y - logo->contentSize().height / 4 +
                                                   explosion->contentSize().height / 2);
    explosion->runAction(sequence({animate(frames, kExplosionFrameTime), fadeOut(0), callFunc([this] { nameAppear(); })}));
    addChild(explosion, 10, kExplosionTag);
}

void newScene::nameAppear() {
    Audio::get().playEffect("rockon.mp3");
    windowSize = Director::get().winSize();
    // Its top edge kNameGap points under the logo's bottom edge, both at half size.
    auto name = Sprite::create("orvendaLogo.png");
    name->setScale(0.5f);
    name->setPosition(windowSize.width / 2, logo->position().y - logo->contentSize().height / 4 -
                                                name->contentSize().height / 4 - kNameGap);
    name->setOpacity(0);
    // It flickers in over 0.9 s and holds for 1.7 s.
    name->runAction(sequence({fadeTo(0, 63), delay(0.3f), fadeTo(0, 206), delay(0.3f), fadeTo(0, 191), delay(0.3f),
                              fadeTo(0, 255), delay(1.5f), delay(0.2f), callFunc([this] { changeScene(); })}));
    logLine("new scene111111111111 ");
    makerName_ = name.get();
    addChild(name);
    // 2.6 s before the garage: its set-up would otherwise decode and upload
    // them all in its one frame. Its backdrop comes last: held the whole
    // time beside the splash's own pictures, it would take the splash past
    // the memory the garage itself needs.
    garageImages_ = screenImages("garage");
    std::erase(garageImages_, std::string(kGarageBackdrop));
    garageModels_ = screenModels("garage");
    Director::get().assets().decodeForLater(garageImages_);
    readyIn_ = kReadyAfter;
    scheduleUpdate();
}

void newScene::update(float) {
    Assets& assets = Director::get().assets();
    if (++nameFrames_ == kBackdropDecodedAfter) assets.decodeForLater({kGarageBackdrop});
    if (--readyIn_ > 0) return;
    if (readyImages_.size() < garageImages_.size()) {
        readyImages_.push_back(assets.texture(garageImages_[readyImages_.size()]));
    } else if (readyModels_.size() < garageModels_.size()) {
        readyModels_.push_back(assets.mesh(garageModels_[readyModels_.size()]));
    } else if (readyImages_.size() == garageImages_.size()) {
        if (nameFrames_ >= kBackdropMadeAfter) readyImages_.push_back(assets.texture(kGarageBackdrop));
    } else {
        // The garage keeps a picture of its backdrop from its first frame:
        // the texture for it, the frame after the backdrop's.
        Director::get().readyViewPicture();
        unscheduleUpdate();
    }
}

void newScene::changeScene() {
    logLine("new scene2222222222222 ");
    if (Node* explosion = childByTag(kExplosionTag)) explosion->stopAllActions();
    logLine("new scene3333333333333333 ");
    logLine("new scene444444444444444444 ");
    Director::get().replaceScene(createGarageScene());
    Audio::get().stopAllEffects();
    logLine("new scene55555555555555 ");
}

void newScene::onExit() {
    Layer::onExit();
    FrameCache::get().clear();
}

// --- the state dump ---

void newScene::writeState(JsonWriter& j) const {
    j.key("windowSize").beginArray().value(windowSize.width).value(windowSize.height).endArray();
    j.field("firstSound", firstSound);
    j.key("nodes").beginObject();
    auto node = [&](const char* name, const Node* n) {
        j.key(name);
        if (!n) {
            j.null();
            return;
        }
        const auto* sprite = dynamic_cast<const Sprite*>(n);
        j.beginObject();
        j.key("position").beginArray().value(n->position().x).value(n->position().y).endArray();
        j.key("scale").beginArray().value(n->scaleX()).value(n->scaleY()).endArray();
        j.key("contentSize").beginArray().value(n->contentSize().width).value(n->contentSize().height).endArray();
        j.field("rotation", n->rotation());
        j.field("z", n->localZOrder());
        j.field("tag", n->tag());
        j.field("opacity", int(n->opacity()));
        j.field("image", sprite ? sprite->textureName() : std::string());
        j.field("actions", int(n->numberOfRunningActions()));
        j.endObject();
    };
    node("logo", logo);
    node("hammer", hammer);
    node("flash", flash_);
    node("explosion", childByTag(kExplosionTag));
    node("name", makerName_);
    j.endObject();
}
