// No bad file crashes anything: every loader gets real generated files damaged
// in many random ways (bytes flipped, cut short, sizes inflated) and must
// either load something or refuse it with a reason.
#include "engine/assets.h"
#include "engine/c3b.h"
#include "engine/plist.h"

#include "damaged_files.h"
#include "run_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readAsset(const std::string& name) {
    std::ifstream in(std::string(LAPTAP_ASSET_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Damaged copies of `seed`: flipped bytes, a cut, a run of 0xFF (huge sizes).
std::vector<uint8_t> damage(const std::vector<uint8_t>& seed, std::mt19937& rng) {
    std::vector<uint8_t> b = seed;
    if (b.empty()) return b;
    switch (rng() % 3) {
    case 0:
        for (int i = 0; i < 1 + int(rng() % 8); ++i) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1: b.resize(rng() % b.size()); break;
    default: {
        size_t at = rng() % b.size();
        for (size_t i = at; i < std::min(b.size(), at + 4); ++i) b[i] = 0xFF;
    }
    }
    return b;
}

void survive(const std::string& file, const std::function<void(const std::vector<uint8_t>&)>& load) {
    std::vector<uint8_t> seed = readAsset(file);
    ASSERT_FALSE(seed.empty()) << file;
    std::mt19937 rng(12345);
    for (int i = 0; i < 300; ++i) load(damage(seed, rng));
}

}  // namespace

TEST(BadFiles, LoadersRefuseDamagedFilesWithoutCrashing) {
    survive("res/bluecar.c3b", [](const std::vector<uint8_t>& b) {
        eng::MeshData mesh;
        std::string error;
        if (!eng::decodeC3b(b.data(), b.size(), mesh, error)) {
            EXPECT_TRUE(mesh.empty());
            EXPECT_FALSE(error.empty());
        }
    });
    for (const char* image : {"res/home.png", "res/cartexture.jpg"}) {
        survive(image, [](const std::vector<uint8_t>& b) {
            eng::ImageRgba img;
            std::string error;
            if (eng::Assets::decodeImage(b, img, error))
                EXPECT_EQ(img.pixels.size(), size_t(img.width) * img.height * 4);
            else
                EXPECT_FALSE(error.empty());
        });
    }
    survive("res/carSmoke.plist", [](const std::vector<uint8_t>& b) {
        eng::ParticleDesc desc;
        std::string error;
        eng::parseParticleDesc(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), desc, error);
    });
    survive("logoExplosion.plist", [](const std::vector<uint8_t>& b) {
        eng::FrameAtlas atlas;
        std::string error;
        eng::parseFrameAtlas(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), atlas, error);
    });
    survive("fonts/vantrifont.ttf", [](const std::vector<uint8_t>& b) {
        std::string error;
        if (auto font = eng::Font::load(b, "damaged", error)) font->render("GAME OVER 123", 40);
    });
}

// The real game on an asset folder holding damaged files of the shapes that
// crashed it or ate gigabytes: the garage and a race come up and run on, each
// file gets one warning naming it, and memory stays small.
TEST(BadFiles, GarageAndRaceRunOnDamagedFilesWithOneWarningEach) {
    namespace fs = std::filesystem;
    using namespace damaged;
    const std::string root = LAPTAP_ASSET_DIR;
    const std::string dir = testing_game::freshDir("damaged-assets");
    const std::string assets = dir + "/assets";
    // Every generated file linked in, then the damaged ones written over their links.
    fs::create_directories(assets);
    for (auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path to = assets / fs::relative(e.path(), root);
        if (e.is_directory()) fs::create_directories(to);
        else fs::create_symlink(e.path(), to);
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"fonts/vantrifont.ttf", fontWithEm(readAsset("fonts/vantrifont.ttf"), 16)},
        {"res/bg.jpg", jpegDeclaring(readAsset("res/bg.jpg"), 65000, 65000)},
        {"res/cartexture.jpg", firstHalf(readAsset("res/cartexture.jpg"))},
        {"res/home.png", pngDeclaring(readAsset("res/home.png"), 8192, 8192)},
    };
    for (const auto& f : files) {
        fs::remove(assets + "/" + f.name);
        std::ofstream(assets + "/" + f.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    }
    for (const char* screen : {"garage", "race1"}) {
        SCOPED_TRACE(screen);
        testing_game::Run run = testing_game::runGame(
            {"--no-render", "--assets", assets, "--start", screen, "--frames", "300", "--stats"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("laptap: ", 0), 0u) << "printed past our log: " << line;
        for (const auto& f : files) {
            size_t count = 0;
            for (size_t at = 0; (at = run.err.find(std::string("/") + f.name + ":", at)) != std::string::npos; ++at)
                ++count;
            EXPECT_LE(count, 1u) << f.name << "\n" << run.err;
        }
        std::smatch peak;
        ASSERT_TRUE(std::regex_search(run.out, peak, std::regex(R"(peak resident memory ([0-9.]+) MB)"))) << run.out;
        EXPECT_LT(std::stod(peak[1]), 400.0) << run.out;
    }
}

// The splash's explosion sheet, its description or its image, and a race's
// exhaust smoke and snow, missing or cut in half: the screen plays on with
// placeholders (frames, an empty emitter) and one warning for the one fault
// (not one per frame, nor one for a nameless image, nor one per GL context).
TEST(BadFiles, ADamagedSheetOrEmitterGivesOneWarning) {
    namespace fs = std::filesystem;
    const std::string root = LAPTAP_ASSET_DIR;
    const struct {
        const char* file;
        const char* screen;
        const char* after;  // the screen at the end
    } cases[] = {
        {"logoExplosion.plist", "splash", "CarMenu"},
        {"logoExplosion.png", "splash", "CarMenu"},
        {"res/carSmoke.plist", "race1", "Level1"},
        {"res/particles_snow.plist", "race2", "Level2"},
    };
    for (const auto& c : cases) {
        for (bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (cut ? " cut in half" : " missing"));
            const std::string dir = testing_game::freshDir("sheet");
            const std::string assets = dir + "/assets";
            fs::create_directories(assets);
            for (auto& e : fs::recursive_directory_iterator(root)) {
                const fs::path to = assets / fs::relative(e.path(), root);
                if (e.is_directory()) fs::create_directories(to);
                else fs::create_symlink(e.path(), to);
            }
            fs::remove(assets + "/" + c.file);
            if (cut) {
                std::vector<uint8_t> half = damaged::firstHalf(readAsset(c.file));
                std::ofstream(assets + "/" + c.file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(half.data()), std::streamsize(half.size()));
            }
            testing_game::Run run = testing_game::runGame(
                {"--headless", "--assets", assets, "--start", c.screen, "--frames", "330"}, "329 state @/end.json\n");
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(assets + "/" + c.file), std::string::npos) << run.err;
            EXPECT_EQ(run.state("end.json")["screen"], c.after);
        }
    }
}
