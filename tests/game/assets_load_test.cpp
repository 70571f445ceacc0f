// The generated assets load through the engine's own loaders, quietly: every
// file by its kind, every file by name through eng::Assets on the null
// renderer, every name the game's code asks for; and a missing or damaged
// file is answered by one warning and a placeholder, never by a crash.
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/c3b.h"
#include "engine/director.h"
#include "engine/frame_cache.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/plist.h"

#include "damaged_files.h"
#include "race_runs.h"
#include "run_game.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRoot = LAPTAP_ASSET_DIR;

std::vector<std::string> gWarnings;
void collect(const std::string& line) { gWarnings.push_back(line); }

// Collects engine warnings for the life of a test.
struct WarningCatcher {
    WarningCatcher() {
        gWarnings.clear();
        eng::trace::setWarningSink(collect);
    }
    ~WarningCatcher() { eng::trace::setWarningSink(nullptr); }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += "\n  " + l;
    return s;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string ext(const std::string& name) { return fs::path(name).extension().string(); }

// Every file the generator wrote, as asset names ("res/bg.jpg"); the build's
// own dot files are not assets.
std::vector<std::string> assetNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(kRoot, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            names.push_back(fs::relative(e.path(), kRoot).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isImage(const std::string& n) { return ext(n) == ".png" || ext(n) == ".jpg"; }
bool isSound(const std::string& n) { return ext(n) == ".wav" || ext(n) == ".mp3"; }

// The dummy driver mixes into nothing, so the tests need no sound card.
struct Mixer {
    Mixer() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    ~Mixer() {
        if (ok) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool ok = false;
};

class GeneratedFile : public testing::TestWithParam<std::string> {};

TEST_P(GeneratedFile, LoadsInItsOwnLoaderWithoutAWarning) {
    const std::string name = GetParam();
    const std::vector<uint8_t> bytes = readBytes(fs::path(kRoot) / name);
    ASSERT_FALSE(bytes.empty()) << name;
    WarningCatcher warnings;
    std::string error;
    const std::string e = ext(name);
    if (isImage(name)) {
        eng::ImageRgba img;
        ASSERT_TRUE(eng::Assets::decodeImage(bytes, img, error)) << name << ": " << error;
        EXPECT_GT(img.width, 0);
        EXPECT_EQ(img.pixels.size(), size_t(img.width) * img.height * 4);
    } else if (e == ".c3b") {
        eng::MeshData mesh;
        ASSERT_TRUE(eng::decodeC3b(bytes.data(), bytes.size(), mesh, error)) << name << ": " << error;
        EXPECT_FALSE(mesh.empty());
    } else if (e == ".plist") {
        const std::string xml(bytes.begin(), bytes.end());
        // A frame atlas has frames; every other property list is an emitter.
        eng::FrameAtlas atlas;
        eng::ParticleDesc desc;
        std::vector<std::string> textures;
        if (xml.find("<key>frames</key>") != std::string::npos) {
            ASSERT_TRUE(eng::parseFrameAtlas(xml, atlas, error)) << name << ": " << error;
            textures.push_back(atlas.texture);
        } else {
            ASSERT_TRUE(eng::parseParticleDesc(xml, desc, error)) << name << ": " << error;
            textures.push_back(desc.textureFileName);
        }
        for (const std::string& t : textures) {
            eng::ImageRgba img;
            ASSERT_TRUE(fs::is_regular_file(fs::path(kRoot) / t)) << name << " names a missing texture " << t;
            ASSERT_TRUE(eng::Assets::decodeImage(readBytes(fs::path(kRoot) / t), img, error)) << t << ": " << error;
            if (!atlas.frames.empty()) {
                EXPECT_EQ(img.width, atlas.textureWidth) << name;
                EXPECT_EQ(img.height, atlas.textureHeight) << name;
            }
        }
    } else if (e == ".ttf") {
        auto font = eng::Font::load(bytes, name, error);
        ASSERT_TRUE(font) << name << ": " << error;
        eng::ImageRgba text = font->render("LAP TAP 0123456789", 40);
        ASSERT_GT(text.width, 40) << name;
        int inked = 0;
        for (size_t i = 3; i < text.pixels.size(); i += 4) inked += text.pixels[i] > 128;
        EXPECT_GT(inked, 200) << name << " renders (almost) no ink";
    } else if (isSound(name)) {
        Mixer mixer;
        ASSERT_TRUE(mixer.ok) << SDL_GetError();
        Mix_Chunk* chunk = Mix_LoadWAV((fs::path(kRoot) / name).c_str());
        ASSERT_NE(chunk, nullptr) << name << ": " << Mix_GetError();
        EXPECT_GT(chunk->alen, 0u) << name;
        Mix_FreeChunk(chunk);
    } else {
        FAIL() << name << " is of no kind the game loads";
    }
    EXPECT_TRUE(gWarnings.empty()) << name << joined(gWarnings);
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, GeneratedFile, testing::ValuesIn(assetNames()), testName);

// A part of an image holds the very pixels of the whole image cut to it, from
// a JPEG (read no further than the part's last row) and a PNG alike.
TEST(ImageParts, HoldTheWholeImagesPixelsCutToThePart) {
    struct Case {
        const char* file;
        eng::Rect part;
        int x0, y0, width, height;  // what it holds of the whole image
    };
    const Case cases[] = {
        {"res/bg.jpg", {0, 320, 1136, 640}, 0, 320, 1136, 640},  // the track selection's rows
        {"res/bg.jpg", {101, 7, 33, 5}, 101, 7, 33, 5},
        {"res/bg.jpg", {1100, 1200, 500, 500}, 1100, 1200, 36, 80},  // reaching past: cut to the image
        {"res/logo.png", {10, 20, 300, 100}, 10, 20, 300, 100},
        {"res/logo.png", {-50, -50, 100, 80}, 0, 0, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = readBytes(fs::path(kRoot) / c.file);
        eng::ImageRgba whole, part;
        std::string error;
        ASSERT_TRUE(eng::Assets::decodeImage(bytes, whole, error)) << error;
        ASSERT_TRUE(eng::Assets::decodeImage(bytes, part, error, &c.part)) << error;
        ASSERT_EQ(part.width, c.width);
        ASSERT_EQ(part.height, c.height);
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            differing += std::memcmp(&part.pixels[size_t(y) * size_t(c.width) * 4],
                                     &whole.pixels[(size_t(c.y0 + y) * size_t(whole.width) + size_t(c.x0)) * 4],
                                     size_t(c.width) * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows differ";
    }
}

TEST(ImageParts, APartOutsideOrCutShortIsRefusedAndADamagedTailUnderItIsNotRead) {
    const std::vector<uint8_t> bg = readBytes(fs::path(kRoot) / "res/bg.jpg");
    eng::ImageRgba img;
    std::string error;
    const eng::Rect outside{2000, 0, 10, 10}, top{0, 0, 1136, 100}, middle{0, 320, 1136, 640};
    EXPECT_FALSE(eng::Assets::decodeImage(bg, img, error, &outside));
    EXPECT_EQ(img.width, 0);
    // Cut at a third of its bytes: the top rows are all there, the middle ones not.
    const std::vector<uint8_t> cut = damaged::firstBytes(bg, bg.size() / 3);
    EXPECT_TRUE(eng::Assets::decodeImage(cut, img, error, &top)) << error;
    EXPECT_EQ(img.height, 100);
    EXPECT_FALSE(eng::Assets::decodeImage(cut, img, error, &middle));
    EXPECT_FALSE(eng::Assets::decodeImage(cut, img, error));
}

// The engine keeps a part apart from its whole image, once, named after the
// file; a file it cannot read gives one warning and the placeholder.
TEST(ImageParts, AreCachedApartFromTheWholeImage) {
    auto gfx = eng::createNullGfx();
    eng::Assets assets;
    assets.setRoot(kRoot);
    assets.setGfx(gfx.get());
    WarningCatcher warnings;
    auto part = assets.texturePart("res/bg.jpg", {0, 320, 1136, 640});
    EXPECT_EQ(assets.texturePart("res/bg.jpg", {0, 320, 1136, 640}), part);
    auto whole = assets.texture("res/bg.jpg");
    EXPECT_NE(whole, part);
    EXPECT_EQ(part->name, "res/bg.jpg");
    EXPECT_EQ(part->width, 1136);
    EXPECT_EQ(part->height, 640);
    EXPECT_EQ(whole->height, 1280);
    EXPECT_FALSE(part->placeholder);
    EXPECT_TRUE(gWarnings.empty()) << joined(gWarnings);
    auto missing = assets.texturePart("res/nothing.jpg", {0, 0, 10, 10});
    EXPECT_TRUE(missing->placeholder);
    EXPECT_EQ(missing->width, 64);
    EXPECT_EQ(gWarnings.size(), 1u) << joined(gWarnings);
}

TEST(GeneratedAssets, FolderHoldsEveryKind) {
    // Guards the table above against an empty or half-written folder.
    std::set<std::string> kinds;
    for (const std::string& n : assetNames()) kinds.insert(ext(n));
    for (const char* k : {".png", ".jpg", ".c3b", ".plist", ".ttf", ".wav", ".mp3"})
        EXPECT_TRUE(kinds.count(k)) << "no " << k << " file in " << kRoot;
}

// Points the Director's asset root (which emitters, atlases and sounds load
// through) somewhere for one test.
struct DirectorRoot {
    explicit DirectorRoot(const std::string& root) : saved(eng::Director::get().assets().root()) {
        eng::Director::get().assets().setRoot(root);
    }
    ~DirectorRoot() {
        eng::FrameCache::get().clear();
        eng::Director::get().assets().releaseAll();
        eng::Director::get().assets().setRoot(saved);
    }
    std::string saved;
};

TEST(GeneratedAssets, EveryFileLoadsByNameThroughTheEngineWithoutAWarning) {
    auto gfx = eng::createNullGfx();
    eng::Assets assets;
    assets.setRoot(kRoot);
    assets.setGfx(gfx.get());
    DirectorRoot root(kRoot);
    WarningCatcher warnings;
    for (const std::string& name : assetNames()) {
        const std::string e = ext(name);
        if (isImage(name)) {
            auto t = assets.texture(name);
            EXPECT_FALSE(t->placeholder) << name;
            EXPECT_NE(t->id, 0u) << name;
        } else if (e == ".c3b") {
            auto m = assets.mesh(name);
            EXPECT_FALSE(m->placeholder) << name;
            EXPECT_NE(m->id, 0u) << name;
        } else if (e == ".ttf") {
            eng::Font* f = assets.font(name);
            ASSERT_NE(f, nullptr) << name;
            EXPECT_GT(f->render("00", 60).width, 0) << name;
        } else if (e == ".plist") {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(assets.readFile(name, bytes));
            if (std::string(bytes.begin(), bytes.end()).find("<key>frames</key>") != std::string::npos) {
                EXPECT_TRUE(eng::FrameCache::get().loadAtlas(name)) << name;
            } else {
                auto emitter = eng::ParticleEmitter::create(name);
                emitter->onEnter();
                for (int i = 0; i < 30; ++i) emitter->update(eng::Director::kFrameTime);
                EXPECT_GT(emitter->particleCount(), 0u) << name << " emits nothing in half a second";
                emitter->onExit();
            }
        }
    }
    // Sounds go through the game's audio: effects, and the music the garage starts.
    eng::Audio& audio = eng::Audio::get();
    audio.open(eng::Audio::Device::Dummy);
    ASSERT_TRUE(audio.hasDevice()) << joined(gWarnings);
    for (const std::string& name : assetNames()) {
        if (isSound(name)) {
            EXPECT_NE(audio.playEffect(name), 0u) << name;
        }
    }
    audio.playBackgroundMusic("res/havrel.wav", true);
    EXPECT_TRUE(Mix_PlayingMusic());
    audio.stopAllEffects();
    audio.close();
    EXPECT_TRUE(gWarnings.empty()) << joined(gWarnings);
}

// Asset names quoted in the game's screens, read from its sources.
std::set<std::string> namesTheGameAsks() {
    const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::regex quoted(R"re("((res/|fonts/)?[A-Za-z0-9_]+\.(png|jpg|c3b|plist|wav|mp3|ttf))")re");
    std::set<std::string> names;
    for (const char* dir : {"app", "intro", "menus", "race", "tracks"}) {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(source / dir, ec)) {
            if (!e.is_regular_file()) continue;
            std::string ex = e.path().extension().string();
            if (ex != ".cpp" && ex != ".h") continue;
            std::ifstream in(e.path());
            std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

TEST(GeneratedAssets, EveryNameTheGameAsksForIsThere) {
    std::set<std::string> frames;
    for (const std::string& n : assetNames()) {
        if (ext(n) != ".plist") continue;
        std::vector<uint8_t> bytes = readBytes(fs::path(kRoot) / n);
        eng::FrameAtlas atlas;
        std::string error;
        if (eng::parseFrameAtlas(std::string(bytes.begin(), bytes.end()), atlas, error))
            for (auto& f : atlas.frames) frames.insert(f.name);
    }
    const std::set<std::string> names = namesTheGameAsks();
    ASSERT_FALSE(names.empty()) << "no asset names found in the game's sources";
    for (const std::string& n : names)
        EXPECT_TRUE(fs::is_regular_file(fs::path(kRoot) / n) || frames.count(n))
            << n << " is asked for by the game but not generated";
}

// Every circuit's race, drawn through both pedals, the pause panel, the crash
// and the result panel: each file it asks for is there and loads quietly, no
// warning in its trace, none on its error output.
TEST(GeneratedAssets, EveryCircuitsRaceLoadsWithoutAWarning) {
    using namespace race_runs;
    const std::string script = line(10, "down " + kLeft) + line(40, "up " + kLeft) + line(50, "down " + kRight) +
                               line(90, "up " + kRight) + line(100, "key back") + line(110, "key back");
    for (const Track* t : {&kBase, &kSnow, &kWater, &kDesert, &kGreen}) {
        SCOPED_TRACE(t->start);
        auto r = testing_game::runGame({"--headless", "--size", "568x320", "--start", t->start, "--frames", "3000"},
                                       script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int overs = 0;
        for (const json& ev : r.trace()) {
            if (ev["event"] == "warning") ADD_FAILURE() << ev["line"];
            overs += ev["event"] == "service" && ev["name"] == "submitScore";
        }
        EXPECT_EQ(overs, 1) << "the run must reach the result panel";
        EXPECT_EQ(r.err, "");
    }
}

// A folder holding damaged copies of real generated files.
struct Damage {
    const char* name;
    const char* what;
    // The damaged bytes from the real ones; null: the file is missing.
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
};

std::vector<uint8_t> garbage(std::vector<uint8_t> b) {
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 131 + 7);
    return b;
}

// Garbage from a kilobyte on, past the headers.
std::vector<uint8_t> garbageTail(std::vector<uint8_t> b) {
    for (size_t i = 1024; i < b.size(); ++i) b[i] = uint8_t(i * 131 + 7);
    return b;
}

void writeDamaged(const std::string& dir, const Damage& d) {
    if (!d.damage) return;
    const fs::path to = fs::path(dir) / d.name;
    fs::create_directories(to.parent_path());
    std::vector<uint8_t> bytes = d.damage(readBytes(fs::path(kRoot) / d.name));
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What the process writes to its stderr meanwhile: the libraries' own
// printouts, which must not reach the terminal past our log.
class StderrCatcher {
public:
    StderrCatcher() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~StderrCatcher() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::rewind(file_);
        std::string s;
        for (int c; (c = std::fgetc(file_)) != EOF;) s += char(c);
        return s;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    FILE* file_;
    int saved_;
};

// A bad file's answer: one warning of ours naming it, and nothing printed past
// our log. Expected rather than asserted, so one failing run shows every file
// at fault.
void expectOneWarningNaming(const std::string& name, StderrCatcher& stderrText) {
    EXPECT_EQ(stderrText.text(), "");
    EXPECT_EQ(gWarnings.size(), 1u) << joined(gWarnings);
    if (!gWarnings.empty()) {
        EXPECT_NE(gWarnings[0].find(name), std::string::npos) << gWarnings[0];
    }
}

TEST(BrokenAssets, MissingOrDamagedFileGivesOneWarningNamingItAndAPlaceholder) {
    using namespace damaged;
    const Damage cases[] = {
        {"res/finish.jpg", "missing", nullptr},
        {"res/logo.png", "cut in half", firstHalf},
        {"res/cartexture.jpg", "a FIFO", nullptr},
        {"res/sounds.png", "garbage", garbage},
        {"res/bg.jpg", "cut in half", firstHalf},
        {"res/black.png", "4096x4096 in 215 bytes", [](auto b) { return pngDeclaring(b, 4096, 4096); }},
        {"res/home.png", "70000x16", [](auto b) { return pngDeclaring(b, 70000, 16); }},
        {"res/blackbar.png", "8192x8192", [](auto b) { return pngDeclaring(b, 8192, 8192); }},
        {"res/green.jpg", "progressive 65000x65000", [](auto b) { return jpegDeclaring(b, 65000, 65000); }},
        {"res/road2.c3b", "missing", nullptr},
        {"res/yellowcar.c3b", "cut in half", firstHalf},
        {"res/coin.c3b", "garbage", garbage},
        {"fonts/Dotmatrx.ttf", "missing", nullptr},
        {"fonts/vantrifont.ttf", "garbage", garbage},
        {"res/carSmoke.plist", "cut in half", firstHalf},
        {"res/particles_snow.plist", "missing", nullptr},
        {"res/accident.wav", "cut in half", firstHalf},
        {"res/little.wav", "2.8 GB of sound declared", [](auto b) { return wavDeclaringData(b, 0xA8000000u); }},
        {"res/lockSound.wav", "garbage", garbage},
        {"res/carUnlock.mp3", "cut in half", firstHalf},
        {"res/brakesShort.mp3", "garbage", garbage},
        {"res/accSoundNew.mp3", "garbage after its first frames", garbageTail},
        {"res/start.mp3", "missing", nullptr},
        // The mixer's own loader leaked its stream on this one.
        {"res/trackUnlockSound.mp3", "its first frame header alone", [](auto b) { return firstBytes(b, 4); }},
    };
    const std::string dir = testing_game::freshDir("broken-assets");
    for (const Damage& d : cases) writeDamaged(dir, d);
    // A FIFO where a file should be: reading it would wait for a writer for ever.
    ASSERT_EQ(mkfifo((dir + "/res/cartexture.jpg").c_str(), 0644), 0);
    auto gfx = eng::createNullGfx();
    eng::Assets assets;
    assets.setRoot(dir);
    assets.setGfx(gfx.get());
    DirectorRoot root(dir);
    eng::Audio& audio = eng::Audio::get();
    audio.open(eng::Audio::Device::Dummy);
    ASSERT_TRUE(audio.hasDevice());
    WarningCatcher warnings;
    for (const Damage& d : cases) {
        SCOPED_TRACE(std::string(d.name) + " " + d.what);
        gWarnings.clear();
        StderrCatcher stderrText;
        const std::string e = ext(d.name);
        // Each is asked for twice: the second answer comes from the cache, silently.
        for (int ask = 0; ask < 2; ++ask) {
            if (isImage(d.name)) {
                auto t = assets.texture(d.name);
                EXPECT_TRUE(t->placeholder);
                EXPECT_EQ(t->width, 64);  // the checker, uploaded so it shows
                EXPECT_NE(t->id, 0u);
            } else if (e == ".c3b") {
                auto m = assets.mesh(d.name);
                EXPECT_TRUE(m->placeholder);
                EXPECT_EQ(m->id, 0u);  // nothing drawn for it
            } else if (e == ".ttf") {
                eng::Font* f = assets.font(d.name);
                EXPECT_TRUE(f == nullptr || f->render("00", 40).width == 0);
            } else if (e == ".plist") {
                auto emitter = eng::ParticleEmitter::create(d.name);
                emitter->onEnter();
                for (int i = 0; i < 30; ++i) emitter->update(eng::Director::kFrameTime);
                EXPECT_EQ(emitter->particleCount(), 0u);
                emitter->onExit();
            } else if (isSound(d.name)) {
                EXPECT_NE(audio.playEffect(d.name), 0u);  // a handle all the same, for a silent sound
            }
        }
        expectOneWarningNaming(d.name, stderrText);
    }
    audio.close();
}

// The music the mixer streams, damaged: each file gets one warning and the
// game plays on without music. A WAV of no channels (or 512) crashed the
// mixer, a FIFO blocked it for ever, an MP3 it streamed printed to the
// terminal, and a rate of a gigahertz overflowed an allocation (a sanitizer
// build aborts on it).
TEST(BrokenAssets, DamagedMusicGivesOneWarningAndSilence) {
    using namespace damaged;
    const std::vector<uint8_t> wav = readBytes(fs::path(kRoot) / "res/havrel.wav");
    const std::vector<uint8_t> mp3 = readBytes(fs::path(kRoot) / "res/carUnlock.mp3");
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no_channels.wav", wavWithFormat(wav, 0, 22050)},
        {"half.wav", firstHalf(wav)},
        {"bomb.wav", wavDeclaringData(wav, 0xA8000000u)},
        {"garbage.wav", garbage(wav)},
        // Found by the sound harness: the mixer's resampler overflowed its
        // allocation; 512 channels were none to it, and a division by zero.
        {"rate_1ghz.wav", wavWithFormat(wav, 1, 1230110720u)},
        {"512_channels.wav", wavWithFormat(wav, 512, 1)},
        {"half.mp3", firstHalf(mp3)},
        {"garbage_tail.mp3", garbageTail(mp3)},
        {"fifo.wav", {}},
    };
    const std::string dir = testing_game::freshDir("broken-music");
    for (const auto& c : cases)
        std::ofstream(dir + "/" + c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    fs::remove(dir + "/fifo.wav");
    ASSERT_EQ(mkfifo((dir + "/fifo.wav").c_str(), 0644), 0);
    DirectorRoot root(dir);
    eng::Audio& audio = eng::Audio::get();
    audio.open(eng::Audio::Device::Dummy);
    ASSERT_TRUE(audio.hasDevice());
    WarningCatcher warnings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gWarnings.clear();
        StderrCatcher stderrText;
        for (int ask = 0; ask < 2; ++ask) audio.playBackgroundMusic(c.name, true);
        EXPECT_FALSE(Mix_PlayingMusic());
        expectOneWarningNaming(c.name, stderrText);
    }
    // A good MP3 plays as music, quietly.
    gWarnings.clear();
    StderrCatcher stderrText;
    std::ofstream(dir + "/good.mp3", std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()),
                                                              std::streamsize(mp3.size()));
    audio.playBackgroundMusic("good.mp3", false);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(stderrText.text(), "");
    EXPECT_TRUE(gWarnings.empty()) << joined(gWarnings);
    audio.close();
}

// A WAV that passed is streamed from its file: cut to a few bytes or filled
// with noise while it loops, it plays silence or noise, and the mixer never
// spins on a stream that ended before its header said (it would hold the
// audio lock, and the next volume change would wait for ever).
TEST(BrokenAssets, MusicFileChangedWhileItPlaysNeverBlocks) {
    const std::vector<uint8_t> wav = readBytes(fs::path(kRoot) / "res/havrel.wav");
    const std::string dir = testing_game::freshDir("changing-music");
    const std::string path = dir + "/music.wav";
    DirectorRoot root(dir);
    eng::Audio& audio = eng::Audio::get();
    audio.open(eng::Audio::Device::Dummy);
    ASSERT_TRUE(audio.hasDevice());
    const std::vector<uint8_t> noise = garbage(wav);
    const struct {
        const char* name;
        std::vector<uint8_t> now;
    } cases[] = {{"cut to its header", {wav.begin(), wav.begin() + 40}}, {"noise", noise}, {"emptied", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        audio.playBackgroundMusic("music.wav", true);
        ASSERT_TRUE(Mix_PlayingMusic());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.now.data()), std::streamsize(c.now.size()));
        // The dummy device pulls a buffer about every 23 ms.
        SDL_Delay(300);
        auto volume = std::async(std::launch::async, [&] { audio.setBackgroundMusicVolume(0.5f); });
        ASSERT_EQ(volume.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the mixer is stuck";
        EXPECT_TRUE(Mix_PlayingMusic());
        audio.playBackgroundMusic("other.wav", true);  // a missing file lets the old music go
    }
    audio.close();
}

// A font whose metrics blow labels up 64 times: every label it draws stays
// blank, with one warning for the font. At the HUD's sizes such a label would
// still fit the image limits, and cover the race in white blocks.
TEST(BrokenAssets, FontWithHugeMetricsLeavesItsLabelsBlankWithOneWarning) {
    std::string error;
    auto font = eng::Font::load(damaged::fontWithEm(readBytes(fs::path(kRoot) / "fonts/vantrifont.ttf"), 16),
                                "fonts/vantrifont.ttf", error);
    ASSERT_TRUE(font) << error;
    WarningCatcher warnings;
    const struct {
        const char* text;
        float size;
    } labels[] = {{"0", 16}, {"00", 40}, {"GAME OVER", 100}, {"BEST 12", 24}, {"0", 16}};
    for (const auto& l : labels) {
        eng::ImageRgba img = font->render(l.text, l.size);
        EXPECT_EQ(img.width, 0) << l.text << " at " << l.size;
        EXPECT_TRUE(img.pixels.empty()) << l.text << " at " << l.size;
    }
    ASSERT_EQ(gWarnings.size(), 1u) << joined(gWarnings);
    EXPECT_NE(gWarnings[0].find("fonts/vantrifont.ttf"), std::string::npos) << gWarnings[0];
    // The same font undamaged draws the same labels.
    auto good = eng::Font::load(readBytes(fs::path(kRoot) / "fonts/vantrifont.ttf"), "good", error);
    EXPECT_GT(good->render("GAME OVER", 100).width, 100);
}

}  // namespace
