// What a test script captures at the end of a frame.
#include "captures.h"

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/gfx.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"

#include <fstream>
#include <string_view>

namespace eng {

namespace {

// True once the whole of `bytes` is in the file: a short text waits in the
// stream's buffer, and only closing it tells whether it could be written.
bool writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();
    return !f.fail();
}

}  // namespace

void writeState(const std::string& path, long long frame, const std::function<void(JsonWriter&)>& writeGlobals) {
    JsonWriter j;
    j.beginObject();
    j.field("frame", frame);
    Scene* scene = Director::get().runningScene();
    Layer* layer = scene ? scene->screenLayer() : nullptr;
    j.field("screen", layer ? layer->className() : "");
    j.field("paused", Director::get().isPaused());
    j.field("animating", Director::get().isAnimating());
    // The window, the part of it the game draws in, and the screen's view size.
    Director& d = Director::get();
    Rect v = d.viewRect();
    j.key("window").beginArray().value(d.windowPixels().width).value(d.windowPixels().height).endArray();
    j.key("view").beginArray().value(v.x).value(v.y).value(v.width).value(v.height).endArray();
    j.key("viewSize").beginArray().value(d.winSize().width).value(d.winSize().height).endArray();
    // Where the keyboard and pad focus stands (view points), when it shows.
    j.key("focus");
    if (Button* b = MenuFocus::isShown() ? MenuFocus::focused() : nullptr) {
        Vec2 c = MenuFocus::centre(*b);
        j.beginArray().value(c.x).value(c.y).endArray();
    } else {
        j.null();
    }
    j.key("globals").beginObject();
    if (writeGlobals) writeGlobals(j);
    j.endObject();
    j.key("layer").beginObject();
    if (layer) layer->writeState(j);
    j.endObject();
    // A modal layer over the screen (a panel that takes the input), front-most.
    Layer* modal = nullptr;
    if (scene)
        for (auto& k : scene->children())
            if (k->isLayer() && k.get() != layer && static_cast<Layer*>(k.get())->isModal()) modal = static_cast<Layer*>(k.get());
    j.key("modal");
    if (modal) {
        j.beginObject();
        j.field("class", modal->className());
        modal->writeState(j);
        j.endObject();
    } else {
        j.null();
    }
    j.endObject();
    if (!writeFile(path, j.str() + "\n")) logWarning("STATE: %s: cannot write the file", path.c_str());
}

void stainPixel(Gfx& gfx, float x, float y) {
    // Window points are window pixels on desktop; GL counts rows from the bottom.
    Size win = Director::get().windowPixels();
    gfx.stain(int(x), int(win.height) - 1 - int(y));
}

void writeShot(const std::string& path, bool wholeWindow) {
    Gfx* gfx = Director::get().gfx();
    ImageRgba img;
    if (!gfx || !(wholeWindow ? gfx->readWindowPixels(img) : gfx->readPixels(img))) {
        logWarning("SHOT: %s: nothing is drawn in this mode (--no-render)", path.c_str());
        return;
    }
    std::vector<uint8_t> png;
    if (!Assets::encodePng(img, png)) {
        logWarning("SHOT: %s: PNG encoding failed", path.c_str());
        return;
    }
    if (!writeFile(path, {reinterpret_cast<const char*>(png.data()), png.size()}))
        logWarning("SHOT: %s: cannot write the file", path.c_str());
}

}  // namespace eng
