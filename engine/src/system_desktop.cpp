// The desktop's clipboard and browser, through SDL; it has no share sheet.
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

bool offerToShare(const std::string&) { return false; }

}  // namespace eng
