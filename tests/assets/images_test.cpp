// The generated 2D images, particle descriptions and the splash atlas, and
// the property-list parsers that read them.
#include "engine/plist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kRoot = LAPTAP_ASSET_DIR;

// A file that cannot be opened gives an empty vector and no error, which is what the callers test
// for. Binary mode keeps line-end bytes as they are on platforms that would translate them.
std::vector<uint8_t> readFile(const std::string& rel) {
    std::ifstream f(kRoot + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& rel) {
    std::vector<uint8_t> b = readFile(rel);
    return {b.begin(), b.end()};
}

// Reads a big-endian number: the bytes 00 00 04 70 give 0x470 = 1136. The casts come before the
// shifts so that a high first byte is not shifted into the sign bit of an int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The stream operator lets a failed comparison print as "128 x 72" and not as raw bytes.
struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Size& s) { return o << s.w << " x " << s.h; }
};

// Width and height from the PNG signature and IHDR chunk, or from the JPEG
// start-of-frame marker; {0, 0} when the bytes are not such a file.
Size imageSize(const std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4),
    // 33 together. A longer buffer makes the fixed offsets up to 23 valid.
    if (b.size() > 33 && std::equal(sig, sig + 8, b.begin())) {
        if (be32(&b[8]) != 13 || std::string(b.begin() + 12, b.begin() + 16) != "IHDR") return {};
        // The closing chunk has no data: length, type and checksum take 4 bytes each, which puts
        // its type between 8 and 4 bytes from the end.
        if (std::string(b.end() - 8, b.end() - 4) != "IEND") return {};  // truncated
        return {int(be32(&b[16])), int(be32(&b[20]))};
    }
    if (b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // A complete JPEG finishes with the end-of-image marker FF D9; without it the file counts
        // as cut off.
        if (b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9) return {};
        // Walks from segment to segment after the two-byte start marker. The bound keeps b[i + 8],
        // the furthest byte read, inside the buffer.
        for (size_t i = 2; i + 9 < b.size();) {
            if (b[i] != 0xFF) return {};
            uint8_t m = b[i + 1];
            size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
            // Baseline, extended and progressive frames share one layout: marker 2 bytes, length
            // 2, precision 1, then height and width. The height comes first in the file, so the
            // width is taken from the later pair.
            if (m == 0xC0 || m == 0xC1 || m == 0xC2) return {int(b[i + 7]) << 8 | b[i + 8], int(b[i + 5]) << 8 | b[i + 6]};
            // The stored length includes its own two bytes but not the marker. A segment at 2 with
            // length 16 puts the next at 2 + 2 + 16 = 20. Even a length of 0 moves on by 2, so the
            // loop ends.
            i += 2 + len;
        }
    }
    return {};
}

// One row of the table below: a path under the asset root and the exact pixel size it must have.
struct Expected {
    const char* file;
    int w, h;
};

// Each size is chosen for the image's placement: e.g. black.png covers the
// 1136 x 640 layout at scale 12, bar.png a 2560 x 1440 window at scale 20,
// bg.jpg both garage views, carLock.png holds its price at (200, 80).
const Expected kImages[] = {
    {"res/scoreBoard.png", 240, 200},     {"res/brake.png", 100, 124},         {"res/coinBg.png", 360, 100},
    {"res/black.png", 128, 72},           {"res/blackbar.png", 1600, 60},      {"res/buttongBg.png", 2048, 140},
    {"res/home.png", 116, 120},           {"res/resume.png", 116, 120},        {"res/play.png", 140, 144},
    {"res/leaderboard.png", 116, 120},    {"res/share.png", 116, 120},         {"res/star.png", 116, 120},
    {"res/streakNew.png", 64, 32},        {"res/tireMarks.png", 64, 32},       {"res/logo.png", 600, 380},
    {"res/bg.jpg", 1136, 1280},           {"res/creditsText.png", 880, 560},   {"res/credits.png", 116, 120},
    {"res/back.png", 116, 120},           {"res/moregame.png", 116, 120},      {"res/sounds.png", 116, 120},
    {"res/musicOff.png", 116, 120},       {"res/muiscOff.png", 116, 120},      {"res/player.png", 100, 130},
    {"res/automobile.png", 170, 110},     {"res/selectButton.png", 120, 158},  {"res/selectButtonGlow.png", 152, 190},
    {"res/carLock.png", 340, 160},        {"res/buyCoin.png", 44, 44},         {"res/polygon.png", 100, 120},
    {"res/notenoughcoins.png", 300, 92},  {"res/firstcar.png", 420, 96},       {"res/secondcar.png", 420, 96},
    {"res/thirdcar.png", 420, 96},        {"res/forthcar.png", 420, 96},       {"res/fifthcar.png", 420, 96},
    {"logonormal.png", 780, 494},         {"logopixel.png", 780, 494},         {"hammer.png", 300, 400},
    {"bar.png", 128, 72},                 {"orvendaLogo.png", 640, 160},       {"logoExplosion.png", 640, 6600},
    {"res/particleSmoke.png", 64, 64},    {"res/particleSpark.png", 32, 32},   {"res/particleStar.png", 32, 32},
    {"res/particleSnow.png", 32, 32},     {"res/particleBlast.png", 64, 64},   {"res/statsCard.png", 440, 96},
    {"res/statPip.png", 24, 18},          {"res/newBest.png", 220, 64},
    {"res/serviceCard.png", 900, 480},
};

TEST(Images, EveryImageIsWhatItsNameSaysAtItsSize) {
    for (const Expected& e : kImages) {
        std::vector<uint8_t> bytes = readFile(e.file);
        // Has to stop the test here, since the format check below reads the first byte.
        ASSERT_FALSE(bytes.empty()) << e.file << " is missing";
        std::string name = e.file;
        bool jpeg = name.ends_with(".jpg");
        // A JPEG begins with FF and a PNG with 89, so one byte is enough to catch a file saved
        // under the wrong extension.
        EXPECT_EQ(bytes[0] == 0xFF, jpeg) << e.file << " holds the wrong format";
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments. A damaged file shows up here as 0 x 0.
        EXPECT_EQ(imageSize(bytes), (Size{e.w, e.h})) << e.file;
    }
}

TEST(Images, PixelLogoMatchesTheLogo) {
    // Compares dimensions, not pixels. Two unreadable files would both give 0 x 0 and match, but
    // the table test above pins each at 780 x 494.
    EXPECT_EQ(imageSize(readFile("logopixel.png")), imageSize(readFile("logonormal.png")));
}

TEST(Images, BackdropsCoverTheScreenAtTheirScales) {
    // black.png at the smallest scale it is given (12) and bar.png at 20.
    Size black = imageSize(readFile("res/black.png")), bar = imageSize(readFile("bar.png"));
    // With the 128 x 72 size from the table, scale 12 gives 1536 x 864, which leaves a margin. The
    // bar at scale 20 gives exactly 2560 x 1440, so one pixel less would fail.
    EXPECT_GE(black.w * 12, 1136);
    EXPECT_GE(black.h * 12, 640);
    EXPECT_GE(bar.w * 20, 2560);
    EXPECT_GE(bar.h * 20, 1440);
}

TEST(Particles, EveryDescriptionParsesAndNamesAnExistingTexture) {
    // What the game relies on for each effect: whether it runs on or is a single burst, and how it
    // blends.
    struct Case {
        const char* file;
        bool continuous;
        eng::ParticleBlend blend;
    };
    const Case cases[] = {{"res/carSmoke.plist", true, eng::ParticleBlend::Additive},
                          {"res/small.plist", false, eng::ParticleBlend::Alpha},
                          {"res/stars.plist", true, eng::ParticleBlend::Additive},
                          {"res/particles_snow.plist", true, eng::ParticleBlend::Additive}};
    for (const Case& c : cases) {
        eng::ParticleDesc d;
        std::string err;
        // Stops at the first description that fails to parse, as the checks below would otherwise
        // read default values.
        ASSERT_TRUE(eng::parseParticleDesc(readText(c.file), d, err)) << c.file << ": " << err;
        EXPECT_EQ(d.continuous(), c.continuous) << c.file;
        EXPECT_EQ(d.blend, c.blend) << c.file;
        // A width above 0 shows both that the named file exists and that its header reads as a PNG
        // or JPEG.
        EXPECT_GT(imageSize(readFile(d.textureFileName)).w, 0) << c.file << " -> " << d.textureFileName;
        // Room for every particle alive at once: rate x the longer of life and emission time.
        float span = d.lifespan + d.lifespanVariance;
        // A burst stops emitting after its duration, so no more than rate x duration particles are
        // born. At rate 100 with a life of up to 0.6 s and a duration of 0.2 s, the span is 0.2
        // and the test asks for at least 18. A continuous emitter keeps the full life span.
        if (!d.continuous()) span = std::min(span, d.duration);
        // The factor 0.9 accepts a limit up to a tenth below the computed peak.
        EXPECT_GE(float(d.maxParticles), d.emissionRate * span * 0.9f) << c.file;
    }
    eng::ParticleDesc crash;
    std::string err;
    ASSERT_TRUE(eng::parseParticleDesc(readText("res/small.plist"), crash, err));
    // From the start to the death of the longest-lived particle, the burst may take 0.75 to 1.25
    // seconds.
    EXPECT_NEAR(crash.duration + crash.lifespan + crash.lifespanVariance, 1.0f, 0.25f) << "a burst of about a second";
}

// One column in the order they play: the frames come out of the image one
// after the other as it is read, and only the one shown is held.
TEST(Atlas, ExplosionFramesRunDownTheTextureInOrder) {
    eng::FrameAtlas a;
    std::string err;
    ASSERT_TRUE(eng::parseFrameAtlas(readText("logoExplosion.plist"), a, err)) << err;
    EXPECT_EQ(imageSize(readFile(a.texture)), (Size{a.textureWidth, a.textureHeight}));
    // Must hold before the loop, which indexes fifteen frames.
    ASSERT_EQ(a.frames.size(), 15u);
    EXPECT_FLOAT_EQ(a.frameDelay, 0.04f);
    for (int i = 0; i < 15; ++i) {
        char name[32];
        // The names count from 1: index 0 looks for logoExplosion0001.png and index 14 for
        // logoExplosion0015.png.
        std::snprintf(name, sizeof name, "logoExplosion00%02d.png", i + 1);
        const eng::AtlasFrame* f = a.find(name);
        ASSERT_NE(f, nullptr) << name;
        // Compares addresses, which checks two things at once: the lookup returns an element of
        // the vector itself, and that element stands at its place in the playing order.
        EXPECT_EQ(f, &a.frames[size_t(i)]) << "frames keep the file's order";
        EXPECT_EQ(f->x, 0) << name;
        // Allows no gaps between frames. With a height of 440, for instance, the last would start
        // at 14 * 440 = 6160 and end at 6600, the full height listed for the image.
        EXPECT_EQ(f->y, i * f->height) << name;
        EXPECT_EQ(f->width, a.textureWidth) << name;
        EXPECT_LE(f->y + f->height, a.textureHeight);
    }
}

// The fields set here include text, an integer, positive and negative reals, a colour and both
// enumerations. The others keep their defaults, which must therefore be acceptable to the parser
// too.
TEST(Plist, WriterOutputParsesBackToTheSameValues) {
    eng::ParticleDesc p;
    p.textureFileName = "res/x.png";
    p.maxParticles = 7;
    p.duration = 0.25f;
    p.gravityY = -12.5f;
    p.startColor = {0.1f, 0.2f, 0.3f, 0.4f};
    p.blend = eng::ParticleBlend::Additive;
    p.positionType = eng::ParticlePositionType::Relative;
    eng::ParticleDesc q;
    std::string err;
    ASSERT_TRUE(eng::parseParticleDesc(eng::writeParticleDesc(p), q, err)) << err;
    EXPECT_EQ(q.textureFileName, p.textureFileName);
    EXPECT_EQ(q.maxParticles, 7);
    EXPECT_FLOAT_EQ(q.duration, 0.25f);
    EXPECT_FLOAT_EQ(q.gravityY, -12.5f);
    EXPECT_FLOAT_EQ(q.startColor.b, 0.3f);
    EXPECT_EQ(q.blend, eng::ParticleBlend::Additive);
    EXPECT_EQ(q.positionType, eng::ParticlePositionType::Relative);
}

// Names and numbers the generator might one day write, and random ones: what
// the writers write parses back to exactly what they were given.
TEST(Plist, WritersRoundTripAnyNameAndNumber) {
    // Chosen to trip an XML writer: markup characters, text that already looks escaped and must
    // come back literally, control characters, a carriage return that XML readers turn into a line
    // feed, outer spaces, multi-byte UTF-8 and bytes that are not valid UTF-8.
    std::vector<std::string> names = {"a<b", "a&b", "x>y", "]]>", "&amp;", "\"quoted\" 'too'", "tab\there",
                                      "line\nbreak", "cr\rlf", "\x01\x1f", " spaced ", "caf\xc3\xa9 \xf0\x9f\x9a\x97",
                                      "<key>x</key>", "&#65;", "\xff\xfe"};
    // The fixed seed repeats the same names and numbers on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 24, as the parser refuses an empty texture name. The characters
        // run from 1 to 255, leaving out the zero byte.
        std::string s(1 + rng() % 24, ' ');
        for (char& c : s) c = char(1 + rng() % 255);
        names.push_back(s);
    }
    for (const std::string& name : names) {
        // Adds the name, with unprintable bytes escaped, to failures reported in this pass.
        SCOPED_TRACE(testing::PrintToString(name));
        eng::ParticleDesc p;
        p.textureFileName = name;
        // Random bits that are finite floats, within the parser's ranges.
        auto real = [&](float lo, float hi) {
            // Draws 32 random bits until they form a finite float in the range. This spreads
            // values over many exponents and uses the full mantissa, which is harder on the number
            // formatting than evenly spaced values. The copy through memcpy avoids reading an
            // integer through a float pointer.
            for (;;) {
                uint32_t bits = rng();
                float f;
                std::memcpy(&f, &bits, 4);
                if (std::isfinite(f) && f >= lo && f <= hi) return f;
            }
        };
        p.emissionRate = real(1e-6f, 10000);
        p.lifespan = real(1e-6f, 1e6f);
        p.angle = real(-1e6f, 1e6f);
        p.gravityX = real(-1e6f, 1e6f);
        p.startColor.g = real(0, 1);
        eng::ParticleDesc q;
        std::string err;
        ASSERT_TRUE(eng::parseParticleDesc(eng::writeParticleDesc(p), q, err)) << err;
        EXPECT_EQ(q.textureFileName, name);
        // Exact equality, not nearly equal: the writer has to print enough digits, up to nine for
        // a float, to recover the same value.
        EXPECT_EQ(q.emissionRate, p.emissionRate);
        EXPECT_EQ(q.lifespan, p.lifespan);
        EXPECT_EQ(q.angle, p.angle);
        EXPECT_EQ(q.gravityX, p.gravityX);
        EXPECT_EQ(q.startColor.g, p.startColor.g);

        eng::FrameAtlas a;
        a.texture = name;
        a.textureWidth = a.textureHeight = 64;
        a.frameDelay = real(0, 1);
        // The second name gets a suffix because frame names must differ, and both rectangles fit
        // the 64 x 64 texture: the further one ends at 8 + 4 = 12.
        a.frames = {{name, 0, 0, 8, 8}, {name + "2", 8, 8, 4, 4}};
        eng::FrameAtlas b;
        ASSERT_TRUE(eng::parseFrameAtlas(eng::writeFrameAtlas(a), b, err)) << err;
        EXPECT_EQ(b.texture, name);
        EXPECT_EQ(b.frameDelay, a.frameDelay);
        ASSERT_EQ(b.frames.size(), 2u);
        EXPECT_EQ(b.frames[0].name, name);
        EXPECT_EQ(b.frames[1].name, name + "2");
    }
}

// A valid emitter with one line swapped for `line` (or `line` appended).
std::string emitter(const std::string& drop = "", const std::string& add = "") {
    std::string body =
        "<key>textureFileName</key><string>res/p.png</string>\n"
        "<key>maxParticles</key><integer>50</integer>\n"
        "<key>emissionRate</key><real>10</real>\n"
        "<key>duration</key><real>-1</real>\n"
        "<key>lifespan</key><real>1</real>\n"
        "<key>angle</key><real>90</real>\n"
        "<key>speed</key><real>20</real>\n"
        "<key>startSize</key><real>8</real>\n"
        "<key>endSize</key><real>2</real>\n"
        "<key>startColor</key><dict><key>r</key><real>1</real><key>g</key><real>1</real><key>b</key><real>1</real>"
        "<key>a</key><real>1</real></dict>\n"
        "<key>endColor</key><dict><key>r</key><real>1</real><key>g</key><real>1</real><key>b</key><real>1</real>"
        "<key>a</key><integer>0</integer></dict>\n"
        "<key>blendFunc</key><string>alpha</string>\n";
    // Removes one key with its value. This works because each top-level entry fills exactly one
    // line, nested colours included; the + 1 takes the line break as well. The key must be one of
    // those in the body, as the search result is not checked.
    if (!drop.empty()) {
        size_t at = body.find("<key>" + drop + "</key>");
        body.erase(at, body.find('\n', at) - at + 1);
    }
    // Appended text lands inside the outer dict, after the regular entries, so a case can replace
    // a dropped key or repeat one that is still there.
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>\n" + body + add + "</dict></plist>";
}

TEST(Plist, EmitterAcceptsTheMinimumAndIgnoresUnknownKeys) {
    eng::ParticleDesc d;
    std::string err;
    // The unknown key holds a nested array, so the parser has to skip a whole element and not just
    // a line of text.
    ASSERT_TRUE(eng::parseParticleDesc(emitter("", "<key>comment</key><array><string>x</string></array>"), d, err)) << err;
    EXPECT_TRUE(d.continuous());
    EXPECT_FLOAT_EQ(d.endColor.a, 0.0f);  // an integer is a fine real
    // The emitter text has no position type, so this checks the default.
    EXPECT_EQ(d.positionType, eng::ParticlePositionType::Free);
}

TEST(Plist, EmitterRejectsBadInputWithAReason) {
    struct Case {
        std::string xml, reason;
    };
    // Most emitter cases drop the good line and append a bad one; leaving the good line in place
    // gives the duplicate-key case. Durations 0 and -0.5 are refused although -1, used by the base
    // text, is valid and means continuous.
    const Case cases[] = {
        {"", "not XML"},
        {"<plist><dict><key>a</key>", "not XML"},
        {"<dict></dict>", "not a plist"},
        {"<plist><array/></plist>", "not a plist"},
        {emitter("lifespan"), "missing key 'lifespan'"},
        {emitter("startColor"), "missing key 'startColor'"},
        {emitter("maxParticles", "<key>maxParticles</key><real>5.5</real>"), "expected integer"},
        {emitter("maxParticles", "<key>maxParticles</key><integer>0</integer>"), "out of range"},
        {emitter("maxParticles", "<key>maxParticles</key><integer>12abc</integer>"), "not an integer"},
        {emitter("speed", "<key>speed</key><string>fast</string>"), "expected real"},
        {emitter("speed", "<key>speed</key><real>nan</real>"), "not a number"},
        {emitter("speed", "<key>speed</key><real>-3</real>"), "out of range"},
        {emitter("duration", "<key>duration</key><real>0</real>"), "duration"},
        {emitter("duration", "<key>duration</key><real>-0.5</real>"), "duration"},
        {emitter("blendFunc", "<key>blendFunc</key><string>multiply</string>"), "blendFunc"},
        {emitter("textureFileName", "<key>textureFileName</key><string></string>"), "empty"},
        {emitter("startColor", "<key>startColor</key><dict><key>r</key><real>2</real></dict>"), "in 'startColor'"},
        {emitter("startColor", "<key>startColor</key><real>1</real>"), "expected dict"},
        {emitter("", "<key>speed</key><real>1</real>"), "duplicate key 'speed'"},
        {emitter("", "<key>orphan</key>"), "has no value"},
        {emitter("", "<real>1</real>"), "expected <key>"},
    };
    for (const Case& c : cases) {
        eng::ParticleDesc d;
        std::string err;
        EXPECT_FALSE(eng::parseParticleDesc(c.xml, d, err)) << c.xml;
        // Looks for a fragment, so the rest of the message can change without breaking the test.
        EXPECT_NE(err.find(c.reason), std::string::npos) << "got '" << err << "', wanted '" << c.reason << "'";
        // Holds even where the texture name comes before the faulty entry: values read up to that
        // point must not reach the caller.
        EXPECT_TRUE(d.textureFileName.empty()) << "a rejected file leaves the description default";
    }
}

// Wraps frames in a 100 x 50 atlas, the bounds the cases below are measured against. Passing an
// empty head leaves out the texture key.
std::string atlas(const std::string& frames, const std::string& head = "<key>texture</key><string>t.png</string>") {
    return "<plist><dict>" + head +
           "<key>textureWidth</key><integer>100</integer><key>textureHeight</key><integer>50</integer>"
           "<key>frames</key><dict>" +
           frames + "</dict></dict></plist>";
}

// Takes signed numbers and checks none of them, so that invalid rectangles can be written as
// easily as valid ones.
std::string frame(const char* name, int x, int y, int w, int h) {
    return std::string("<key>") + name + "</key><dict><key>x</key><integer>" + std::to_string(x) +
           "</integer><key>y</key><integer>" + std::to_string(y) + "</integer><key>width</key><integer>" +
           std::to_string(w) + "</integer><key>height</key><integer>" + std::to_string(h) + "</integer></dict>";
}

TEST(Plist, AtlasRejectsBadInputWithAReason) {
    eng::FrameAtlas ok;
    std::string err;
    // Frame "b" ends at 50 + 50 = 100, exactly on the edge, which is allowed. It is listed before
    // "a" to show that the file's order is kept and not sorted by name.
    ASSERT_TRUE(eng::parseFrameAtlas(atlas(frame("b", 50, 0, 50, 50) + frame("a", 0, 0, 50, 50)), ok, err)) << err;
    ASSERT_EQ(ok.frames.size(), 2u);
    EXPECT_EQ(ok.frames[0].name, "b");
    EXPECT_EQ(ok.find("a")->x, 0);
    EXPECT_EQ(ok.find("zzz"), nullptr);

    struct Case {
        std::string xml, reason;
    };
    // The two outside cases miss by little or much: 60 + 50 = 110 against a width of 100, and 10 +
    // 41 = 51 against a height of 50. A negative position or a zero width is refused as out of
    // range instead.
    const Case cases[] = {
        {atlas(""), "no frame"},
        {atlas(frame("a", 0, 0, 50, 50), ""), "missing key 'texture'"},
        {atlas(frame("a", 60, 0, 50, 50)), "outside the texture"},
        {atlas(frame("a", 0, 10, 10, 41)), "outside the texture"},
        {atlas(frame("a", -1, 0, 10, 10)), "out of range"},
        {atlas(frame("a", 0, 0, 0, 10)), "out of range"},
        {atlas("<key>a</key><string>x</string>"), "expected dict"},
        {atlas("<key>a</key><dict><key>x</key><integer>0</integer></dict>"), "missing key 'y'"},
        {atlas(frame("a", 0, 0, 5, 5) + frame("a", 5, 0, 5, 5)), "duplicate key 'a'"},
        {"<plist><dict><key>texture</key><integer>3</integer></dict></plist>", "expected string"},
    };
    for (const Case& c : cases) {
        eng::FrameAtlas a;
        EXPECT_FALSE(eng::parseFrameAtlas(c.xml, a, err)) << c.xml;
        EXPECT_NE(err.find(c.reason), std::string::npos) << "got '" << err << "', wanted '" << c.reason << "'";
        // In the duplicate case one good frame comes before the error, and it must not be left in
        // the result.
        EXPECT_TRUE(a.frames.empty());
    }
}

}  // namespace
