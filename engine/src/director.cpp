#include "engine/director.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/draw_list.h"
#include "engine/frame_cache.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/nodes.h"
#include "engine/physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <map>
#include <typeinfo>

namespace eng {

// Never destroyed, as no process-long object of the engine is: the exit
// handlers (run by whichever thread calls exit(), a Java VM's own included)
// pull nothing from under a thread still running the game, and nothing depends
// on the order they would go in. The run's end lets go of what matters, in
// its own order (shutdown).
Director& Director::get() {
    static Director& d = *new Director;
    return d;
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    running_->onEnter();
    trimIn_ = 2;
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (!scene) return;
    next_ = std::move(scene);
    // Outside a frame's work (a set-up before the first frame) it happens now.
    if (!stepping_) swapScene();
}

void Director::swapScene() {
    if (!next_) return;
    std::shared_ptr<Scene> old = std::move(running_);
    running_ = std::move(next_);
    next_.reset();
    if (old) old->onExit();
    Layer* layer = running_->screenLayer();
    trace::event("scene_replaced", {{"scene", layer ? layer->className() : "Scene"}});
    running_->onEnter();
    leaving_ = old;
    // A picture made ahead serves the screen after the one it was made on.
    if (++swaps_ > spareSwaps_) dropSparePicture();
    old.reset();  // releases the old screen and every node only it owned
    releaseDue_ = true;
    releaseLeftBehind();
    trimIn_ = 2;
}

// What only the old screen used goes with it: every cached image and model
// that no node holds any more, and the sound effects (one still sounding
// finishes first). The next screen was built while the old one still ran, so
// whatever it shares with it stays; a race again finds all of its images. A
// touch that changed the screen holds the old one until it has been handled:
// then this waits for the frame's end.
void Director::releaseLeftBehind() {
    if (!releaseDue_ || !leaving_.expired()) return;
    releaseDue_ = false;
    assets_.releaseUnused();
    Audio::get().releaseUnused();
}

// Freed pages go back to the system once a new screen has drawn its first
// frame, and every few seconds after: the allocator keeps freed blocks mapped
// otherwise (the old screen, a decoded image, a texture's copy, the driver's
// work on each frame), and a garage that draws in part held 3 MB more after a
// few seconds than it did after its first frame.
void Director::releaseFreedMemory() {
    releaseLeftBehind();
    Audio::get().freeStopped();
    if (--trimIn_ > 0) return;
    trimIn_ = kTrimEvery;
#ifdef __GLIBC__
    malloc_trim(0);  // 0.1 to 0.5 ms
#endif
}

void Director::end() {
    if (!ended_) trace::event("end");
    ended_ = true;
}

void Director::pause() {
    if (paused_) return;
    paused_ = true;
    trace::event("pause");
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    trace::event("resume");
}

void Director::stopAnimation() {
    if (!animating_) return;
    animating_ = false;
    trace::event("animation_stopped");
}

void Director::startAnimation() {
    if (animating_) return;
    animating_ = true;
    trace::event("animation_started");
}

void Director::setWindowSize(Size points, Size pixels) {
    winSize_ = points;
    winSizePx_ = pixels;
    windowPx_ = pixels;
    viewRect_ = {0, 0, pixels.width, pixels.height};
    sizePending_ = false;
}

void Director::setWindowView(Size windowPixels, Rect view, Size viewSize) {
    windowPx_ = windowPixels;
    viewRect_ = view;
    pendingSize_ = viewSize;
    sizePending_ = true;
    if (!running_) adoptPendingWindowSize();
}

void Director::adoptPendingWindowSize() {
    if (!sizePending_) return;
    sizePending_ = false;
    // No high-DPI drawable on desktop: points and pixels are the same.
    winSize_ = winSizePx_ = pendingSize_;
}

Vec2 Director::windowToView(Vec2 w) const {
    float sx = viewRect_.width > 0 ? winSize_.width / viewRect_.width : 1;
    float sy = viewRect_.height > 0 ? winSize_.height / viewRect_.height : 1;
    return {(w.x - viewRect_.x) * sx, winSize_.height - (w.y - viewRect_.y) * sy};
}

Vec2 Director::viewToWindow(Vec2 v) const {
    float sx = winSize_.width > 0 ? viewRect_.width / winSize_.width : 1;
    float sy = winSize_.height > 0 ? viewRect_.height / winSize_.height : 1;
    return {viewRect_.x + v.x * sx, viewRect_.y + (winSize_.height - v.y) * sy};
}

void Director::setGfx(Gfx* gfx) {
    gfx_ = gfx;
    planner_.forget();
    assets_.setGfx(gfx);
}

// --- input ---

namespace {

// The front-most visible modal layer of the scene, if any.
Layer* modalLayer(Scene* scene) {
    Layer* found = nullptr;
    if (!scene) return found;
    for (auto& k : scene->children())
        if (k->isLayer() && k->isVisible() && static_cast<Layer*>(k.get())->isModal() &&
            (!found || k->localZOrder() >= found->localZOrder()))
            found = static_cast<Layer*>(k.get());
    return found;
}

bool inside(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->parent())
        if (n == ancestor) return true;
    return false;
}

template <class F>
void forEachInputLayer(Scene* scene, F&& f) {
    if (!scene) return;
    if (Layer* modal = modalLayer(scene)) {
        f(modal);
        return;
    }
    // Front-most first: the scene's children in reverse draw order.
    std::vector<std::shared_ptr<Node>> kids = scene->children();
    std::stable_sort(kids.begin(), kids.end(),
                     [](const auto& a, const auto& b) { return a->localZOrder() > b->localZOrder(); });
    for (auto& k : kids)
        if (k->isLayer()) f(static_cast<Layer*>(k.get()));
}

}  // namespace

void Director::touchesBegan(const std::vector<Touch>& t) {
    auto keep = running_;
    std::vector<Touch> rest;
    const Layer* modal = modalLayer(keep.get());
    for (const Touch& touch : t) {
        // Buttons first: a touch that presses one stays with its menu.
        Menu* taker = nullptr;
        auto menus = Menu::active();
        for (auto it = menus.rbegin(); it != menus.rend() && !taker; ++it)
            if ((!modal || inside(*it, modal)) && (*it)->touchBegan(touch.location)) taker = *it;
        if (taker) {
            menuTouches_[touch.id] = taker;
        } else {
            rest.push_back(touch);
        }
    }
    if (rest.empty()) return;
    forEachInputLayer(keep.get(), [&](Layer* l) {
        if (l->isTouchEnabled()) l->onTouchesBegan(rest);
    });
}

namespace {
template <class MenuFn, class LayerFn>
void route(const std::vector<Touch>& t, std::map<int, Menu*>& menuTouches, bool ending, MenuFn menuFn,
           LayerFn layerFn) {
    std::vector<Touch> rest;
    for (const Touch& touch : t) {
        auto it = menuTouches.find(touch.id);
        if (it == menuTouches.end()) {
            rest.push_back(touch);
            continue;
        }
        Menu* m = it->second;
        if (ending) menuTouches.erase(it);
        auto menus = Menu::active();
        if (std::find(menus.begin(), menus.end(), m) != menus.end()) menuFn(m, touch);
    }
    if (!rest.empty()) layerFn(rest);
}
}  // namespace

void Director::touchesMoved(const std::vector<Touch>& t) {
    auto keep = running_;
    route(
        t, menuTouches_, false, [](Menu* m, const Touch& touch) { m->touchMoved(touch.location); },
        [&](const std::vector<Touch>& rest) {
            forEachInputLayer(keep.get(), [&](Layer* l) {
                if (l->isTouchEnabled()) l->onTouchesMoved(rest);
            });
        });
}

void Director::touchesEnded(const std::vector<Touch>& t) {
    auto keep = running_;
    route(
        t, menuTouches_, true, [](Menu* m, const Touch& touch) { m->touchEnded(touch.location); },
        [&](const std::vector<Touch>& rest) {
            forEachInputLayer(keep.get(), [&](Layer* l) {
                if (l->isTouchEnabled()) l->onTouchesEnded(rest);
            });
        });
}

void Director::keyReleased(Key k) {
    auto keep = running_;
    forEachInputLayer(keep.get(), [&](Layer* l) {
        if (l->isKeyboardEnabled()) l->onKeyReleased(k);
    });
}

void Director::actionBegan(int action) {
    auto keep = running_;
    forEachInputLayer(keep.get(), [&](Layer* l) { l->onActionBegan(action); });
}

void Director::actionEnded(int action) {
    auto keep = running_;
    forEachInputLayer(keep.get(), [&](Layer* l) { l->onActionEnded(action); });
}

// --- per-frame work ---

void Director::scheduleUpdate(Node* node) { scheduled_.push_back({node, true}); }

void Director::unscheduleUpdate(Node* node) {
    for (auto& s : scheduled_)
        if (s.node == node) s.alive = false;
}

Action* Director::addAction(Node* target, std::shared_ptr<Action> action) {
    Action* raw = action.get();
    actions_.push_back({target, std::move(action), false});
    return raw;
}

void Director::removeActions(Node* target) {
    for (auto& a : actions_)
        if (a.target == target) a.target = nullptr;
}

size_t Director::actionCount(const Node* target) const {
    size_t n = 0;
    for (auto& a : actions_)
        if (a.target == target && a.action && !a.action->isDone()) ++n;
    return n;
}

void Director::nodeDestroyed(Node* node) {
    unscheduleUpdate(node);
    removeActions(node);
}

void Director::step() {
    stepping_ = true;
    ++steps_;
    if (!paused_) {
        // Steps scheduled during this frame start next frame.
        size_t n = scheduled_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!scheduled_[i].alive) continue;
            scheduled_[i].node->update(kFrameTime);
        }
        scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [](auto& s) { return !s.alive; }),
                         scheduled_.end());

        size_t m = actions_.size();
        for (size_t i = 0; i < m; ++i) {
            if (!actions_[i].target) continue;
            // Keep the action alive while it runs: it may stop its own node.
            std::shared_ptr<Action> a = actions_[i].action;
            Node* target = actions_[i].target;
            if (!actions_[i].started) {
                actions_[i].started = true;
                a->start(target);
            }
            if (!actions_[i].target) continue;
            a->step(kFrameTime);
            if (a->isDone() && i < actions_.size() && actions_[i].action == a) actions_[i].target = nullptr;
        }
        actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](auto& a) { return !a.target; }),
                       actions_.end());

        if (running_ && running_->physicsWorld()) running_->physicsWorld()->step(kFrameTime);
    }
    stepping_ = false;
    swapScene();
}

// --- drawing ---

namespace {

Mat4 defaultViewProjection(Size win) {
    float w = std::max(win.width, 1.0f), h = std::max(win.height, 1.0f);
    float eye = (h / 2) / std::tan(glm::radians(30.0f));
    Mat4 proj = glm::perspective(glm::radians(60.0f), w / h, 1.0f, eye * 2 + 2000.0f);
    Mat4 view = glm::lookAt(Vec3(w / 2, h / 2, eye), Vec3(w / 2, h / 2, 0), Vec3(0, 1, 0));
    return proj * view;
}

Camera* layerCamera(Node* node) {
    if (!node->isLayer()) return nullptr;
    for (auto& c : node->children())
        if (Camera* cam = c->asCamera(); cam && cam->isVisible()) return cam;
    return nullptr;
}

struct Overlay {
    Node* node;
    Mat4 world;
    float opacity;
};

}  // namespace

void Director::render(int bufferAge) {
    if (!gfx_) return;
    if (!drawList_) drawList_ = std::make_unique<DrawList>();
    DrawList& list = *drawList_;
    list.clear();
    if (running_) {
        list.setCamera(list.addCamera(defaultViewProjection(winSize_)));
        visit(running_.get(), Mat4(1.0f), 1.0f, list, false);
        MenuFocus::draw(list);
    }
    // The view in framebuffer pixels; a new rectangle (a resize) is a new
    // viewport, which the planner draws in full.
    const PixelRect view = viewPixels();
    gfx_->beginFrame(int(windowPx_.width), int(windowPx_.height), view);
    if (gfx_->isNull()) {
        list.submit(*gfx_);  // counts what would be drawn
        gfx_->endFrame();
        return;
    }
    list.describe(view, *gfx_, picture_);
    // The camera moved this frame and the one before (the crash's shake).
    cameraMoving_ = picture_.cameras != cameras_[0] && cameras_[0] != cameras_[1];
    cameras_[1] = cameras_[0];
    cameras_[0] = picture_.cameras;
    const size_t overlay = list.overlaySplit();
    if (overlay > 0) takeUnder(list, overlay, false);
    if (overlay > 0 && drawOverKeptPicture(list, view, overlay, false, bufferAge)) {
        // The next frame drawn the usual way starts from nothing it can trust.
        planner_.forget();
        overShown_ = true;
        gfx_->endFrame();
        ++redraws_.over;
        if (checkRedraws_) checkRedraw(list);
        return;
    }
    overShown_ = false;
    RedrawPlan plan = planner_.plan(picture_, bufferAge);
    // Over a backdrop that mostly stays (a race's ground, road and scenery
    // under its cars; the track selection's layers under its circuit): a
    // frame in full takes it from the kept picture, or draws it and keeps
    // it; a frame in part takes it back where it redraws. The planner
    // followed this frame's picture, which the view then shows.
    if (const size_t split = list.backdropSplit(); split > 0) {
        takeUnder(list, split, true);
        // A backdrop is kept only once it stands still (not while a slide
        // or a shake moves it), by a frame in full: the first still frame
        // after it moved is one.
        if (!plan.full && kept_ && !keptFresh_ && underStill_) {
            plan.full = true;
            plan.regions.clear();
        }
        const bool drawn = plan.full ? drawOverKeptPicture(list, view, split, true, 0)
                                     : drawInPartOverKeptPicture(list, plan.regions, split);
        if (drawn) {
            gfx_->endFrame();
            ++(plan.full ? redraws_.full : redraws_.partial);
            // A frame in full over the kept backdrop is checked like one in part.
            if (plan.full && keptUsed_) ++redraws_.fullOverKept;
            if (checkRedraws_ && (!plan.full || keptUsed_)) checkRedraw(list);
            return;
        }
    } else {
        dropKeptPicture();
    }
    if (plan.full) {
        list.submit(*gfx_);
        ++redraws_.full;
    } else {
        list.submitRegions(*gfx_, plan.regions);
        ++redraws_.partial;
    }
    gfx_->endFrame();
    if (checkRedraws_ && !plan.full) checkRedraw(list);
}

PixelRect Director::viewPixels() const {
    const int winH = int(windowPx_.height);  // GL counts rows from the bottom
    return {int(viewRect_.x), winH - int(viewRect_.y) - int(viewRect_.height), int(viewRect_.width),
            int(viewRect_.height)};
}

void Director::readyViewPicture() {
    if (!gfx_ || gfx_->isNull()) return;
    const PixelRect view = viewPixels();
    spareSwaps_ = swaps_ + 1;
    if (view.empty() || (spare_ && spareView_ == view)) return;
    dropSparePicture();
    spare_ = gfx_->createViewPicture(view.w, view.h);
    spareView_ = view;
}

void Director::dropSparePicture() {
    if (spare_ && gfx_) gfx_->destroyTexture(spare_);
    spare_ = 0;
}

// Snow falling over the whole scene changes most of the view every frame,
// while what lies under it hardly changes: a picture of that is kept in a
// texture, brought up to date in part like any frame (its own planner, the
// regions copied back into it). Where the view shows the last frame drawn so
// (`overlayAge` 1), the picture is put back where the snow and what lies
// above it (the panels) were and are, and they are drawn there; otherwise
// the picture is drawn over the whole view, then all that lies above it.
// A `backdrop` (the orders under a race's cars) is kept the same way,
// without what moves over its models (the player's ring): that is drawn
// again whole where it is, which spares copying the picture anew each frame.
bool Director::drawOverKeptPicture(DrawList& list, const PixelRect& view, size_t split, bool backdrop,
                                   int overlayAge) {
    if (!kept_ || keptView_ != view) {
        dropKeptPicture();
        if (spare_ && spareView_ == view) std::swap(kept_, spare_);
        else kept_ = gfx_->createViewPicture(view.w, view.h);
        if (!kept_) return false;
        keptView_ = view;
    }
    RedrawPlan plan = keptPlanner_.plan(under_, keptFresh_ ? 1 : 0);
    keptUsed_ = !plan.full;
    const bool keepNow = backdrop ? underStill_ : !cameraMoving_;
    bool overInPart = false;
    if (!backdrop && overlayAge > 0) {
        over_.viewport = picture_.viewport;
        over_.cameras = picture_.cameras;
        over_.items.assign(picture_.items.begin() + long(split), picture_.items.end());
        overRegions_.clear();
        const bool canPart = overShown_ && overlayAge == 1 && !plan.full;
        overInPart = overPlanner_.follow(over_, canPart ? &overRegions_ : nullptr);
    }
    list.leaveOutOverModels(backdrop);
    if (plan.full) {
        list.submit(*gfx_, 0, split);
        // Under a camera that keeps moving, or a backdrop that moved since
        // the last frame, the picture would likely serve no frame.
        if (keepNow) gfx_->keepViewPicture(kept_, view);
    } else {
        // Last frame's picture (with the depth the snow above never writes;
        // models above a backdrop clear it first), then what changed, kept
        // again.
        if (!overInPart) putBackKeptPicture(view);
        list.submitRegions(*gfx_, plan.regions, 0, split);
        for (const PixelRect& r : plan.regions) gfx_->keepViewPicture(kept_, r);
    }
    list.leaveOutOverModels(false);
    keptFresh_ = !plan.full || keepNow;
    if (overInPart) {
        overRegions_.insert(overRegions_.end(), plan.regions.begin(), plan.regions.end());
        list.coverOverlay(split, overRegions_);
        long long area = 0;
        for (const PixelRect& r : overRegions_) area += r.area();
        // Pieces that add up to more than the view (a panel over it all)
        // cost more than one copy of it.
        if (overRegions_.size() <= kMaxKeptQuads && area < view.area()) {
            drawKeptPicture(overRegions_);
            list.submitCovered(*gfx_);
            return true;
        }
        putBackKeptPicture(view);
    }
    list.submit(*gfx_, split);
    if (backdrop) {
        // What was left out, and all over it, drawn again where it is.
        list.boxesOverModels(0, split, movingRegions_);
        if (!movingRegions_.empty())
            list.submitRegions(*gfx_, disjointRegions(mergeRegions(movingRegions_, RedrawPlanner::kMaxRegions)));
    }
    return true;
}

// The signatures of what a kept picture holds: the items before `split`,
// for a backdrop without what is drawn over its models; and whether they are
// what they were the frame before (or are the first).
void Director::takeUnder(const DrawList& list, size_t split, bool backdrop) {
    under_.viewport = picture_.viewport;
    under_.cameras = picture_.cameras;
    under_.items.clear();
    for (size_t k = 0; k < split; ++k)
        if (!backdrop || !list.overModels(k)) under_.items.push_back(picture_.items[k]);
    auto same = [](const ItemSignature& a, const ItemSignature& b) {
        return a.key == b.key && a.hash == b.hash && a.box == b.box;
    };
    underStill_ = !haveUnderBefore_ ||
                  (under_.viewport == underBefore_.viewport && under_.cameras == underBefore_.cameras &&
                   std::equal(under_.items.begin(), under_.items.end(), underBefore_.items.begin(),
                              underBefore_.items.end(), same));
    underBefore_ = under_;
    haveUnderBefore_ = true;
}

// The kept picture inside `rects` (framebuffer pixels, in the view), one
// texel a pixel, depth untouched.
void Director::drawKeptPicture(const std::vector<PixelRect>& rects) {
    keptQuads_.clear();
    keptIndices_.clear();
    const PixelRect& v = keptView_;
    assert(rects.size() <= kMaxKeptQuads);
    for (const PixelRect& r : rects) {
        const float u0 = float(r.x - v.x) / float(v.w), u1 = float(r.x + r.w - v.x) / float(v.w);
        const float v0 = float(r.y - v.y) / float(v.h), v1 = float(r.y + r.h - v.y) / float(v.h);
        const auto base = uint16_t(keptQuads_.size());
        keptQuads_.insert(keptQuads_.end(), {{u0 * 2 - 1, v0 * 2 - 1, 0, u0, v0, 255, 255, 255, 255},
                                             {u1 * 2 - 1, v0 * 2 - 1, 0, u1, v0, 255, 255, 255, 255},
                                             {u0 * 2 - 1, v1 * 2 - 1, 0, u0, v1, 255, 255, 255, 255},
                                             {u1 * 2 - 1, v1 * 2 - 1, 0, u1, v1, 255, 255, 255, 255}});
        for (uint16_t k : kQuadIndices) keptIndices_.push_back(uint16_t(base + k));
    }
    if (keptQuads_.empty()) return;
    gfx_->clip(nullptr);
    gfx_->drawFlat(kept_, Blend::Opaque, false, Mat4(1.0f), keptQuads_.data(), int(keptQuads_.size()),
                   keptIndices_.data(), int(keptIndices_.size()));
}

// A frame drawn in part over a backdrop kept in a picture: the regions take
// their colour from it instead of the backdrop's draws (the ground, road and
// scenery models under a race's cars; a shade and a light blended over an
// image in the track selection), then what lies above. The picture leaves
// out what moves over the backdrop's models (the player's ring): kept with
// it, it would be copied into the picture again every frame, and on a
// renderer of many threads a copy from the view waits for them all
// (llvmpipe: 0.3 to 0.5 ms at 15 threads).
bool Director::drawInPartOverKeptPicture(DrawList& list, const std::vector<PixelRect>& regions, size_t split) {
    if (!kept_ || !keptFresh_) return false;
    RedrawPlan plan = keptPlanner_.plan(under_, 1);
    if (plan.full) {
        keptFresh_ = false;  // kept again by the next frame drawn in full
        return false;
    }
    // What changed in the backdrop since the picture was last kept is drawn
    // there and kept. Where that reaches past this frame's regions (frames
    // since drawn the usual way, the same boxes merged another way), the
    // rest is drawn there too.
    list.leaveOutOverModels(true);
    list.submitRegions(*gfx_, plan.regions, 0, split);
    list.leaveOutOverModels(false);
    for (const PixelRect& r : plan.regions) gfx_->keepViewPicture(kept_, r);
    keptRegions_.assign(regions.begin(), regions.end());
    keptRegions_.insert(keptRegions_.end(), plan.regions.begin(), plan.regions.end());
    keptRegions_ = disjointRegions(keptRegions_);
    // Where something moves over the backdrop's models (the picture lacks
    // it) the regions are drawn the usual way; the rest of them takes the
    // picture. The copy sets depth far where the backend can: the models
    // above need no pass of their own for it.
    list.boxesOverModels(0, split, movingRegions_);
    usualRegions_.clear();
    for (const PixelRect& m : movingRegions_)
        for (const PixelRect& r : keptRegions_)
            if (PixelRect piece = m.intersect(r); !piece.empty()) usualRegions_.push_back(piece);
    usualRegions_ = disjointRegions(usualRegions_);
    // The regions less those pieces: made disjoint after them, the pieces
    // (disjoint already) come out first and whole, the rest after them.
    const size_t usual = usualRegions_.size();
    usualRegions_.insert(usualRegions_.end(), keptRegions_.begin(), keptRegions_.end());
    keptRegions_ = disjointRegions(usualRegions_);
    keptRegions_.erase(keptRegions_.begin(), keptRegions_.begin() + long(usual));
    usualRegions_.resize(usual);
    // Where the ring lies nearer than every model under it (nothing stands
    // over it there), it is drawn over the picture too: the models it would
    // be depth tested against, the costliest pixels of a race's frame, are
    // not drawn again.
    const auto onTop = std::stable_partition(usualRegions_.begin(), usualRegions_.end(), [&](const PixelRect& r) {
        return !list.overModelsOnTop(r, split);
    });
    ringRegions_.assign(onTop, usualRegions_.end());
    usualRegions_.erase(onTop, usualRegions_.end());
    keptRegions_.insert(keptRegions_.end(), ringRegions_.begin(), ringRegions_.end());
    if (!keptRegions_.empty()) {
        // Drawn, not blitted: a blit in a frame drawn in part waits for a
        // renderer of many threads to finish what came before (llvmpipe:
        // mid-race frames three times as long at 15 threads).
        const bool far = gfx_->setFarDepthUnderFlats(true);
        drawKeptPicture(keptRegions_);
        if (far) gfx_->setFarDepthUnderFlats(false);
        if (!ringRegions_.empty()) list.submitRegions(*gfx_, ringRegions_, list.firstOverModels(), split, far);
        list.submitRegions(*gfx_, keptRegions_, split, SIZE_MAX, far);
    }
    list.submitRegions(*gfx_, usualRegions_);
    return true;
}

// The whole kept picture over the view: blitted where the backend can (no
// shading, no depth), else drawn.
void Director::putBackKeptPicture(const PixelRect& view) {
    if (!gfx_->blitViewPicture(kept_, {view})) drawKeptPicture({view});
}

void Director::dropKeptPicture() {
    if (!kept_) return;
    if (gfx_) gfx_->destroyTexture(kept_);
    kept_ = 0;
    keptFresh_ = false;
    haveUnderBefore_ = false;
    keptPlanner_.forget();
    overPlanner_.forget();
    overShown_ = false;
}

// Draws the same frame again in full over the one drawn in part and compares
// the two pictures. The next frame builds on the full one: each check covers
// one frame's step from a picture known to be right.
void Director::checkRedraw(DrawList& list) {
    ImageRgba part, whole;
    if (!gfx_->readPixels(part)) return;
    list.submit(*gfx_);
    gfx_->endFrame();
    if (!gfx_->readPixels(whole) || whole.width != part.width || whole.height != part.height) return;
    ++redraws_.checked;
    long long differing = 0;
    int firstX = 0, firstY = 0;
    for (size_t i = 0; i < part.pixels.size(); i += 4) {
        if (std::memcmp(&part.pixels[i], &whole.pixels[i], 3) == 0) continue;
        if (differing++ == 0) {
            firstX = int(i / 4 % size_t(part.width));
            firstY = int(i / 4 / size_t(part.width));
        }
    }
    if (differing == 0) return;
    ++redraws_.differing;
    logWarning("REDRAW: frame %llu: %lld pixels differ from a full redraw, the first at (%d, %d)",
               (unsigned long long)steps_, differing, firstX, firstY);
}

void Director::visit(Node* node, const Mat4& parent, float opacity, DrawList& list, bool underCamera) {
    if (!node->isVisible()) return;
    // A layer has nothing to draw of its own: with every child hidden (a faded
    // trail) there is nothing to visit.
    if (node->isLayer() && !node->children().empty() &&
        std::none_of(node->children().begin(), node->children().end(), [](auto& c) { return c->isVisible(); }))
        return;
    Mat4 world;
    int savedCamera = list.camera();
    if (Camera* cam = layerCamera(node)) {
        // The layer keeps its offset (read in layout units) and drops its scale.
        Vec3 p = node->position3D();
        world = glm::translate(Mat4(1.0f), p);
        list.setCamera(list.addCamera(cam->viewProjection({p.x, p.y}, cam->aspect())));
        underCamera = true;
    } else {
        world = parent * node->localTransform();
    }
    float op = opacity * (node->opacity() / 255.0f);
    // A layer that zooms its models: they are drawn through the camera in
    // effect, scaled about the layer's point by the layer's factor for each.
    Layer* const savedZoomLayer = zoomLayer_;
    const Vec3 savedZoomAt = zoomAt_;
    const int savedZoomCamera = zoomBaseCamera_;
    if (node->isLayer() && static_cast<Layer*>(node)->zoomsModels()) {
        zoomLayer_ = static_cast<Layer*>(node);
        zoomAt_ = Vec3(world * Vec4(zoomLayer_->modelZoomAbout(), 0, 1));
        zoomBaseCamera_ = list.camera();
    }

    node->sortChildrenIfNeeded();
    const auto& kids = node->children();
    size_t i = 0;
    auto visitChild = [&](Node* child) {
        if (child->isOverlay()) {
            // Drawn after the rest, flat through the default camera.
            int sheet = list.sheet();
            int cam = list.camera();
            list.setSheet(sheet + 1);
            list.setCamera(0);
            visit(child, child->parent() ? child->parent()->worldTransform() : Mat4(1.0f), op, list, false);
            list.setSheet(sheet);
            list.setCamera(cam);
        } else {
            visit(child, world, op, list, underCamera);
        }
    };
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) visitChild(kids[i].get());
    list.setGlobalZ(node->globalZOrder());
    list.setSource(node);
    const float zoom = node->isModel() && zoomLayer_ ? zoomLayer_->modelZoomFor(node) : 1;
    if (zoom != 1) {
        const Mat4 m = glm::translate(Mat4(1.0f), zoomAt_) * glm::scale(Mat4(1.0f), Vec3(zoom)) *
                       glm::translate(Mat4(1.0f), -zoomAt_);
        int cam = list.camera();
        list.setCamera(list.addCamera(list.cameraMatrix(zoomBaseCamera_) * m));
        node->draw(list, world, op);
        list.setCamera(cam);
    } else {
        node->draw(list, world, op);
    }
    for (; i < kids.size(); ++i) visitChild(kids[i].get());
    list.setCamera(savedCamera);
    zoomLayer_ = savedZoomLayer;
    zoomAt_ = savedZoomAt;
    zoomBaseCamera_ = savedZoomCamera;
}

void Director::shutdown() {
    if (running_) running_->onExit();
    running_.reset();
    next_.reset();
    actions_.clear();
    scheduled_.clear();
    // Everything that holds GPU objects lets go of them while the GPU is there.
    dropKeptPicture();
    dropSparePicture();
    FrameCache::get().clear();
    assets_.releaseAll();
    drawList_.reset();
}

}  // namespace eng
