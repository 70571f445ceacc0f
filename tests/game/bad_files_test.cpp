// No bad file crashes anything: every loader gets real generated files damaged
// in many random ways (bytes flipped, cut short, sizes inflated) and must
// either load something or refuse it with a reason.
#include "engine/assets.h"
#include "engine/c3b.h"
#include "engine/plist.h"

#include <gtest/gtest.h>

#include <cstdint>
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
