// The service buttons on the desktop: each still makes its request to the Java
// component, and the game answers it in its own window with a panel that Back,
// Escape or a tap closes, leaving the screen beneath as it was. The local
// board of best scores behind the leaderboard.
#include "menu_runs.h"
#include "race_runs.h"

#include "app/score_board.h"
#include "engine/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace menu_runs;
using GameRun = testing_game::Run;
using testing_game::runGame;

namespace {

const Spot kLeader{300, 70}, kRate{850, 70}, kMoreGames{1030, 560};
Spot fromScript(race_runs::Point p) { return {p.x, 640 - p.y}; }

std::vector<std::string> serviceNames(const GameRun& run) {
    std::vector<std::string> out;
    for (auto& e : events(run, "service")) out.push_back(e["name"]);
    return out;
}

}  // namespace

// On the garage's title view: each button opens its panel over the view, and
// each way of closing it closes the panel alone (Back does not end the game).
TEST(Services, TheTitleViewsButtonsAnswerInTheGamesWindow) {
    struct Case {
        const char* name;
        Spot button;
        std::string service, title;
    };
    const Case cases[] = {
        {"leaderboard", kLeader, "showLeaderboards", "BEST SCORES"},
        {"rate", kRate, "rateNow", "RATE LAP TAP"},
        {"more games", kMoreGames, "showCBMoreApps", "MORE GAMES"},
    };
    enum Close { Back, Tap, BackButton };
    for (const Case& row : cases)
        for (Close close : {Back, Tap, BackButton}) {
            SCOPED_TRACE(std::string(row.name) + " closed by " + (close == Back ? "Back" : close == Tap ? "a tap" : "its button"));
            Script s;
            s.tap(10, row.button).state(20, "open.json");
            if (close == Back) s.back(30);
            if (close == Tap) s.tap(30, {900, 300});
            if (close == BackButton) s.tap(30, {568, 62});
            s.state(40, "closed.json");
            GameRun run = runGame({"--no-render", "--start", "garage", "--frames", "41"}, s.str());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_FALSE(ended(run)) << "closing the panel must not end the game";
            EXPECT_EQ(serviceNames(run), std::vector<std::string>{row.service});
            json open = run.state("open.json"), closed = run.state("closed.json");
            ASSERT_FALSE(open["modal"].is_null()) << "no panel";
            EXPECT_EQ(open["modal"]["class"], "ServicePanel");
            EXPECT_EQ(open["modal"]["title"], row.title);
            EXPECT_TRUE(closed["modal"].is_null()) << "the panel stays";
            EXPECT_EQ(closed["screen"], "CarMenu");
            EXPECT_EQ(closed["layer"]["garageOpened"], 0);
            EXPECT_EQ(closed["layer"]["creditsShown"], 0);
        }
}

// After a race: the board shows the run with its day; share copies a line
// with the score (a run without a display has no clipboard, and says so);
// Back closes each panel and leaves the result panel up.
TEST(Services, TheResultPanelsButtonsAnswerAndTheBoardKeepsTheRun) {
    const std::string dir = seededDir({{"Distance", 10}});
    Script s;
    s.tap(140, fromScript(race_runs::kLeaderButton)).state(150, "board.json").back(160).state(170, "after.json");
    s.tap(180, fromScript(race_runs::kShareButton)).state(190, "share.json").state(400, "later.json");
    GameRun run = runGame({"--no-render", "--start", "race1", "--frames", "401", "--set", "a=300", "--set", "b=240"},
                      s.str(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json board = run.state("board.json");
    ASSERT_EQ(board["layer"]["runState"], 2) << "the race must be over";
    ASSERT_FALSE(board["modal"].is_null());
    EXPECT_EQ(board["modal"]["title"], "BEST SCORES");
    const json& lines = board["modal"]["lines"];
    // The places, then MEADOW and its three places: the run, then two blanks.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[3], "MEADOW");
    EXPECT_EQ(lines[4], "1");
    EXPECT_TRUE(std::regex_match(lines[5].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d)"))) << lines[5];
    EXPECT_EQ(lines[6], "-");
    json after = run.state("after.json");
    EXPECT_TRUE(after["modal"].is_null());
    EXPECT_EQ(after["screen"], "Level1") << "Back closed the panel, not the result";
    EXPECT_EQ(after["layer"]["runState"], 2);

    json share = run.state("share.json");
    ASSERT_FALSE(share["modal"].is_null());
    EXPECT_EQ(share["modal"]["title"], "NOT SHARED");
    auto copies = events(run, "clipboard");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]["text"], "I drove 1 lap in Lap Tap!");
    EXPECT_EQ(copies[0]["ok"], false);
    EXPECT_TRUE(run.state("later.json")["modal"].is_null()) << "the share notice closes by itself";
    EXPECT_EQ(serviceNames(run), (std::vector<std::string>{"submitScore", "showLeaderboards"}));

    std::ifstream file(dir + "/data/scores.txt");
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(1 1 \d{4}-\d\d-\d\d)"))) << line;
}

// The board file: five best runs a circuit, best first, an equal score after
// the earlier one, no empty runs; damaged lines are skipped and a link in the
// file's place is neither followed nor replaced.
TEST(Services, TheBoardKeepsEachCircuitsFiveBestRuns) {
    namespace fs = std::filesystem;
    const std::string dir = testing_game::freshDir("board");
    eng::setWritableDir(dir);
    for (int s : {3, 9, 1, 7, 5}) EXPECT_TRUE(recordBoardScore(2, s, "2027-01-0" + std::to_string(s)));
    EXPECT_TRUE(recordBoardScore(2, 7, "2027-02-01"));   // ties the fourth best: after it
    EXPECT_FALSE(recordBoardScore(2, 1, "2027-02-02"));  // not among the five best
    EXPECT_FALSE(recordBoardScore(2, 0, "2027-02-03"));  // a run without a lap
    EXPECT_FALSE(recordBoardScore(6, 50, "2027-02-03")); // no such circuit
    EXPECT_TRUE(recordBoardScore(5, 2, "2027-03-01"));
    ScoreBoard saved = readScoreBoard();
    std::vector<std::pair<int, std::string>> two;
    for (auto& entry : saved[1]) two.emplace_back(entry.score, entry.date);
    EXPECT_EQ(two, (std::vector<std::pair<int, std::string>>{
                       {9, "2027-01-09"}, {7, "2027-01-07"}, {7, "2027-02-01"}, {5, "2027-01-05"}, {3, "2027-01-03"}}));
    ASSERT_EQ(saved[4].size(), 1u);
    EXPECT_TRUE(saved[0].empty());

    // Damaged lines are skipped, the good ones kept.
    std::ofstream(dir + "/scores.txt") << "1 4 2027-01-01\nnot a line\n1 -3 2027-01-01\n9 4 2027-01-01\n1 6 2027-1-1\n";
    saved = readScoreBoard();
    ASSERT_EQ(saved[0].size(), 1u);
    EXPECT_EQ(saved[0][0].score, 4);

    // A link in the file's place: left alone, and its target untouched.
    fs::remove(dir + "/scores.txt");
    std::ofstream(dir + "/elsewhere.txt") << "keep\n";
    fs::create_symlink(dir + "/elsewhere.txt", dir + "/scores.txt");
    EXPECT_FALSE(recordBoardScore(1, 8, "2027-04-01"));
    EXPECT_TRUE(fs::is_symlink(dir + "/scores.txt"));
    std::ifstream target(dir + "/elsewhere.txt");
    std::string kept;
    std::getline(target, kept);
    EXPECT_EQ(kept, "keep");
    eng::setWritableDir("");
}
