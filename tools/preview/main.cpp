// laptap_preview [--assets DIR] [--soundreport PATH] [--cells] OUTDIR: contact sheets of
// every generated asset, drawn headless through the engine and its GL ES 2
// renderer (Mesa's offscreen driver), for people to look at:
//
//   images.png         every image on a grey checker, with its name and size
//   atlas.png          the frames of "logoExplosion.plist" cut from their atlas
//   models_*.png       every model with its texture(s) (see models.cpp)
//   circuits.png       the five circuits as their races and the carousel place them
//   particles.png      each emitter after 1 s of simulation
//   fonts.png          both fonts with sample texts, white and in the panel colour
//   sounds.md/.png     length, peak and loudness of every sound (soundreport)
//   cells/             with --cells, every picture of the sheets at full size
//
// Warnings the engine logs while loading go to stderr as usual and are
// counted at the end, so a bad file shows up here too.
#include "render.h"

#include "app/layout.h"
#include "engine/app.h"
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/frame_cache.h"
#include "engine/gfx.h"
#include "engine/log.h"
#include "engine/nodes.h"
#include "engine/particles.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef LAPTAP_ASSET_DIR
// Used when neither the build nor --assets names a folder. It is a relative path, so it depends on
// the folder the tool is started from.
#define LAPTAP_ASSET_DIR "assets"
#endif
#ifndef LAPTAP_SOUNDREPORT
// A bare name without a slash is enough here, because soundsSheet starts the program with
// posix_spawnp, which then searches PATH.
#define LAPTAP_SOUNDREPORT "soundreport"
#endif

// POSIX leaves this declaration to the program; soundsSheet hands it to the child so that it
// inherits the environment.
extern char** environ;

namespace preview {

namespace fs = std::filesystem;
using eng::Director;
using eng::DrawList;
using eng::ImageRgba;
using eng::Layer;
using eng::Mat4;
using eng::Node;
using eng::Scene;

// Every picture drawn through the engine passes through here: the scene becomes the Director's
// running scene, is advanced by the given number of steps, rendered once and read back. The
// Director is shared, so calls must follow one another, and the scene stays its running scene
// until the next call replaces it.
ImageRgba renderFrame(std::shared_ptr<Scene> scene, int w, int h, int steps) {
    Director& d = Director::get();
    // The frame can differ from the size asked for: 4 x 4 becomes 8 x 8. Callers that lay out by
    // frame size must respect the same limits, as spriteFrame does.
    w = std::clamp(w, 8, kMaxFrameWidth);
    h = std::clamp(h, 8, kMaxFrameHeight);
    d.setLayoutSize(kLayoutSize);  // the game's, whatever the sheet's frame
    d.setWindowSize({float(w), float(h)}, {float(w), float(h)});
    d.runWithScene(std::move(scene));
    for (int i = 0; i < steps; ++i) d.step();
    d.render();
    ImageRgba img;
    // Without a renderer or a successful read the caller still gets an image of the clamped size,
    // fully transparent, so a sheet keeps its picture count.
    if (!d.gfx() || !d.gfx()->readPixels(img)) {
        img.width = w;
        img.height = h;
        img.pixels.assign(size_t(w) * h * 4, 0);
    }
    return img;
}

// Cuts a frame down to its content plus a margin, then widens or heightens that box around its
// centre until it has the wanted width to height ratio. A frame in which contentBox finds nothing
// comes back whole.
ImageRgba trimmed(const ImageRgba& frame, int margin, float aspect) {
    int x, y, w, h;
    if (!contentBox(frame, kClearColour, x, y, w, h)) return frame;
    x -= margin;
    y -= margin;
    w += 2 * margin;
    h += 2 * margin;
    // Too narrow, so the width grows. A 100 x 100 box with margin 16 is 132 x 132; at aspect 1.4
    // the width becomes int(184.8) = 184, so grow is 52 and x moves left by 26.
    if (w < aspect * h) {
        int grow = int(aspect * h) - w;
        x -= grow / 2;
        w += grow;
    } else if (h * aspect < w) {
        // Too flat, so the height grows: 300 x 100 at aspect 1.4 becomes 300 x 214, with y moved
        // by 57.
        int grow = int(w / aspect) - h;
        y -= grow / 2;
        h += grow;
    }
    // Margin and growth may have pushed the box past the frame's edges, even to a negative x or y;
    // it is passed on unclamped.
    return crop(frame, x, y, w, h);
}

void Output::write(const std::string& file, const ContactSheet& sheet) {
    const std::string path = (fs::path(dir) / file).string();
    if (writePng(path, sheet.compose(captions))) {
        // Only files that were really written are recorded, since the closing list and count are
        // taken from here.
        written.push_back(file);
    } else {
        std::fprintf(stderr, "laptap_preview: cannot write %s\n", path.c_str());
    }
    if (!cells) return;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "cells", ec);
    const std::string stem = fs::path(file).stem().string();
    for (size_t i = 0; i < sheet.size(); ++i) {
        // An empty picture, such as the one models.cpp adds when a circuit has no fifth view, gets
        // no file but still uses up its index, so the numbers keep matching positions on the
        // sheet.
        if (sheet.picture(i).width == 0) continue;
        char name[32];
        // Picture 3 of images.png becomes cells/images_03.png. Indexes above 99 simply take more
        // digits, and 32 bytes hold even the largest size_t.
        std::snprintf(name, sizeof name, "_%02zu.png", i);
        writePng((fs::path(dir) / "cells" / (stem + name)).string(), sheet.picture(i));
    }
}

namespace {

// Global because the warning sink is a plain function with no object to store into; the app reads
// the count at the end.
std::vector<std::string> gWarnings;

void collectWarning(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    gWarnings.push_back(line);
}

// Asset names under the root with one of the extensions, sorted.
std::vector<std::string> assetFiles(std::initializer_list<const char*> extensions) {
    const std::string root = Director::get().assets().root();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a root that cannot be opened gives an empty list instead of an
    // exception.
    for (auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (!e.is_regular_file()) continue;
        // The extension includes its dot and is compared with case, so ".PNG" does not match
        // ".png".
        std::string ext = e.path().extension().string();
        for (const char* want : extensions)
            if (ext == want) names.push_back(fs::relative(e.path(), root).generic_string());
    }
    // Directory order is unspecified; sorting keeps sheets and cell numbers the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// A grey checker under the pictures, so transparent parts read as such.
class Checker : public Node {
public:
    // Builds one 16 x 16 tile of four 8-pixel squares, which draw() repeats over the node's whole
    // size.
    explicit Checker(float w, float h) {
        setContentSize({w, h});
        ImageRgba img;
        img.width = img.height = 16;
        img.pixels.resize(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Equal halves give the light grey, mixed halves the dark one: pixel (3, 3) is 128
                // and pixel (10, 3) is 92.
                uint8_t v = ((x < 8) != (y < 8)) ? 92 : 128;
                uint8_t* p = &img.pixels[(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        texture_ = Director::get().assets().makeTexture(img, "preview checker", true);
    }
    void draw(DrawList& list, const Mat4& world, float opacity) override {
        Size s = contentSize();
        // Texture coordinates run to size / 16, so a node 200 wide shows the tile 12.5 times and
        // squares stay 8 units wide at any size. This relies on repeat wrapping, which GL ES 2
        // guarantees only for power-of-two textures.
        list.addQuad(texture_->id, eng::Blend::Alpha, world, s.width, s.height, 0, 0, s.width / 16, s.height / 16,
                     {1, 1, 1, opacity});
    }

private:
    using Size = eng::Size;
    std::shared_ptr<eng::Texture> texture_;
};

// One sprite alone in a viewport of its own size (shrunk to fit the window,
// small ones blown up by whole steps so their pixels can be seen).
ImageRgba spriteFrame(std::shared_ptr<eng::Sprite> sprite) {
    eng::Size size = sprite->contentSize();
    // The smaller of the two fitting factors keeps the proportions. The floor of 1 avoids dividing
    // by zero for an empty sprite.
    float k = std::min({1.0f, kMaxFrameWidth / std::max(size.width, 1.0f), kMaxFrameHeight / std::max(size.height, 1.0f)});
    // The sprite fits, so it may be enlarged towards 96 pixels on its longer side: 20 x 30 gives
    // floor(3.2) = 3, hence 60 x 90. For 200 pixels the floor is 0, and the outer max keeps the
    // scale at 1.
    if (k >= 1) k = std::max(1.0f, std::floor(96 / std::max({size.width, size.height, 1.0f})));
    // The minimum of 8 matches renderFrame's lower limit, so the checker fills the frame and the
    // sprite stays centred even when it is tiny.
    int w = std::max(8, int(std::lround(size.width * k))), h = std::max(8, int(std::lround(size.height * k)));
    auto scene = Scene::create();
    scene->addChild(std::make_shared<Checker>(float(w), float(h)));
    sprite->setPosition(w / 2.0f, h / 2.0f);
    sprite->setScale(k);
    scene->addChild(sprite);
    return renderFrame(scene, w, h);
}

// The leading newline puts the size on a caption line of its own, below the name.
std::string pixelSize(const eng::Sprite& s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\n%d x %d px", int(s.contentSize().width), int(s.contentSize().height));
    return buf;
}

void imagesSheet(Output& out) {
    ContactSheet sheet("Every image (grey checker = transparent)", 200, 150, 9);
    for (const std::string& name : assetFiles({".png", ".jpg"})) {
        auto s = eng::Sprite::create(name);
        std::string caption = name + pixelSize(*s);
        sheet.add(spriteFrame(s), caption);
    }
    out.write("images.png", sheet);
}

void atlasSheet(Output& out) {
    for (const std::string& plist : assetFiles({".plist"})) {
        std::vector<uint8_t> bytes;
        if (!Director::get().assets().readFile(plist, bytes)) continue;
        eng::FrameAtlas atlas;
        std::string error;
        // Emitter descriptions are plists too; only atlases have frames.
        if (!eng::parseFrameAtlas(std::string(bytes.begin(), bytes.end()), atlas, error)) continue;
        // The locally parsed atlas only supplies the list of frames; createWithFrame looks sprites
        // up by name, so the cache has to load the plist first.
        eng::FrameCache::get().loadAtlas(plist);
        ContactSheet sheet("Frames of " + plist + " (" + atlas.texture + ")", 200, 150, 8);
        for (const eng::AtlasFrame& f : atlas.frames) {
            auto s = eng::Sprite::createWithFrame(f.name);
            sheet.add(spriteFrame(s), f.name + pixelSize(*s));
        }
        // Each atlas gets its own sheet, named after its plist: logoExplosion.plist gives
        // atlas_logoExplosion.png.
        std::string file = "atlas_" + fs::path(plist).stem().string() + ".png";
        out.write(file, sheet);
    }
}

// Where the game puts each emitter, and whether it blends additively there.
struct EmitterPlace {
    const char* file;
    eng::Vec2 position;
    bool additive;
    const char* use;
};

const EmitterPlace kEmitters[] = {
    {"res/carSmoke.plist", {568, 320}, true, "exhaust smoke, race"},
    {"res/small.plist", {568, 320}, false, "crash burst, race"},
    {"res/stars.plist", {0, 640}, false, "garage stars, top left corner"},
    {"res/particles_snow.plist", {568, 320}, true, "falling snow, track 2"},
};

void particlesSheet(Output& out) {
    ContactSheet sheet("Particle emitters after 0.25 s and 1 s, placed as in the game", 568, 320, 2);
    std::vector<std::string> seen;
    // Emitters with a known place are noted here, so the folder scan below does not add them a
    // second time.
    for (const EmitterPlace& e : kEmitters) seen.push_back(e.file);
    std::vector<EmitterPlace> all(std::begin(kEmitters), std::end(kEmitters));
    // Any other emitter description gets the middle of the screen.
    for (const std::string& plist : assetFiles({".plist"})) {
        if (std::find(seen.begin(), seen.end(), plist) != seen.end()) continue;
        std::vector<uint8_t> bytes;
        eng::ParticleDesc desc;
        std::string error;
        if (!Director::get().assets().readFile(plist, bytes) ||
            !eng::parseParticleDesc(std::string(bytes.begin(), bytes.end()), desc, error))
            continue;
        static std::vector<std::string> keep;
        keep.push_back(plist);
        all.push_back({keep.back().c_str(), {568, 320}, false, "emitter"});
    }
    for (const EmitterPlace& e : all) {
        // After 1 s, and early on as well: a one-shot burst is over by then.
        for (int frames : {15, 60}) {
            // Scene and emitter are built anew for each duration, so the 60-step run starts from
            // nothing and does not continue the 15-step one.
            auto scene = Scene::create();
            auto layer = Layer::create();
            scene->addChild(layer);
            auto emitter = eng::ParticleEmitter::create(e.file);
            emitter->setPosition(e.position);
            emitter->setAdditive(e.additive);
            layer->addChild(emitter);
            emitter->resetSystem();
            ImageRgba frame = renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight, frames);
            char when[64];
            // The count must be read after renderFrame, which advances the simulation. The caption
            // takes 60 steps as one second, so 15 steps read 0.25 s.
            std::snprintf(when, sizeof when, "\nafter %.2f s, %zu alive", frames / 60.0, emitter->particleCount());
            sheet.add(frame, std::string(e.file) + ": " + e.use + when);
        }
    }
    out.write("particles.png", sheet);
}

void fontsSheet(Output& out) {
    const char* kFonts[] = {"fonts/vantrifont.ttf", "fonts/Dotmatrx.ttf"};
    const char* kLines[] = {"LAP TAP  Select Track", "Score 27   Best 105   Paused",
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789 !?.,:;'\"()+-%/&*#@"};
    // Matched to kLines by index, so both arrays must keep the same length.
    const float kSizes[] = {60, 40, 32, 32, 32};
    ContactSheet sheet("Fonts: white, and the panel colour (211, 111, 0)", 1136, 640, 1);
    for (const char* font : kFonts) {
        auto scene = Scene::create();
        auto layer = Layer::create();
        scene->addChild(layer);
        float y = 600;
        // The first pass draws the lines at full size in the label's default colour, the second at
        // 0.8 of the size in the panel colour.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < std::size(kLines); ++i) {
                auto label = eng::Label::createWithTTF(kLines[i], font, kSizes[i] * (pass ? 0.8f : 1.0f));
                // Anchored at the left edge and mid-height, so lines of different sizes share a
                // left margin and y is the middle of each line.
                label->setAnchorPoint({0, 0.5f});
                label->setPosition(24, y);
                if (pass) label->setColor({211, 111, 0});
                layer->addChild(label);
                // Steps down by the line's size plus 14: from 600 to 526 after the first line and
                // 334 after the first pass. The last line of the second pass sits near 147, so all
                // ten fit the 640 high layout.
                y -= kSizes[i] * (pass ? 0.8f : 1.0f) + 14;
            }
        sheet.add(renderFrame(scene, kMaxFrameWidth, kMaxFrameHeight), font);
    }
    out.write("fonts.png", sheet);
}

// Runs tools/soundreport, then draws its Markdown table as a picture too.
void soundsSheet(Output& out, const std::string& soundreport) {
    const std::string md = (fs::path(out.dir) / "sounds.md").string();
    // A local copy that is not const, because the argument array needs char pointers. It has to
    // live until the child is started.
    std::string root = Director::get().assets().root();
    std::vector<char*> argv = {const_cast<char*>(soundreport.c_str()), root.data(), const_cast<char*>(md.c_str()),
                               nullptr};
    pid_t pid = 0;
    int status = 0;
    // Waits for the child and accepts only a normal exit with status 0; a failed start, a signal
    // or another status leaves both sound files out of the list.
    if (posix_spawnp(&pid, soundreport.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "laptap_preview: %s did not write the sound table\n", soundreport.c_str());
        return;
    }
    out.written.push_back("sounds.md");
    // Without a font there is nothing to draw the table with, but the Markdown file already counts
    // as written.
    if (!out.captions) return;
    std::ifstream in(md);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        // Keeps table rows only: headings and prose lack the leading bar, and the rule under the
        // header contains dashes.
        if (line.size() < 2 || line[0] != '|' || line.find("---") != std::string::npos) continue;
        std::vector<std::string> cells;
        // Dropping the first bar avoids an empty leading cell, and getline yields nothing after a
        // closing one: "| a | b |" gives exactly "a" and "b".
        std::stringstream ss(line.substr(1));
        for (std::string cell; std::getline(ss, cell, '|');) {
            size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        rows.push_back(cells);
    }
    if (rows.empty()) return;
    const float px = 17;
    std::vector<int> widths;
    for (auto& r : rows)
        for (size_t c = 0; c < r.size(); ++c) {
            // Rows may differ in length, so a column is added when a row first reaches it.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], out.captions->render(r[c], px).width + 18);
        }
    // The 20 is a 10-pixel border on both sides, matching the start of x and y in the drawing
    // loop.
    int total = 20;
    for (int w : widths) total += w;
    ImageRgba img;
    img.width = total;
    img.height = 20 + int(rows.size()) * 26;
    img.pixels.assign(size_t(img.width) * img.height * 4, 255);
    // The fill above set all four channels to 255; this darkens only the colours and leaves alpha
    // opaque.
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 36;
    for (size_t r = 0; r < rows.size(); ++r) {
        int x = 10;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // Row 0 is the table's header and takes the panel colour (211, 111, 0); the others are
            // light grey.
            uint8_t g = r == 0 ? 111 : 230, b = r == 0 ? 0 : 230;
            drawText(img, *out.captions, rows[r][c], px, x, 10 + int(r) * 26, widths[c], r == 0 ? 211 : 230, g, b);
            x += widths[c];
        }
    }
    ContactSheet sheet("Sounds as SDL2_mixer decodes them", img.width, img.height, 1);
    sheet.add(img, md);
    out.write("sounds.png", sheet);
}

// Does all its work during launch, one sheet after another, and then ends the Director. Later app
// events have nothing to do, so their handlers are empty.
class PreviewApp : public eng::AppDelegate {
public:
    PreviewApp(std::string outDir, std::string soundreport, bool cells)
        : outDir_(std::move(outDir)), soundreport_(std::move(soundreport)), cells_(cells) {}

    void initGLContextAttrs(eng::GLContextAttrs&) override {}
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool applicationDidFinishLaunching() override {
        // The view has to exist before the renderer is asked for below.
        if (!eng::GLView::exists()) eng::GLView::create("laptap preview");
        Director& d = Director::get();
        if (!d.gfx() || d.gfx()->isNull()) {
            std::fprintf(stderr, "laptap_preview: no GL ES 2 surface, nothing can be drawn\n");
            // Launch still reports success here; main turns this flag into exit code 1.
            failed_ = true;
            d.end();
            return true;
        }
        auto t0 = std::chrono::steady_clock::now();
        Output out{outDir_, d.assets().font("fonts/vantrifont.ttf"), cells_, {}};
        imagesSheet(out);
        atlasSheet(out);
        makeModelSheets(out);
        particlesSheet(out);
        fontsSheet(out);
        soundsSheet(out, soundreport_);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (const std::string& f : out.written) std::printf("preview: %s\n", (fs::path(outDir_) / f).c_str());
        std::printf("preview: %zu files in %.1f s, %zu warnings\n", out.written.size(), s, gWarnings.size());
        // Replaces the last sheet's scene, which the Director is still running, with an empty one
        // before ending.
        d.runWithScene(Scene::create());
        d.end();
        return true;
    }

    bool failed() const { return failed_; }

private:
    std::string outDir_, soundreport_;
    bool cells_;
    bool failed_ = false;
};

}  // namespace
}  // namespace preview

int main(int argc, char** argv) {
    std::string assets = LAPTAP_ASSET_DIR, soundreport = LAPTAP_SOUNDREPORT, outDir;
    bool cells = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option without its value fails the next test and, starting with a dash, the one after
        // it too, so it ends at the usage text. So does a second output folder.
        if (a == "--cells") {
            cells = true;
        } else if ((a == "--assets" || a == "--soundreport") && i + 1 < argc) {
            (a == "--assets" ? assets : soundreport) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            std::fprintf(stderr, "usage: laptap_preview [--assets DIR] [--soundreport PATH] [--cells] OUTDIR\n");
            return 2;
        }
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "usage: laptap_preview [--assets DIR] [--soundreport PATH] [--cells] OUTDIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    // Installed before the engine starts, so warnings logged during start-up are counted as well.
    eng::trace::setWarningSink(preview::collectWarning);
    preview::PreviewApp app(outDir, soundreport, cells);
    eng::RunOptions options;
    options.host.headless = true;
    options.assetRoot = assets;
    // One frame is enough, as the sheets are drawn during launch and not by the main loop.
    options.test.frames = 1;
    int rc = eng::runApplication(app, options);
    // An engine error code takes precedence; otherwise a missing drawing surface gives 1. A sheet
    // that could not be written is reported on stderr and does not change the result.
    return rc != 0 ? rc : app.failed() ? 1 : 0;
}
