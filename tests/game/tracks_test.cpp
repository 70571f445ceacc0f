// The track selection through the real binary: the carousel on the stored
// circuit, the price label, buying a circuit, select into the race, home and
// Back to the garage, and screenshots of owned, locked and refused circuits.
#include "menu_runs.h"
#include "race_runs.h"

#include "engine/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace menu_runs;
using GameRun = testing_game::Run;
using testing_game::runGame;

namespace {

// Where the buttons stand on the layer (layout units; one view, nothing slides).
const Spot kHome{100, 560}, kSelect{1036, 40}, kBuy{568, 50}, kLeft{200, 320}, kRight{936, 320};
// Far enough apart for the 0.1 s slide to end between two taps.
constexpr int kGap = 20;

std::vector<std::string> tracksArgs(int frames, const Window& w = {}, bool render = false) {
    return {render ? "--headless" : "--no-render", "--size", w.size(), "--start", "tracks", "--frames",
            std::to_string(frames)};
}

std::string tracksDir(const std::map<std::string, int>& keys, const std::string& character = "") {
    if (character.empty()) return seededDir(keys);
    return seededDir(keys, {{"character.txt", character}});
}

json layerAt(const GameRun& run, const std::string& file) { return run.state(file)["layer"]; }

// What happened in frame `frame`, as short texts (see RaceRun::story).
std::vector<std::string> storyOf(const GameRun& run, long long frame) {
    race_runs::RaceRun r;
    r.events = run.trace();
    return r.story(frame, frame);
}

}  // namespace

// Where the carousel stands after a build, by "TrackChoose"; the locked
// circuits are black, the first never is; the price shows "100" until a
// locked circuit has been centred.
TEST(Tracks, StoredChoicePlacesTheCarousel) {
    struct Case {
        int stored, centred;
        bool left, right;
    };
    const Case cases[] = {{4, 4, true, false}, {2, 2, true, true}, {1, 1, true, true},
                          {0, 0, false, true}, {5, 0, false, true}, {-3, 0, false, true}};
    for (const Case& row : cases) {
        SCOPED_TRACE("TrackChoose = " + std::to_string(row.stored));
        std::string dir = tracksDir({{"TrackChoose", row.stored}, {"Distance", 12}}, "0\n1\n0\n1\n0\n");
        GameRun run = runGame(tracksArgs(3), Script().state(2, "s.json").str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json s = run.state("s.json");
        EXPECT_EQ(s["screen"], "MainMenu");
        EXPECT_EQ(s["globals"]["trackSelected"], row.stored) << "the stored value, even outside 0..4";
        const json& l = s["layer"];
        EXPECT_EQ(l["currentTrack"], row.centred);
        EXPECT_EQ(l["visible"], json({{"leftButton", row.left}, {"rightButton", row.right}, {"selectButton", true},
                                      {"lockButton", false}}));
        EXPECT_EQ(l["priceLabel"], "100");
        EXPECT_EQ(l["coinLabel"], "12");
        EXPECT_EQ(l["title"], "Select Track");
        const int shades[5] = {255, 255, 0, 255, 0};
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(l["tracks"][i]["x"].get<float>(), 568.0f + 1136.0f * float(i - row.centred)) << i;
            EXPECT_EQ(l["tracks"][i]["colour"], json::array({shades[i], shades[i], shades[i]})) << "circuit " << i;
        }
    }
    // The first build writes what it loaded back and creates the unlock file.
    std::string fresh = testing_game::freshDir("tracks-first");
    GameRun run = runGame(tracksArgs(2), "", fresh);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(fresh + "/data/character.txt"), "1\n0\n0\n0\n0\n");
    EXPECT_EQ(storedKey(fresh, "TrackChoose"), 0);
    EXPECT_EQ(storedKey(fresh, "Distance"), 0);
}

// The arrows step one circuit a press and spin nothing off; the price follows
// the last locked circuit centred; the circuits turn 1.2 degrees a frame in
// their own plane.
TEST(Tracks, ArrowsAndThePriceLabel) {
    std::string dir = tracksDir({}, "1\n0\n1\n0\n1\n");
    struct Step {
        Spot arrow;
        int centred;
        const char* price;
        bool select;
    };
    const Step steps[] = {{kRight, 1, "100", false}, {kRight, 2, "100", true}, {kRight, 3, "250", false},
                          {kRight, 4, "250", true},  {kRight, 4, "250", true}, {kLeft, 3, "250", false},
                          {kLeft, 2, "250", true},   {kLeft, 1, "100", false}, {kLeft, 0, "100", true}};
    Script s;
    s.state(2, "start.json");
    int frame = 10;
    for (size_t i = 0; i < std::size(steps); ++i, frame += kGap) {
        // The fifth press finds the right arrow hidden and does nothing.
        s.tap(frame, steps[i].arrow).state(frame + kGap - 2, "step" + std::to_string(i) + ".json");
    }
    GameRun run = runGame(tracksArgs(frame), s.str(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        json st = run.state("step" + std::to_string(i) + ".json");
        const json& l = st["layer"];
        EXPECT_EQ(l["currentTrack"], steps[i].centred);
        EXPECT_EQ(st["globals"]["trackSelected"], steps[i].centred);
        EXPECT_EQ(l["priceLabel"], steps[i].price);
        EXPECT_EQ(l["visible"]["selectButton"], steps[i].select);
        EXPECT_EQ(l["visible"]["lockButton"], !steps[i].select);
        EXPECT_NEAR(l["tracks"][0]["x"].get<float>(), 568.0f - 1136.0f * float(steps[i].centred), 0.01f);
    }
    json start = layerAt(run, "start.json"), step = layerAt(run, "step0.json");
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(step["tracks"][i]["spin"].get<float>() - start["tracks"][i]["spin"].get<float>(), 26 * 1.2f, 1e-3);
    // No click for the arrows.
    EXPECT_TRUE(effectsPlayed(run).empty());
}

// Presses that come faster than the 0.1 s slide, a frame or two apart and in
// both directions, taps and keys mixed: once the last slide ends, every
// circuit stands exactly on its grid (the overlapping moves add their steps
// up in floats, which once left the row a thousandth of a unit off).
TEST(Tracks, RapidArrowPressesComeToRestOnTheGrid) {
    struct Burst {
        std::vector<std::string> presses;  // "R", "L": a tap; "key Right", "key Left": the keyboard
        int centred;
    };
    const Burst bursts[] = {
        {{"R", "R", "R"}, 3},
        {{"L", "key Left", "R", "key Left", "L"}, 0},
        {{"key Right", "R", "key Right", "R", "R", "R"}, 4},  // the last two find the right end
        {{"L", "R", "L", "R", "L", "L", "L"}, 1},
    };
    Script s;
    int frame = 10;
    for (size_t burst = 0; burst < std::size(bursts); ++burst) {
        int f = frame;
        for (const std::string& p : bursts[burst].presses) {
            if (p == "R" || p == "L") s.tap(f, p == "R" ? kRight : kLeft);
            else s.line(f, p).line(f + 1, "keyup " + p.substr(4));
            f += 1 + int(burst % 2);
        }
        s.state(f + 8, "burst" + std::to_string(burst) + ".json");
        frame = f + 10;
    }
    GameRun run = runGame(tracksArgs(frame), s.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (size_t burst = 0; burst < std::size(bursts); ++burst) {
        SCOPED_TRACE("burst " + std::to_string(burst));
        json l = layerAt(run, "burst" + std::to_string(burst) + ".json");
        EXPECT_EQ(l["currentTrack"], bursts[burst].centred);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(l["tracks"][i]["x"].get<float>(), 568.0f + 1136.0f * float(i - bursts[burst].centred)) << i;
    }
}

// 99 coins do not buy the second circuit; 100 do. The bank is saved at once,
// so going home without racing keeps both the circuit and the spent coins
// spent, in the garage and after a relaunch.
TEST(Tracks, BuyingTheSecondCircuit) {
    for (int coins : {99, 100}) {
        const bool bought = coins == 100;
        SCOPED_TRACE(std::to_string(coins) + " coins");
        std::string dir = tracksDir({{"Distance", coins}});
        const int buy = 10 + kGap, home = buy + 30;
        Script s;
        s.tap(10, kRight).tap(buy, kBuy).state(buy + 10, "s.json").tap(home, kHome).state(home + 5, "garage.json");
        GameRun run = runGame(tracksArgs(home + 6), s.str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json st = run.state("s.json");
        const json& l = st["layer"];
        const int bank = bought ? 0 : 99;
        EXPECT_EQ(st["globals"]["total"], bank);
        EXPECT_EQ(st["globals"]["tracks"], bought ? json::array({1, 1, 0, 0, 0}) : json::array({1, 0, 0, 0, 0}));
        EXPECT_EQ(l["coinLabel"], std::to_string(bank));
        EXPECT_EQ(l["visible"]["selectButton"], bought);
        EXPECT_EQ(l["visible"]["lockButton"], !bought);
        const int shade = bought ? 255 : 0;
        EXPECT_EQ(l["tracks"][1]["colour"], json::array({shade, shade, shade}));
        EXPECT_EQ(readText(dir + "/data/character.txt"), bought ? "1\n1\n0\n0\n0\n" : "1\n0\n0\n0\n0\n");
        EXPECT_EQ(storedKey(dir, "Distance"), bank);
        const int buyFrame = buy + 1;
        if (bought) {
            // The lowered bank is written and flushed in the frame of the purchase.
            std::vector<std::string> story = storyOf(run, buyFrame);
            auto saved = std::find(story.begin(), story.end(), "store:Distance=0");
            ASSERT_NE(saved, story.end());
            ASSERT_NE(saved + 1, story.end());
            EXPECT_EQ(saved[1], "flush");
            EXPECT_EQ(story.back(), "effect:res/trackUnlockSound.mp3");
            EXPECT_EQ(st["globals"]["ca"], "0");
            EXPECT_EQ(l["notEnoughOpacity"], 0);
        } else {
            EXPECT_EQ(storyOf(run, buyFrame), (std::vector<std::string>{"effect:res/lockSound.wav"}));
            EXPECT_GT(l["notEnoughOpacity"].get<int>(), 200) << "the refusal notice shows";
        }
        // Home: the garage on its title view, reloading the bank just saved.
        json g = run.state("garage.json");
        EXPECT_EQ(g["screen"], "CarMenu");
        EXPECT_EQ(g["layer"]["layerRaised"], 0);
        EXPECT_EQ(g["layer"]["coinLabel"], std::to_string(bank));

        GameRun again = runGame(tracksArgs(3), Script().state(2, "again.json").str(), dir);
        json l2 = layerAt(again, "again.json");
        EXPECT_EQ(l2["coinLabel"], std::to_string(bank));
        EXPECT_EQ(l2["tracks"][1]["colour"], json::array({shade, shade, shade}));
    }
}

// Select reads the unlock list, clicks off, writes the bank and the circuit
// and only then builds the race of the centred circuit. A circuit with no race
// leaves the screen as it is.
TEST(Tracks, SelectStartsTheRaceOfTheCentredCircuit) {
    struct Case {
        int track;
        const char* race;
    };
    // Each circuit adds its row here when its race class exists.
    const Case cases[] = {
        {0, "Level1"},
        {1, "Level2"},
        {2, "Level3"},
        {3, "Level4"},
        {4, "Level5"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("circuit " + std::to_string(row.track));
        std::string dir = tracksDir({{"TrackChoose", row.track}, {"Distance", 42}}, "1\n1\n1\n1\n1\n");
        GameRun run = runGame(tracksArgs(20), Script().tap(5, kSelect).state(15, "s.json").str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> story = storyOf(run, 6);
        const std::vector<std::string> first = {"effect:res/start.mp3", "store:Distance=42", "flush",
                                                "store:TrackChoose=" + std::to_string(row.track), "flush"};
        ASSERT_GE(story.size(), first.size() + 1);
        EXPECT_EQ(std::vector<std::string>(story.begin(), story.begin() + long(first.size())), first)
            << "the saves come before the race's set-up";
        // The race's first step may log after the scene has changed.
        auto scene = std::find_if(story.rbegin(), story.rend(), [](auto& entry) { return entry.rfind("scene:", 0) == 0; });
        ASSERT_NE(scene, story.rend());
        EXPECT_EQ(*scene, std::string("scene:") + row.race);
        json s = run.state("s.json");
        EXPECT_EQ(s["screen"], row.race);
        EXPECT_EQ(s["globals"]["trackSelected"], row.track);
    }
    // A stored choice outside 0..4 centres the first circuit but stays the
    // choice: select saves it and goes nowhere (the largest int too, which
    // has no circuit number after it).
    for (int stored : {7, -1, 2147483647}) {
        SCOPED_TRACE(stored);
        std::string dir = tracksDir({{"TrackChoose", stored}});
        GameRun run = runGame(tracksArgs(20), Script().tap(5, kSelect).state(15, "s.json").str(), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(storyOf(run, 6), (std::vector<std::string>{"effect:res/start.mp3", "store:Distance=0", "flush",
                                                             "store:TrackChoose=" + std::to_string(stored), "flush"}));
        EXPECT_EQ(run.state("s.json")["screen"], "MainMenu");
    }
}

// Home and Back both click and open the garage on its title view; a fresh
// garage's Back then ends the application.
TEST(Tracks, HomeAndBackGoToTheGarage) {
    for (bool useBack : {false, true}) {
        SCOPED_TRACE(useBack ? "Back" : "home");
        Script s;
        if (useBack) s.back(5);
        else s.tap(5, kHome);
        s.state(10, "garage.json").back(20).state(25, "late.json");
        GameRun run = runGame(tracksArgs(30), s.str());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json g = run.state("garage.json");
        EXPECT_EQ(g["screen"], "CarMenu");
        EXPECT_EQ(g["layer"]["layerRaised"], 0);
        EXPECT_EQ(g["layer"]["garageOpened"], 0);
        EXPECT_EQ(effectsPlayed(run), std::vector<std::string>{"res/little.wav"});
        EXPECT_TRUE(ended(run));
        EXPECT_TRUE(run.state("late.json").is_null());
    }
}

// What the player sees at two window sizes: an owned circuit in its colours,
// a locked one as a black silhouette over the buy button with its price, and
// the refusal notice over the button.
TEST(Tracks, ScreenshotsOfOwnedLockedAndRefused) {
    for (Window w : {Window{1136, 640}, Window{800, 480}}) {
        SCOPED_TRACE(w.size());
        Script s(w);
        s.shot(5, "owned.png").tap(10, kRight).shot(10 + kGap, "locked.png");
        s.tap(10 + 2 * kGap, kBuy).shot(20 + 2 * kGap, "refused.png").state(20 + 2 * kGap, "s.json");
        GameRun run = runGame(tracksArgs(21 + 2 * kGap, w, true), s.str(), tracksDir({{"Distance", 5}}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        json l = layerAt(run, "s.json");
        EXPECT_EQ(l["currentTrack"], 1) << "the tap reaches the arrow";
        EXPECT_GT(l["notEnoughOpacity"].get<int>(), 200) << "the tap reaches the buy button";
        // The picture is the view: the window's largest rectangle of the layout's shape.
        const auto view = testing_game::fittedView(w.width, w.height);
        auto px = [&](const testing_game::Png& png, Spot p) {
            return png.at(int(p.x * float(view.width) / 1136), int(float(view.height) - p.y * float(view.height) / 640));
        };
        auto owned = testing_game::readPng(run.path("owned.png"));
        auto locked = testing_game::readPng(run.path("locked.png"));
        auto refused = testing_game::readPng(run.path("refused.png"));
        ASSERT_EQ(owned.width, view.width);
        ASSERT_EQ(owned.height, view.height);
        // The grass inside the base circuit's left ring.
        auto grass = px(owned, {455, 305});
        EXPECT_TRUE(grass.g > grass.r + 40 && grass.g > grass.b + 40) << grass.r << "," << grass.g << "," << grass.b;
        auto silhouette = px(locked, {568, 360});
        EXPECT_LT(silhouette.r + silhouette.g + silhouette.b, 30);
        // The buy button is orange, its notice red; neither shows on an owned circuit.
        auto button = px(locked, {500, 40});
        EXPECT_TRUE(button.r > 180 && button.b < 120) << button.r << "," << button.g << "," << button.b;
        auto notice = px(refused, {568, 143});  // the plate above the words
        EXPECT_TRUE(notice.r > 170 && notice.g < 110) << notice.r << "," << notice.g << "," << notice.b;
        auto noNotice = px(locked, {568, 143});
        EXPECT_FALSE(noNotice.r > 170 && noNotice.g < 110);
    }
}

// The backdrop shows its middle rows whole behind the shade: where nothing
// stands over it, the view is the image's pixel there, darkened by the shade
// (black at opacity 200), texel for pixel at 1136x640.
TEST(Tracks, TheBackdropShowsItsMiddleRowsUnderTheShade) {
    GameRun run = runGame(tracksArgs(6, {}, true), Script().shot(5, "view.png").str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto view = testing_game::readPng(run.path("view.png"));
    std::ifstream f(std::string(LAPTAP_ASSET_DIR) + "/res/bg.jpg", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    eng::ImageRgba bg;
    std::string error;
    ASSERT_TRUE(eng::Assets::decodeImage(bytes, bg, error)) << error;
    ASSERT_EQ(bg.height, 1280);
    // A strip down the left edge, beside the home button and the arrow, and
    // one across the top right, under the bank and above the next circuit.
    int checked = 0, off = 0;
    auto check = [&](int x, int y) {  // y: rows from the view's top
        const auto got = view.at(x, y);
        const uint8_t* want = &bg.pixels[(size_t(320 + y) * size_t(bg.width) + size_t(x)) * 4];
        ++checked;
        off += std::abs(got.r - want[0] * 55 / 255) > 2 || std::abs(got.g - want[1] * 55 / 255) > 2 ||
               std::abs(got.b - want[2] * 55 / 255) > 2;
    };
    for (int y = 140; y < 620; y += 4)
        for (int x = 10; x < 40; x += 4) check(x, y);
    for (int x = 800; x < 1100; x += 6)
        for (int y = 90; y < 160; y += 6) check(x, y);
    EXPECT_EQ(off, 0) << "of " << checked << " pixels";
}

// The turning circuits never hide the buttons around them: the green circuit,
// locked, reaches over the left arrow with its trees' black outlines as it
// turns, and the arrow stays drawn over them in every frame of a turn.
TEST(Tracks, TheTurningCircuitNeverHidesTheArrow) {
    Script s;
    const int kShots = 12;
    for (int i = 0; i < kShots; ++i) s.shot(10 + 25 * i, "turn" + std::to_string(i) + ".png");
    GameRun run = runGame(tracksArgs(12 + 25 * kShots, {}, true), s.str(), tracksDir({{"TrackChoose", 4}}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < kShots; ++i) {
        auto png = testing_game::readPng(run.path("turn" + std::to_string(i) + ".png"));
        // Points across the arrow's body (it points left from x 160 to 235).
        for (Spot p : {Spot{kLeft.x - 15, kLeft.y}, Spot{kLeft.x, kLeft.y}, Spot{kLeft.x + 15, kLeft.y},
                       Spot{kLeft.x + 15, kLeft.y + 20}, Spot{kLeft.x + 15, kLeft.y - 20}}) {
            auto pixel = png.at(int(p.x), 640 - int(p.y));
            EXPECT_TRUE(pixel.r > 180 && pixel.g > 140 && pixel.b < 160)
                << "frame " << 10 + 25 * i << " at (" << p.x << ", " << p.y << "): " << pixel.r << "," << pixel.g << "," << pixel.b;
        }
    }
}

// Each locked circuit, seen at six angles of its turn, in windows of four
// sizes, letterboxed and stretched as on a phone: its black shape lies whole
// between the name plate under the title and the buy button, inside the
// arrows, with nothing of a neighbour anywhere in the view; and it reads
// against the light behind it (the pixels just beside its outline are lit).
TEST(Tracks, EachCircuitFitsWholeAndAloneAndReadsWhenLocked) {
    struct Config {
        Window w;
        bool stretch;
    };
    const Config configs[] = {{{1136, 640}, false}, {{800, 480}, false},  {{1024, 768}, false}, {{2560, 1080}, false},
                              {{1136, 640}, true},  {{800, 480}, true},   {{1024, 768}, true},  {{2560, 1080}, true}};
    constexpr int kAngles = 4, kTurn = 300;  // 1.2 degrees a frame
    for (const Config& cfg : configs) {
        SCOPED_TRACE(cfg.w.size() + (cfg.stretch ? " stretched" : " letterboxed"));
        Script s(cfg.w);
        int frame = 5;
        for (int track = 1; track <= 4; ++track) {
            for (int turn = 0; turn < kAngles; ++turn)
                s.shot(frame + turn * kTurn / kAngles, "t" + std::to_string(track) + "a" + std::to_string(turn) + ".png");
            frame += kTurn;
            s.line(frame, "key Right");
            frame += 10;
        }
        std::vector<std::string> args = tracksArgs(frame, cfg.w, true);
        if (cfg.stretch) args.push_back("--stretch");
        GameRun run = runGame(args, s.str(), tracksDir({{"TrackChoose", 1}}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (int track = 1; track <= 4; ++track)
            for (int turn = 0; turn < kAngles; ++turn) {
                const std::string name = "t" + std::to_string(track) + "a" + std::to_string(turn) + ".png";
                SCOPED_TRACE(name);
                auto png = testing_game::readPng(run.path(name));
                const float sx = float(png.width) / 1136, sy = float(png.height) / 640;
                // The room the circuit has: under the plate (its bottom at 481),
                // over the buy button (its top at 99), between the arrows.
                const int top = int((640 - 476) * sy), bottom = int((640 - 104) * sy);
                const int left = int(250 * sx), right = int(886 * sx);
                auto black = [](testing_game::Pixel p) { return std::max({p.r, p.g, p.b}) <= 3; };
                int inside = 0, outside = 0, x0 = png.width, x1 = -1;
                std::vector<std::pair<int, int>> rows(size_t(png.height), {-1, -1});
                for (int y = 0; y < png.height; ++y)
                    for (int x = 0; x < png.width; ++x) {
                        if (!black(png.at(x, y))) continue;
                        if (y >= top && y <= bottom && x >= left && x <= right) ++inside;
                        else ++outside;
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        auto& r = rows[size_t(y)];
                        if (r.first < 0) r.first = x;
                        r.second = x;
                    }
                ASSERT_GT(inside, png.width * png.height / 100) << "no circuit in the middle";
                EXPECT_EQ(outside, 0) << "black beyond the circuit's room (x " << x0 << ".." << x1 << ")";
                // Lit just beside the shape's outline, on both sides of every row.
                int dim = 0, edges = 0;
                const int gap = std::max(3, png.height / 200);
                for (int y = top; y <= bottom; y += 4) {
                    auto [l, r] = rows[size_t(y)];
                    if (l < 0) continue;
                    for (int x : {l - gap, r + gap}) {
                        auto p = png.at(std::clamp(x, 0, png.width - 1), y);
                        ++edges;
                        dim += (p.r + p.g + p.b) / 3 < 40;
                    }
                }
                EXPECT_LE(dim * 10, edges) << dim << " of " << edges << " points beside the outline are too dark";
            }
    }
}
