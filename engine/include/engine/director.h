// Screen control: the running scene, the frame clock, pausing, the window's
// size, and the per-frame work (scheduled steps, actions, physics).
//
// The clock is fixed: every frame advances the game by exactly 1/60 s, whatever
// the display does. Replacing the running scene takes effect after the current
// frame's work; the old scene is released then.
#pragma once

#include "engine/assets.h"
#include "engine/gfx.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/redraw.h"

#include <cassert>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Audio;
class Layer;
class Gfx;
class Node;
class Scene;
class Action;
class DrawList;
class Menu;

class Director {
public:
    static Director& get();

    // --- screens ---
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene);
    Scene* runningScene() const { return running_.get(); }
    void end();
    bool isEnded() const { return ended_; }

    // --- per-frame work ---
    // Pausing stops every scheduled step, action and physics step; drawing and
    // input go on.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Stopping the animation (the app in the background) stops frames altogether.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // How much real time a paced run (a window, --realtime) gives each frame;
    // the delegate sets 1/60 s at launch. Each frame still advances the game
    // by kFrameTime: a longer interval plays the same game slower.
    void setAnimationInterval(double seconds) {
        assert(seconds > 0 && "a frame takes some time");
        if (seconds > 0) interval_ = seconds;
    }
    double animationInterval() const { return interval_; }
    static constexpr float kFrameTime = 1.0f / 60.0f;
    // Frames the game has stepped since launch.
    uint64_t stepCount() const { return steps_; }

    // --- window ---
    // The game's view: the size the screens lay themselves out in. The host
    // maps it onto a part of its window (the view rectangle); a window of any
    // other size only scales the picture. When the host wants a new view size
    // (a stretched window resized), it reaches the next scene, and the running
    // one is scaled into the new rectangle meanwhile (so nothing restarts).
    Size winSize() const { return winSize_; }               // points
    // The size the game lays its screens out in, which the game gives the run
    // (RunOptions::layoutSize); a director driven without one (a tool, a unit
    // test) lays out in its window.
    Size layoutSize() const { return layoutSize_.width > 0 && layoutSize_.height > 0 ? layoutSize_ : winSize_; }
    void setLayoutSize(Size size) { layoutSize_ = size; }
    Size winSizeInPixels() const { return winSizePx_; }     // pixels
    Vec2 visibleOrigin() const { return {0, 0}; }
    void setWindowSize(Size points, Size pixels);
    // The host's window (pixels), the part of it the game draws in (pixels,
    // origin top left) and the view size the next scene is laid out in.
    void setWindowView(Size windowPixels, Rect view, Size viewSize);
    Size windowPixels() const { return windowPx_; }
    Rect viewRect() const { return viewRect_; }
    // Window pixels per view point (how much the picture is scaled).
    float viewScale() const { return winSize_.width > 0 ? viewRect_.width / winSize_.width : 1; }
    // A window point (origin top left) in view points (origin bottom left),
    // and back. Points outside the view map outside it.
    Vec2 windowToView(Vec2 windowPoint) const;
    Vec2 viewToWindow(Vec2 viewPoint) const;
    // Called as a scene is made: takes up a view size a resize left pending.
    void adoptPendingWindowSize();
    bool hasView() const { return hasView_; }
    void setHasView(bool v) { hasView_ = v; }

    // --- services ---
    Assets& assets() { return assets_; }
    Gfx* gfx() const { return gfx_; }
    void setGfx(Gfx* gfx);
    Audio* audio() const { return audio_; }
    void setAudio(Audio* audio) { audio_ = audio; }

    // --- input, delivered by the host at the start of a frame ---
    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const std::vector<Touch>& touches);
    void keyReleased(Key key);
    // One of the game's actions began or ended (see eng::ActionBindings).
    void actionBegan(int action);
    void actionEnded(int action);

    // --- driven by the host loop ---
    // One fixed frame of game work.
    void step();
    // Draws the running scene into the gfx backend. `bufferAge`: how many
    // frames ago the target's pixels were drawn (1: it keeps the last frame, as
    // an offscreen surface does; 0: unknown). With pixels to build on, only
    // what changed is cleared and drawn again.
    void render(int bufferAge = 0);
    // Makes ahead, at the view's size now, the texture in which the next
    // screen keeps a picture of its backdrop (llvmpipe: 3 ms at 1920x1080),
    // so that its first frame does not: the splash does it for the garage.
    // It goes with the next screen change after that one.
    void readyViewPicture();
    // Debug: after each frame drawn in part, draw it again in full into a
    // picture of its own and warn ("REDRAW: ...") where the two differ.
    void setRedrawCheck(bool on) { checkRedraws_ = on; }
    struct RedrawCounts {
        long long partial = 0, full = 0;   // frames drawn
        long long over = 0;                // frames drawn over a kept picture of what lies under snow
        long long fullOverKept = 0;        // frames in full whose backdrop came from its kept picture
        long long checked = 0, differing = 0;  // redraw checks and failed ones
    };
    const RedrawCounts& redrawCounts() const { return redraws_; }

    // --- used by nodes ---
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    Action* addAction(Node* target, std::shared_ptr<Action> action);
    void removeActions(Node* target);
    size_t actionCount(const Node* target) const;
    void nodeDestroyed(Node* node);

    // Hands memory freed since the last time back to the system, two frames
    // after a new screen and every two seconds after, and frees the sound
    // effects the last screen change let go of once they stop; the host calls
    // it after each frame drawn, outside its timings.
    void releaseFreedMemory();

    // Drops every scene and cached asset (end of the run).
    void shutdown();

private:
    Director() = default;
    ~Director() = default;
    void swapScene();
    void releaseLeftBehind();
    void visit(Node* node, const Mat4& parent, float opacity, DrawList& list, bool underCamera);
    void checkRedraw(DrawList& list);
    bool drawOverKeptPicture(DrawList& list, const PixelRect& view, size_t split, bool backdrop, int overlayAge);
    void takeUnder(const DrawList& list, size_t split, bool backdrop);
    bool drawInPartOverKeptPicture(DrawList& list, const std::vector<PixelRect>& regions, size_t split);
    void drawKeptPicture(const std::vector<PixelRect>& rects);
    void putBackKeptPicture(const PixelRect& view);
    void dropKeptPicture();
    void dropSparePicture();
    // The view in framebuffer pixels (GL counts rows from the bottom).
    PixelRect viewPixels() const;

    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> next_;
    // The screen last replaced, until the assets only it used are released.
    std::weak_ptr<Scene> leaving_;
    bool releaseDue_ = false;
    bool ended_ = false;
    bool paused_ = false;
    bool animating_ = true;
    double interval_ = 1.0 / 60.0;
    uint64_t steps_ = 0;
    Size layoutSize_{};
    Size winSize_{};
    Size winSizePx_{};
    Size windowPx_{};
    Rect viewRect_{};
    Size pendingSize_{};
    bool sizePending_ = false;
    bool hasView_ = false;
    Assets assets_;
    Gfx* gfx_ = nullptr;
    Audio* audio_ = nullptr;
    std::unique_ptr<DrawList> drawList_;
    // While visiting a layer that zooms its models: the layer, the point its
    // models are zoomed about (world), and the camera they are seen through.
    Layer* zoomLayer_ = nullptr;
    Vec3 zoomAt_{0, 0, 0};
    int zoomBaseCamera_ = 0;
    FramePicture picture_;
    RedrawPlanner planner_;
    RedrawCounts redraws_;
    // A picture of what lies under falling snow, or of a backdrop
    // (drawOverKeptPicture).
    TextureId kept_ = 0;
    PixelRect keptView_;
    // One made ahead (readyViewPicture) for the screen `spareSwaps_` screen
    // changes in: the first picture it keeps takes it, if of its size.
    TextureId spare_ = 0;
    PixelRect spareView_;
    long long swaps_ = 0, spareSwaps_ = 0;
    bool keptFresh_ = false;
    bool keptUsed_ = false;  // the last frame drawn over it took pixels from it
    uint64_t cameras_[2] = {0, 0};  // the cameras of the last two frames
    bool cameraMoving_ = false;     // they and this frame's all differ
    FramePicture underBefore_;  // `under_` the last frame
    bool haveUnderBefore_ = false;
    bool underStill_ = false;  // `under_` is what it was then, or is the first
    // What lies over the picture of what lies under the snow, and whether
    // the view shows it as `overPlanner_` last followed it.
    FramePicture over_;
    RedrawPlanner overPlanner_;
    std::vector<PixelRect> overRegions_, keptRegions_, movingRegions_, usualRegions_, ringRegions_;
    bool overShown_ = false;
    static constexpr size_t kMaxKeptQuads = 65535 / 4;  // rectangles of the picture put back in one draw
    FramePicture under_;
    RedrawPlanner keptPlanner_;
    std::vector<FlatVertex> keptQuads_;
    std::vector<uint16_t> keptIndices_;
    bool checkRedraws_ = false;
    // Frames drawn until freed memory goes back to the system.
    static constexpr int kTrimEvery = 120;
    int trimIn_ = kTrimEvery;

    struct Scheduled {
        Node* node;
        bool alive;
    };
    std::vector<Scheduled> scheduled_;
    struct Running {
        Node* target;
        std::shared_ptr<Action> action;
        bool started;
    };
    std::vector<Running> actions_;
    bool stepping_ = false;
    std::map<int, Menu*> menuTouches_;  // touches that pressed a button
};

}  // namespace eng
