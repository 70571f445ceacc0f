// The pause and result panels and the HUD's coin counter as the player sees
// them, in headless screenshots at four window sizes: the backdrop darkens the
// whole window, every bar and the button strip run past both window edges,
// each text sits inside its bar, and a five-digit bank fits whole on its plate.
//
// One run per size: the race starts with a bank of 99999 and a best score of
// 9999, is paused and resumed, then crashes soon after its first lap.
// LAPTAP_KEEP_TEST_DIRS=1 keeps the screenshots (hud.png, pause.png,
// result.png) in the run's folder for a look.
#include "race_runs.h"
#include "run_game.h"

#include "engine/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

using testing_game::Pixel;
using testing_game::Png;
using nlohmann::json;

namespace {

struct WindowSize {
    int w, h;
};

std::string sizeName(WindowSize s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// What a pixel shows.
bool dark(Pixel p) { return std::max({p.r, p.g, p.b}) <= 70; }  // anything under the backdrop
bool amberEdge(Pixel p) { return p.r >= 130 && p.r >= p.b + 60 && p.g >= p.b + 25 && p.r - p.g <= 70; }
bool barBody(Pixel p) { return p.b >= p.r + 10 && p.b >= p.g + 10 && p.b >= 20 && std::max({p.r, p.g, p.b}) <= 90; }
bool panelText(Pixel p) { return p.r >= 120 && p.g * 100 <= p.r * 62 && p.g >= p.b + 30 && p.b <= 60; }
bool glyph(Pixel p) { return std::min({p.r, p.g, p.b}) >= 245; }  // the white coin count
bool grass(Pixel p) { return p.g > p.r + 25 && p.g > p.b + 25; }
bool gold(Pixel p) { return p.r > 180 && p.g > 110 && p.b < 120; }
bool coinsText(Pixel p) { return p.r >= 230 && p.g >= 180 && p.g <= 225 && p.b <= 60; }  // the run's "+N"
bool ribbon(Pixel p) { return p.r >= 190 && p.g <= 120 && p.b <= 110 && p.r >= p.g + 90; }  // the new best's red

// A panel's screenshot and where its layout rows land in it. Both panels of
// the base circuit stand 10 layout units above the race layer's origin.
struct Shot {
    Png png;
    WindowSize size;
    float fy() const { return float(size.h) / 640; }
    int row(float panelY) const { return std::clamp(int(float(size.h) - fy() * (10 + panelY)), 0, size.h - 1); }
};

// A bar of the panel ("res/blackbar.png": a band of 48 of its 60 rows, with an
// amber edge 23 rows above and below its centre), by its centre and vertical
// scale in the panel.
struct Bar {
    const char* what;
    float y, scaleY;
    float edgeAbove() const { return y + 23 * scaleY; }
    float edgeBelow() const { return y - 23 * scaleY; }
};

// The bar's amber edges run from the window's left edge to its right one.
void expectBarAcrossTheWindow(const Shot& s, const Bar& bar) {
    for (float edge : {bar.edgeAbove(), bar.edgeBelow()}) {
        int r = s.row(edge), missing = 0, first = -1;
        for (int x = 0; x < s.size.w; ++x) {
            bool found = false;
            for (int y = std::max(0, r - 4); y <= std::min(s.size.h - 1, r + 4) && !found; ++y)
                found = amberEdge(s.png.at(x, y));
            if (!found && missing++ == 0) first = x;
        }
        EXPECT_EQ(missing, 0) << bar.what << ": its edge at row " << r << " is missing in " << missing
                              << " columns, the first at x " << first;
    }
}

// The text on the bar (panel-coloured pixels near it, or those `is` picks)
// lies between its edges, off them, and inside the window.
void expectTextInside(const Shot& s, const Bar& bar, int minWidth, bool (*is)(Pixel) = panelText) {
    int top = s.row(bar.edgeAbove()), bottom = s.row(bar.edgeBelow());
    int margin = int(std::ceil(30 * s.fy()));  // look a little past the edges, for text that spills out
    int x0 = s.size.w, x1 = -1, y0 = s.size.h, y1 = -1;
    for (int y = std::max(0, top - margin); y <= std::min(s.size.h - 1, bottom + margin); ++y)
        for (int x = 0; x < s.size.w; ++x)
            if (is(s.png.at(x, y))) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1 - x0, minWidth) << bar.what << ": no text of its width on it";
    EXPECT_GT(y0, top + 2) << bar.what << ": the text reaches its upper edge";
    EXPECT_LT(y1, bottom - 2) << bar.what << ": the text reaches its lower edge";
    EXPECT_GT(x0, 2) << bar.what << ": the text is cut at the window's left edge";
    EXPECT_LT(x1, s.size.w - 3) << bar.what << ": the text is cut at the window's right edge";
}

// The backdrop darkens every row between the panel's bars, edge to edge.
void expectDarkRows(const Shot& s, std::initializer_list<float> panelRows) {
    for (float y : panelRows) {
        int r = s.row(y), lit = 0, first = -1;
        for (int x = 0; x < s.size.w; ++x)
            if (!dark(s.png.at(x, r)) && lit++ == 0) first = x;
        EXPECT_EQ(lit, 0) << "row " << r << " (panel y " << y << ") has " << lit << " undarkened pixels, the first at x "
                          << first;
    }
}

// The button strip's body reaches both window edges along the bottom, under the buttons.
void expectStripAcrossTheBottom(const Shot& s) {
    int r = s.row(-7), gaps = 0, first = -1;
    for (int x = 0; x < s.size.w; ++x)
        if (!barBody(s.png.at(x, r)) && gaps++ == 0) first = x;
    EXPECT_EQ(gaps, 0) << "the button strip is missing at " << gaps << " columns of row " << r << ", the first at x "
                       << first;
}

// Along the coin count's middle row: the coin, then the plate, then the digits
// on it with plate on both sides, then the plate's end, then grass, all inside
// the window.
void expectCountOnItsPlate(const Png& png, WindowSize s, int px, int py) {
    int left = -1, right = -1;
    for (int x = std::max(0, px - s.w / 8); x < std::min(s.w, px + s.w / 8); ++x)
        if (glyph(png.at(x, py))) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GT(right - left, 20) << "no digits at (" << px << ", " << py << ")";
    int plateRight = right + 1;
    while (plateRight < s.w && !grass(png.at(plateRight, py))) ++plateRight;
    EXPECT_LT(plateRight, s.w - 1) << "the plate runs out of the window";
    int body = 0;
    for (int x = right + 1; x < plateRight; ++x) body += barBody(png.at(x, py));
    EXPECT_GE(body, 3) << "the digits run to the plate's right end";
    int x = left - 1;
    int between = 0;
    while (x > 0 && !gold(png.at(x, py)) && !grass(png.at(x, py))) between += barBody(png.at(x--, py));
    EXPECT_TRUE(x > 0 && gold(png.at(x, py))) << "no coin left of the digits";
    EXPECT_GE(between, 2) << "the digits run into the coin";
}

class Panels : public ::testing::TestWithParam<WindowSize> {};

TEST_P(Panels, ComposedInTheWindow) {
    const WindowSize size = GetParam();
    const std::string dir = testing_game::freshDir("panels-" + sizeName(size));
    std::filesystem::create_directories(dir + "/data");
    {
        eng::Store store({dir + "/data/store.txt"});
        store.set("Distance", 99999);
        store.set("HIGHSCORE", 9999);
        ASSERT_TRUE(store.flush());
    }
    // With the player at 300 and opponent 1 at 240 degrees, the first lap
    // switches the opponent on just before the two meet.
    const long long kResult = 140;
    // Laid out in the whole window, as on a phone (--stretch): the panels'
    // rules for windows of every shape.
    auto r = testing_game::runGame({"--headless", "--start", "race1", "--size", sizeName(size), "--stretch", "--frames",
                                    "141", "--set", "a=300", "--set", "b=240"},
                                   "18 shot @/hud.png\n18 state @/hud.json\n20 key back\n22 shot @/pause.png\n"
                                   "24 key back\n140 shot @/result.png\n140 state @/result.json\n",
                                   dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    long long over = -1;
    for (auto& ev : r.trace())
        if (ev["event"] == "service" && ev["name"] == "submitScore") over = ev["frame"];
    ASSERT_GT(over, 24) << "the race must crash after the pause";
    ASSERT_LT(over, kResult) << "the result panel must be up for its screenshot";

    SCOPED_TRACE(sizeName(size));
    const int titleWidth = int(200 * std::min(size.w / 1136.0f, size.h / 640.0f));
    {
        SCOPED_TRACE("pause panel");
        Shot s{testing_game::readPng(r.path("pause.png")), size};
        ASSERT_EQ(s.png.width, size.w);
        Bar title{"the title bar", 560, 2};
        expectBarAcrossTheWindow(s, title);
        expectTextInside(s, title, titleWidth);
        expectStripAcrossTheBottom(s);
        expectDarkRows(s, {628, 470, 320, 170});
    }
    {
        SCOPED_TRACE("result panel");
        Shot s{testing_game::readPng(r.path("result.png")), size};
        ASSERT_EQ(s.png.width, size.w);
        const Bar bars[] = {{"the title bar", 560, 2}, {"the score bar", 420, 1.2f}, {"the high score bar", 290, 1.2f}};
        for (const Bar& bar : bars) {
            expectBarAcrossTheWindow(s, bar);
            expectTextInside(s, bar, titleWidth / 2);
        }
        expectStripAcrossTheBottom(s);
        expectDarkRows(s, {628, 490, 355, 200});
        // The run's one coin beside the score, on its bar; a score of 1
        // under a best of 9999 is no new best.
        expectTextInside(s, bars[1], int(20 * s.fy()), coinsText);
        const json layer = r.state("result.json")["layer"];
        EXPECT_EQ(layer["labels"]["resultCoins"], "+1");
        EXPECT_EQ(layer["newBest"], false);
    }
    {
        SCOPED_TRACE("HUD coin count");
        Png hud = testing_game::readPng(r.path("hud.png"));
        const json state = r.state("hud.json");
        const json& vp = state["layer"]["cameraViewProjection"];
        ASSERT_EQ(vp.size(), 16u);
        double px = 0, py = 0;
        ASSERT_TRUE(testing_game::projectToWindow(vp, 866, 560, 0, size.w, size.h, px, py));
        expectCountOnItsPlate(hud, size, int(px), int(py));
    }
}

// A run that beats the best score: the result panel marks it beside the best
// score, on its bar and inside the window, and says what the run put in the
// bank (its one coin, whatever the bank held).
TEST_P(Panels, ANewBestIsMarked) {
    const WindowSize size = GetParam();
    const std::string dir = testing_game::freshDir("best-" + sizeName(size));
    std::filesystem::create_directories(dir + "/data");
    {
        eng::Store store({dir + "/data/store.txt"});
        store.set("Distance", 500);
        ASSERT_TRUE(store.flush());
    }
    auto r = testing_game::runGame({"--headless", "--start", "race1", "--size", sizeName(size), "--stretch", "--frames",
                                    "146", "--set", "a=300", "--set", "b=240"},
                                   "145 shot @/result.png\n145 state @/result.json\n", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SCOPED_TRACE(sizeName(size));
    const json layer = r.state("result.json")["layer"];
    ASSERT_EQ(layer["runState"], 2) << "the race must be over for the screenshot";
    EXPECT_EQ(layer["labels"]["resultCoins"], "+1");
    EXPECT_EQ(layer["labels"]["resultHighScore"], "1");
    EXPECT_EQ(layer["newBest"], true);
    Shot s{testing_game::readPng(r.path("result.png")), size};
    expectTextInside(s, {"the high score bar", 290, 1.2f}, int(120 * s.fy()), ribbon);
    expectTextInside(s, {"the score bar", 420, 1.2f}, int(20 * s.fy()), coinsText);
}

INSTANTIATE_TEST_SUITE_P(FourWindows, Panels,
                         ::testing::Values(WindowSize{1136, 640}, WindowSize{800, 480}, WindowSize{1024, 768},
                                           WindowSize{2560, 1080}),
                         [](const auto& instance) { return sizeName(instance.param); });

}  // namespace

// --- in the test process ---

using PanelsInProcess = race_runs::RaceInProcess;

// The panels find their images ready when first shown: decoded while the
// race ran, or kept from the race before it. None is read on the spot.
TEST_F(PanelsInProcess, FindTheirImagesReady) {
    eng::Director& director = eng::Director::get();
    eng::Assets& assets = director.assets();
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "a race again" : "a race after another screen");
        if (!again) {
            // Nothing of an earlier race cached.
            for (int i = 0; i < 2; ++i) {
                auto blank = eng::Scene::create();
                blank->addChild(eng::Layer::create());
                director.replaceScene(blank);
            }
        }
        startRace();
        step(2);
        const int read = assets.decodeCounts().onTheSpot;
        director.keyReleased(eng::Key::Back);
        ASSERT_TRUE(director.isPaused());
        director.keyReleased(eng::Key::Back);
        race->collisionCall();
        step(120);
        ASSERT_TRUE(race->resultLayer && !race->resultLayer->children().empty()) << "the result panel is up";
        EXPECT_EQ(assets.decodeCounts().onTheSpot, read);
    }
}
