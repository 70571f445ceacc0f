// Frame sheets: an atlas whose frames are cut out of its image as it is read
// and reach the GPU one at a time. Each frame must come with its own pixels
// whatever order it is asked in, and a damaged image must cost one warning,
// never a wrong frame, a hang or a crash.
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/frame_cache.h"
#include "engine/frame_sheet.h"
#include "engine/log.h"
#include "engine/nodes.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording_gfx.h"
#include "scratch_dir.h"

using namespace eng;

namespace {

constexpr int kW = 12, kH = 10, kFrames = 5;

std::vector<std::string> gWarnings;
void collect(const std::string& line) { gWarnings.push_back(line); }

// Frame i of the fixture: every pixel tells its frame, column and row.
ImageRgba framePixels(int i) {
    ImageRgba img;
    img.width = kW;
    img.height = kH;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            img.pixels.insert(img.pixels.end(), {uint8_t(10 + 40 * i), uint8_t(x * 16), uint8_t(y * 16), 200});
    return img;
}

// The frames in one column, "f1" at the top.
ImageRgba sheetPixels() {
    ImageRgba sheet;
    sheet.width = kW;
    sheet.height = kH * kFrames;
    for (int i = 0; i < kFrames; ++i) {
        ImageRgba f = framePixels(i);
        sheet.pixels.insert(sheet.pixels.end(), f.pixels.begin(), f.pixels.end());
    }
    return sheet;
}

FrameAtlas fixtureAtlas(const std::string& image) {
    FrameAtlas atlas;
    atlas.texture = image;
    atlas.textureWidth = kW;
    atlas.textureHeight = kH * kFrames;
    for (int i = 0; i < kFrames; ++i) atlas.frames.push_back({"f" + std::to_string(i + 1), 0, i * kH, kW, kH});
    return atlas;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> pngOf(const ImageRgba& img) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Assets::encodePng(img, bytes));
    return bytes;
}

// The same picture, interlaced: its rows come complete only at the end.
void writeInterlacedPng(const std::string& path, const ImageRgba& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    for (int y = 0; y < img.height; ++y)
        rows.push_back(const_cast<png_bytep>(&img.pixels[size_t(y) * size_t(img.width) * 4]));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// An asset folder holding the fixture's image as `bytes`, and a GPU that
// keeps what it is given.
struct Fixture {
    std::string dir = scratch::freshDir("sheet");
    Assets assets;
    RecordingGfx gfx;
    Fixture() {
        assets.setRoot(dir);
        assets.setGfx(&gfx);
        trace::setWarningSink(collect);
        gWarnings.clear();
    }
    ~Fixture() {
        trace::setWarningSink(nullptr);
        assets.setGfx(nullptr);
    }
    // The pixels the GPU holds for a texture.
    const ImageRgba* pixelsOf(const std::shared_ptr<Texture>& t) const {
        auto it = gfx.textures.find(t->id);
        return it == gfx.textures.end() ? nullptr : &it->second;
    }
    ::testing::AssertionResult showsFrame(const std::shared_ptr<Texture>& t, int i) const {
        const ImageRgba* got = pixelsOf(t);
        if (!got) return ::testing::AssertionFailure() << "no texture on the GPU";
        if (got->width != kW || got->height != kH || got->pixels != framePixels(i).pixels)
            return ::testing::AssertionFailure() << "not the pixels of frame " << i;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// Played in order, each frame let go before the next: one pass over the
// image, one GPU texture refilled frame after frame, and nothing left on the
// GPU once the last frame goes.
TEST(FrameSheet, FramesInOrderTakeOnePassAndOneTexture) {
    Fixture fx;
    writeBytes(fx.dir + "/sheet.png", pngOf(sheetPixels()));
    FrameSheet sheet(fx.assets, fixtureAtlas("sheet.png"));
    for (int i = 0; i < kFrames; ++i) {
        std::shared_ptr<Texture> t = sheet.texture(i);
        EXPECT_TRUE(fx.showsFrame(t, i)) << i;
        EXPECT_EQ(fx.gfx.textures.size(), 1u) << "only the frame shown is on the GPU";
    }
    EXPECT_EQ(sheet.passes(), 1);
    EXPECT_EQ(fx.gfx.created, 1);
    EXPECT_EQ(fx.gfx.refilled, kFrames - 1);
    EXPECT_TRUE(fx.gfx.textures.empty()) << "the last frame keeps nothing for frames to come";
    EXPECT_TRUE(gWarnings.empty());
}

// Asked for in any order, twice, or played again: always the frame's own
// pixels; a frame still held is the same texture; one whose rows have gone by
// reads the image again from the top.
TEST(FrameSheet, FramesAskedOutOfOrderTwiceOrAgain) {
    struct Case {
        const char* name;
        std::vector<int> asks;  // frame indices; a negative one is asked while the one before is held
        int passes;
    };
    const Case cases[] = {
        {"in order, then again", {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}, 2},
        {"one skipped, then back to it", {0, 2, 1}, 2},
        {"the last first", {4, 0}, 2},
        {"backwards", {4, 3, 2, 1, 0}, 5},
        {"one asked twice while shown", {1, -1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        writeBytes(fx.dir + "/sheet.png", pngOf(sheetPixels()));
        FrameSheet sheet(fx.assets, fixtureAtlas("sheet.png"));
        std::shared_ptr<Texture> held;
        for (int ask : c.asks) {
            const int i = ask < 0 ? -ask : ask;
            // As between two frames of an animation: the worker gets ahead.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::shared_ptr<Texture> t = sheet.texture(i);
            EXPECT_TRUE(fx.showsFrame(t, i)) << "frame " << i;
            if (ask < 0) {
                EXPECT_EQ(t, held) << "a frame still shown is not made twice";
            }
            held = t;
        }
        EXPECT_EQ(sheet.passes(), c.passes);
        EXPECT_TRUE(gWarnings.empty());
    }
}

// A damaged image gives no frame, as it would give no texture: every frame
// is a placeholder, and the sheet warns once, naming its image, however often
// its frames are asked for.
TEST(FrameSheet, DamagedImagesGivePlaceholdersAndOneWarning) {
    const std::vector<uint8_t> good = pngOf(sheetPixels());
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() * 3 / 4] ^= 0x5A;  // inside the compressed rows
    FrameAtlas taller = fixtureAtlas("sheet.png");
    taller.textureHeight += 1;
    FrameAtlas overlapping = fixtureAtlas("sheet.png");
    for (AtlasFrame& f : overlapping.frames) f.y = 0, f.height = kH * kFrames;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* image = "sheet.png";
        FrameAtlas atlas = fixtureAtlas("sheet.png");
    };
    const Case cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut before its end chunk", std::vector<uint8_t>(good.begin(), good.end() - 12)},
        {"a byte flipped", flipped},
        {"not an image", {'n', 'o', 'p', 'e'}},
        {"missing", good, "other.png"},
        {"another size than the atlas says", good, "sheet.png", taller},
        {"frames overlapping", good, "sheet.png", overlapping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        writeBytes(fx.dir + "/" + c.image, c.bytes);
        FrameSheet sheet(fx.assets, c.atlas);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(sheet.texture(i)->placeholder) << "frame " << i;
        ASSERT_EQ(gWarnings.size(), 1u);
        EXPECT_NE(gWarnings[0].find(fx.dir + "/sheet.png: "), std::string::npos) << gWarnings[0];
    }
}

// Image data that ends early behind checksums that hold (a file written
// wrong, not damaged on the way): the frames before the fault come as they
// are, the rest are placeholders, after one warning.
TEST(FrameSheet, ImageDataEndingEarlyGivesTheFramesBeforeIt) {
    // Noise compresses to about its own size: the cut lands among the rows.
    ImageRgba noisy = sheetPixels();
    uint32_t seed = 12345;
    for (uint8_t& b : noisy.pixels) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> png = pngOf(noisy);
    // The one IDAT chunk cut to 60 % of its data, with its length and checksum made to match.
    size_t at = 8;
    auto be32 = [&](size_t i) { return uint32_t(png[i]) << 24 | uint32_t(png[i + 1]) << 16 | uint32_t(png[i + 2]) << 8 | png[i + 3]; };
    while (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) != "IDAT") at += 12 + be32(at);
    const uint32_t length = be32(at), kept = length * 3 / 5;
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(at + 8 + kept));
    for (int k = 0; k < 4; ++k) cut[at + size_t(k)] = uint8_t(kept >> (24 - 8 * k));
    const uLong crc = crc32(0, &cut[at + 4], kept + 4);
    for (int k = 0; k < 4; ++k) cut.push_back(uint8_t(crc >> (24 - 8 * k)));
    cut.insert(cut.end(), png.begin() + long(at + 12 + length), png.end());

    Fixture fx;
    writeBytes(fx.dir + "/sheet.png", cut);
    FrameSheet sheet(fx.assets, fixtureAtlas("sheet.png"));
    int intact = 0;
    for (int i = 0; i < kFrames; ++i) {
        std::shared_ptr<Texture> t = sheet.texture(i);
        if (t->placeholder) continue;
        EXPECT_EQ(i, intact) << "the frames that come are the first ones";
        EXPECT_EQ(fx.pixelsOf(t)->pixels, (ImageRgba{kW, kH, {noisy.pixels.begin() + long(i) * kW * kH * 4,
                                                               noisy.pixels.begin() + long(i + 1) * kW * kH * 4}}.pixels));
        ++intact;
    }
    EXPECT_GE(intact, 1);
    EXPECT_LT(intact, kFrames);
    ASSERT_EQ(gWarnings.size(), 1u);
    EXPECT_NE(gWarnings[0].find("bad PNG data"), std::string::npos) << gWarnings[0];
}

// An interlaced PNG is decoded whole instead, and gives the same frames.
TEST(FrameSheet, InterlacedImagesGiveTheSameFrames) {
    Fixture fx;
    writeInterlacedPng(fx.dir + "/sheet.png", sheetPixels());
    FrameSheet sheet(fx.assets, fixtureAtlas("sheet.png"));
    for (int i : {0, 3, 4, 1}) EXPECT_TRUE(fx.showsFrame(sheet.texture(i), i)) << i;
    EXPECT_TRUE(gWarnings.empty());
}

// A sprite animated over a sheet's frames holds the frame it shows and no
// other, takes it only when it draws, and lets it go when hidden by opacity.
TEST(FrameSheet, AnimatedSpriteHoldsOnlyTheFrameItShows) {
    Fixture fx;
    writeBytes(fx.dir + "/sheet.png", pngOf(sheetPixels()));
    FrameAtlas atlas = fixtureAtlas("sheet.png");
    writeBytes(fx.dir + "/sheet.plist", [&] {
        std::string text = writeFrameAtlas(atlas);
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    Director& d = Director::get();
    d.assets().setRoot(fx.dir);
    d.setGfx(&fx.gfx);
    ASSERT_TRUE(FrameCache::get().loadSheet("sheet.plist"));
    auto sprite = Sprite::createWithFrame("f1");
    EXPECT_EQ(sprite->contentSize().width, kW);
    EXPECT_EQ(sprite->textureName(), "sheet.png");
    EXPECT_TRUE(fx.gfx.textures.empty()) << "nothing on the GPU before it draws";
    std::vector<std::string> names;
    for (const AtlasFrame& f : atlas.frames) names.push_back(f.name);
    // 0.05 s a frame: three steps each.
    sprite->runAction(animate(names, 0.05f));
    DrawList list;
    std::vector<int> shown;
    for (int step = 0; step < 3 * kFrames; ++step) {
        d.step();
        sprite->draw(list, Mat4(1.0f), 1.0f);
        ASSERT_EQ(fx.gfx.textures.size(), 1u) << "step " << step;
        const ImageRgba& on = fx.gfx.textures.begin()->second;
        shown.push_back((on.pixels[0] - 10) / 40);
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2, 3, 4})) << "every frame, in turn";
    sprite->draw(list, Mat4(1.0f), 0.0f);
    EXPECT_TRUE(fx.gfx.textures.empty()) << "hidden, it holds no frame";
    // Played again, it reads the sheet again.
    sprite->runAction(animate(names, 0.05f));
    d.step();
    sprite->draw(list, Mat4(1.0f), 1.0f);
    ASSERT_EQ(fx.gfx.textures.size(), 1u);
    EXPECT_EQ(fx.gfx.textures.begin()->second.pixels, framePixels(0).pixels);
    sprite->stopAllActions();
    sprite.reset();
    FrameCache::get().clear();
    d.setGfx(nullptr);
    EXPECT_TRUE(gWarnings.empty());
}
