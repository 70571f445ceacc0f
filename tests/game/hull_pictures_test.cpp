// Images with alpha round them are drawn on the box round their hull, or on
// the hull itself, not on their whole quads: the pictures must come out as
// the whole quads give them (--whole-quads), but for the filter's rounding
// of a level on a few pixels. A hull cut too tight shows as edges of puffs,
// flakes or fireballs gone, many levels off.
#include "run_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_game::Png;

TEST(HullPictures, TheSmokeTheSnowAndTheFireballLookAsOnTheirWholeQuads) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string script;  // its shots named a.png, b.png...
    };
    const std::string midRace = "1 set var1=1\n1 set var2=1\n1 set var3=1\n1 down 900 320\n";
    const std::vector<Case> cases = {
        // The smoke trailing, its puffs turning as they swell.
        {"race1 mid-race", {"--start", "race1", "--size", "1136x640"}, midRace + "120 shot @/a.png\n200 shot @/b.png\n"},
        {"the snow", {"--start", "race2", "--size", "1136x640"}, midRace + "60 shot @/a.png\n200 shot @/b.png\n"},
        // The crash at frame 68 (as in the crash's own picture test): its
        // fireballs new, then swollen, a score of them drawn as octagons at
        // this size.
        {"the crash's fireball",
         {"--start", "race1", "--size", "1920x1080", "--set", "a=300", "--set", "b=240"},
         "76 shot @/a.png\n104 shot @/b.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--headless", "--seed", "7", "--frames", "201"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto hulls = testing_game::runGame(args, c.script);
        args.push_back("--whole-quads");
        auto whole = testing_game::runGame(args, c.script);
        ASSERT_EQ(hulls.exitCode, 0) << hulls.err;
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        for (const char* shot : {"a.png", "b.png"}) {
            SCOPED_TRACE(shot);
            const Png a = testing_game::readPng(hulls.path(shot)), b = testing_game::readPng(whole.path(shot));
            ASSERT_GT(a.width, 0);
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.rgba.size(), b.rgba.size());
            int differing = 0, most = 0;
            for (size_t i = 0; i < a.rgba.size(); i += 4) {
                int d = 0;
                for (size_t k = 0; k < 4; ++k) d = std::max(d, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
                differing += d > 0;
                most = std::max(most, d);
            }
            EXPECT_LE(most, 2) << differing << " pixels differ";
            EXPECT_LE(differing, int(a.rgba.size() / 4 / 5000)) << "at most 1 pixel in 5000, by rounding";
        }
    }
}
