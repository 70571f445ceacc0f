// The desktop's clipboard and browser, through SDL.
#include "engine/system.h"

#include "engine/log.h"

#include <SDL.h>

#include <cstring>

namespace eng {

namespace {

// A window on a real display: the offscreen and dummy drivers have neither a
// clipboard nor a desktop to open a browser on.
bool hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool isWebAddress(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return url.size() < 2048;
}

}  // namespace

bool copyToClipboard(const std::string& text) {
    bool ok = hasDisplay() && SDL_SetClipboardText(text.c_str()) == 0;
    trace::event("clipboard", {{"text", text}, {"ok", ok}});
    return ok;
}

bool openUrl(const std::string& url) {
    bool ok = hasDisplay() && isWebAddress(url) && SDL_OpenURL(url.c_str()) == 0;
    trace::event("open_url", {{"url", url}, {"ok", ok}});
    return ok;
}

}  // namespace eng
