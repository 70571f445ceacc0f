// Redrawing only what changed: the planner's rules on small pictures, and long
// runs of the real game that draw every frame in part and again in full, and
// must come out the same to the pixel.
#include "run_game.h"

#include "engine/redraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

using namespace eng;
using testing_game::runGame;

namespace {

const PixelRect kScreen{0, 0, 1000, 600};

ItemSignature item(uintptr_t source, uint64_t hash, PixelRect box, uint32_t index = 0) {
    return {{source, index}, hash, box};
}

FramePicture picture(std::vector<ItemSignature> items, uint64_t cameras = 1, PixelRect viewport = kScreen) {
    return {viewport, cameras, std::move(items)};
}

long long coveredArea(const std::vector<PixelRect>& rs) {
    long long a = 0;
    for (auto& r : rs) a += r.area();
    return a;
}

bool covers(const std::vector<PixelRect>& rs, const PixelRect& box) {
    // Every pixel of `box` lies in some region.
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            bool in = false;
            for (auto& r : rs) in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            if (!in) return false;
        }
    return true;
}

bool disjoint(const std::vector<PixelRect>& rs) {
    for (size_t i = 0; i < rs.size(); ++i)
        for (size_t j = i + 1; j < rs.size(); ++j)
            if (rs[i].meets(rs[j])) return false;
    return true;
}

const PixelRect kBackdrop{0, 0, 1000, 600}, kCar{100, 100, 40, 30}, kCarMoved{110, 100, 40, 30},
    kDigit{800, 500, 30, 40}, kCoin{300, 400, 20, 20};

FramePicture base() {
    return picture({item(1, 11, kBackdrop), item(2, 22, kCar), item(3, 33, kDigit), item(4, 44, kCoin)});
}

}  // namespace

TEST(RedrawPlanner, RedrawsTheBoxesOfWhatChangedAppearedOrVanished) {
    struct Case {
        const char* name;
        FramePicture next;
        std::vector<PixelRect> mustCover;  // empty: nothing to redraw
    };
    auto with = [](std::function<void(std::vector<ItemSignature>&)> change) {
        FramePicture p = base();
        change(p.items);
        return p;
    };
    std::vector<Case> cases = {
        {"nothing changed", base(), {}},
        {"a car moved", with([](auto& v) { v[1] = item(2, 23, kCarMoved); }), {kCar, kCarMoved}},
        {"a digit changed in place", with([](auto& v) { v[2].hash = 34; }), {kDigit}},
        {"a coin vanished", with([](auto& v) { v.erase(v.begin() + 3); }), {kCoin}},
        {"a spark appeared", with([](auto& v) { v.push_back(item(5, 55, {500, 300, 8, 8})); }), {{500, 300, 8, 8}}},
        {"a changed item moved in the order", with([](auto& v) {
             auto car = v[1];
             car.hash = 24;
             v.erase(v.begin() + 1);
             v.push_back(car);
         }),
         {kCar}},
    };
    for (auto& c : cases) {
        RedrawPlanner planner;
        ASSERT_TRUE(planner.plan(base(), 1).full) << "the first frame is drawn in full";
        RedrawPlan p = planner.plan(c.next, 1);
        EXPECT_FALSE(p.full) << c.name;
        if (c.mustCover.empty()) {
            EXPECT_TRUE(p.regions.empty()) << c.name;
        }
        for (auto& box : c.mustCover) EXPECT_TRUE(covers(p.regions, box)) << c.name;
        EXPECT_TRUE(disjoint(p.regions)) << c.name;
        EXPECT_LT(coveredArea(p.regions), kScreen.area() / 10) << c.name << ": only near the change";
    }
}

TEST(RedrawPlanner, DrawsInFullWhenTheChangeCannotBeToldItemByItem) {
    struct Case {
        const char* name;
        FramePicture next;
        int bufferAge = 1;
    };
    FramePicture swapped = base();
    std::swap(swapped.items[2], swapped.items[3]);  // unchanged, but now drawn in the other order
    FramePicture duplicated = base();
    duplicated.items.push_back(duplicated.items[1]);
    FramePicture mostlyNew = base();
    mostlyNew.items[0].hash = 12;  // the backdrop
    std::vector<Case> cases = {
        {"two unchanged items swapped", swapped},
        {"a camera moved", picture(base().items, 2)},
        {"a new viewport", picture(base().items, 1, {0, 0, 800, 600})},
        {"two items with one key", duplicated},
        {"most of the screen changed", mostlyNew},
        {"a buffer of unknown age", base(), 0},
        {"a buffer older than the frames known", base(), 3},
    };
    for (auto& c : cases) {
        RedrawPlanner planner;
        planner.plan(base(), 1);
        EXPECT_TRUE(planner.plan(c.next, c.bufferAge).full) << c.name;
    }
    RedrawPlanner planner;
    planner.plan(base(), 1);
    planner.forget();
    EXPECT_TRUE(planner.plan(base(), 1).full) << "after forget";
}

TEST(RedrawPlanner, AnOlderBufferRedrawsTheChangesOfEveryFrameSince) {
    RedrawPlanner planner;
    planner.plan(base(), 1);
    FramePicture second = base();
    second.items[1] = item(2, 23, kCarMoved);
    planner.plan(second, 1);
    FramePicture third = second;
    third.items[2].hash = 35;
    // A target that hands back the buffer of two frames ago still shows the
    // car where it stood before it moved.
    RedrawPlan p = planner.plan(third, 2);
    ASSERT_FALSE(p.full);
    for (auto& box : {kCar, kCarMoved, kDigit}) EXPECT_TRUE(covers(p.regions, box));
}

TEST(RedrawPlanner, MergedRegionsCoverEveryBoxInFewPasses) {
    // Sparks scattered over the screen, and a cluster of digits.
    std::vector<PixelRect> boxes;
    for (int i = 0; i < 60; ++i) boxes.push_back({(i * 137) % 980, (i * 71) % 580, 9, 9});
    for (int i = 0; i < 4; ++i) boxes.push_back({800 + 32 * i, 500, 30, 40});
    boxes.push_back({});
    // Snow: hundreds of flakes, each where it was and where it is.
    for (int i = 0; i < 400; ++i) {
        boxes.push_back({(i * 389) % 990, (i * 211) % 590, 6, 6});
        boxes.push_back({(i * 389) % 990 + 1, (i * 211) % 590 + 3, 6, 6});
    }
    for (int max : {1, 4, 8, 32}) {
        std::vector<PixelRect> merged = mergeRegions(boxes, max);
        EXPECT_LE(merged.size(), size_t(max));
        for (auto& b : boxes)
            if (!b.empty()) {
                EXPECT_TRUE(covers(merged, b)) << max;
            }
    }
    // Neighbours become one pass; far-apart boxes stay apart.
    EXPECT_EQ(mergeRegions({{0, 0, 30, 40}, {32, 0, 30, 40}}, 8).size(), 1u);
    EXPECT_EQ(mergeRegions({{0, 0, 10, 10}, {900, 500, 10, 10}}, 8).size(), 2u);
}

TEST(RedrawPlanner, OverlappingRegionsBecomeDisjointPiecesOfTheSamePixels) {
    const std::vector<std::vector<PixelRect>> cases = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}},                    // corners overlap
        {{0, 0, 30, 30}, {10, 10, 5, 5}},                    // one inside the other
        {{10, 10, 5, 5}, {0, 0, 30, 30}},                    // the other way round
        {{0, 0, 30, 10}, {10, -5, 5, 30}, {20, 0, 30, 10}},  // a cross and a neighbour
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {}},                // twice the same, and nothing
    };
    for (const auto& rects : cases) {
        std::vector<PixelRect> out = disjointRegions(rects);
        EXPECT_TRUE(disjoint(out));
        for (auto& r : rects) EXPECT_TRUE(covers(out, r));
        // Each piece is part of one of the rectangles: no pixel added.
        for (auto& piece : out) {
            bool inSome = false;
            for (auto& r : rects) inSome = inSome || piece.intersect(r) == piece;
            EXPECT_TRUE(inSome);
        }
    }
}

namespace {

// A script for a window of w x h points, which shows the layout in its largest
// rectangle of the layout's shape. Points are given in the layout's 1136 x 640
// space (y from the top).
class Script {
public:
    Script(int w, int h) : view_(testing_game::fittedView(w, h)) {}
    Script& tap(int frame, float x, float y) { return touch(frame, "down", x, y).touch(frame + 1, "up", x, y); }
    Script& hold(int from, int to, float x, float y) { return touch(from, "down", x, y).touch(to, "up", x, y); }
    Script& back(int frame) {
        s_ << frame << " key back\n";
        return *this;
    }
    std::string str() const { return s_.str(); }

private:
    Script& touch(int frame, const char* what, float x, float y) {
        auto [px, py] = view_.at(x, 640 - y);
        s_ << frame << " " << what << " " << px << " " << py << "\n";
        return *this;
    }
    testing_game::View view_;
    std::ostringstream s_;
};

struct CheckedRun {
    testing_game::Run run;
    long long checks = -1, differing = -1, partial = -1, full = -1, over = -1, fullOverKept = -1;
};

CheckedRun checkedRun(const std::string& start, int frames, const std::string& script, const std::string& size,
                      const std::vector<std::string>& more = {}) {
    // Each checked frame is drawn twice and read back twice: two rasterising
    // threads keep these runs from crowding out the timed tests beside them.
    setenv("LP_NUM_THREADS", "2", 1);
    CheckedRun r;
    std::vector<std::string> args{"--headless", "--size", size, "--start", start, "--frames", std::to_string(frames),
                                  "--stats", "--check-redraw"};
    args.insert(args.end(), more.begin(), more.end());
    r.run = runGame(args, script);
    std::smatch m;
    if (std::regex_search(r.run.out, m, std::regex("redraw checks (\\d+), differing (\\d+)"))) {
        r.checks = std::stoll(m[1]);
        r.differing = std::stoll(m[2]);
    }
    if (std::regex_search(r.run.out, m,
                          std::regex("frames drawn in part (\\d+), in full (\\d+) .*, over a kept picture (\\d+); "
                                     "in full over a kept backdrop (\\d+)"))) {
        r.partial = std::stoll(m[1]);
        r.full = std::stoll(m[2]);
        r.over = std::stoll(m[3]);
        r.fullOverKept = std::stoll(m[4]);
    }
    return r;
}

std::vector<std::string> scenes(const testing_game::Run& run) {
    std::vector<std::string> out;
    for (auto& e : run.trace())
        if (e["event"] == "scene_replaced") out.push_back(e["scene"]);
    return out;
}

// A race with both pedals, a pause, a crash paused in its shake, the result
// panel, a retry, a pause left by its home button, then the garage: credits,
// the slide up, the carousel both ways and the slide down.
std::string everyScreen(int w, int h) {
    Script s(w, h);
    s.hold(20, 60, 852, 320).hold(100, 115, 284, 320);
    s.back(150).back(200);  // pause, resume
    s.back(330).back(345);  // pause through the crash's shake (contact at 315)
    s.tap(450, 645, 560);  // the result panel's play button: a new race
    s.hold(470, 520, 852, 320);
    s.back(560).tap(600, 585, 570);  // pause, then home
    s.tap(640, 430, 570).tap(700, 568, 570);  // credits and back
    s.tap(760, 580, 570);                     // play: the slide up
    s.tap(840, 936, 320).tap(920, 936, 320).tap(1000, 200, 320);  // the carousel
    s.tap(1080, 120, 100);                                        // home: the slide down
    return s.str();
}

void expectEveryFrameMatches(int w, int h) {
    const int kFrames = 1160;
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    CheckedRun r = checkedRun("race1", kFrames, everyScreen(w, h), size);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(scenes(r.run), (std::vector<std::string>{"Level1", "CarMenu"}));
    EXPECT_EQ(r.differing, 0) << r.run.err;
    EXPECT_EQ(r.run.err.find("REDRAW:"), std::string::npos);
    // Most frames are drawn in part, and each of those was checked.
    EXPECT_GT(r.partial, kFrames * 3 / 4);
    EXPECT_EQ(r.checks, r.partial + r.fullOverKept);
}

}  // namespace

TEST(RedrawCheck, EveryFrameDrawnInPartMatchesAFullRedrawOnEveryScreen) { expectEveryFrameMatches(1136, 640); }

TEST(RedrawCheck, AndInAWindowOfAnotherShape) { expectEveryFrameMatches(700, 500); }

TEST(RedrawCheck, FromTheSplashThroughTheTrackSelectionIntoARace) {
    // The splash hands over at frame 300; the garage's slide takes 60 frames.
    Script s(1136, 640);
    s.tap(310, 580, 570);                    // play
    s.tap(390, 1036, 610);                   // select the centred car
    s.tap(460, 936, 320).tap(520, 200, 320);  // the circuits, both ways
    s.tap(600, 1036, 600);                   // select: the race
    const int kFrames = 760;
    CheckedRun r = checkedRun("splash", kFrames, s.str(), "1136x640");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(scenes(r.run), (std::vector<std::string>{"CarMenu", "MainMenu", "Level1"}));
    EXPECT_EQ(r.differing, 0) << r.run.err;
    EXPECT_GT(r.partial, kFrames / 2);
    EXPECT_EQ(r.checks, r.partial + r.fullOverKept);
}

// The other circuits: their roads, traffic and weather, drawn in part (a
// model only by the runs of its triangles that meet a region) and in full;
// the snow circuit, once its snow has thickened, over a kept picture of what
// lies under the snow, that picture brought up to date in part.
TEST(RedrawCheck, EveryCircuitWithBothPedalsToItsCrash) {
    for (const char* circuit : {"race2", "race3", "race4", "race5"}) {
        Script s(1136, 640);
        s.hold(20, 90, 852, 320).hold(130, 160, 284, 320).hold(200, 400, 852, 320);
        CheckedRun r = checkedRun(circuit, 500, s.str(), "1136x640");
        ASSERT_EQ(r.run.exitCode, 0) << circuit << r.run.err;
        EXPECT_EQ(r.differing, 0) << circuit << r.run.err;
        EXPECT_GT(r.checks, 40) << circuit;
        EXPECT_EQ(r.checks, r.partial + r.over + r.fullOverKept) << circuit;
        EXPECT_EQ(r.over > 250, std::string(circuit) == "race2") << circuit << ": " << r.over;
    }
}

// On a screen that keeps no pixels between frames every frame is drawn in
// full: a race's takes its ground, road and scenery from the kept picture of
// them, each frame checked against one drawn from nothing.
TEST(RedrawCheck, FramesInFullOverTheKeptBackdropOfARace) {
    for (const char* circuit : {"race1", "race3"}) {
        Script s(800, 480);
        s.hold(20, 150, 852, 320).hold(150, 170, 284, 320);
        CheckedRun r = checkedRun(circuit, 200, s.str(), "800x480", {"--full-redraw"});
        ASSERT_EQ(r.run.exitCode, 0) << circuit << r.run.err;
        EXPECT_EQ(r.differing, 0) << circuit << r.run.err;
        EXPECT_GT(r.fullOverKept, 190) << circuit;
        EXPECT_EQ(r.checks, r.fullOverKept) << circuit;
    }
}

// Thick snow drawn over the kept picture only where it was and is; after the
// crash the result panel comes over the snow, and whatever of it meets where
// the snow moves is drawn again whole.
TEST(RedrawCheck, TheSnowToTheResultPanelOverIt) {
    Script s(1136, 640);
    s.hold(1, 330, 852, 320);
    CheckedRun r = checkedRun("race2", 330, "1 set var1=1\n1 set var2=1\n1 set var3=1\n" + s.str(), "1136x640");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r.differing, 0) << r.run.err;
    EXPECT_GT(r.over, 150);
    EXPECT_EQ(r.checks, r.partial + r.over + r.fullOverKept);
    bool panel = false;
    for (auto& e : r.run.trace())
        if (e["event"] == "service" && e.value("name", "") == "submitScore") panel = e["frame"].get<int>() < 300;
    EXPECT_TRUE(panel) << "the run ends before its result panel";
}

TEST(RedrawCheck, AStalePixelIsCaught) {
    // A pixel of the backdrop, which no frame redraws, painted over after
    // frame 50: the next frame's check sees it; that frame's full redraw heals it.
    CheckedRun r = checkedRun("garage", 70, "50 stain 20 630\n", "1136x640");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r.differing, 1);
    EXPECT_NE(r.run.err.find("REDRAW: frame 51: 1 pixels differ from a full redraw, the first at (20, 630)"),
              std::string::npos)
        << r.run.err;
}
