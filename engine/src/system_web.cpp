// The browser's clipboard, tabs and share sheet. Each asks the browser at once
// and returns: what the browser then does (a permission prompt, the sheet
// closed unused) is its own.
#include "engine/system.h"

#include "engine/log.h"

#include <emscripten/emscripten.h>

namespace eng {

namespace {

EM_JS(int, page_copy, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(() => {});
    return 1;
});

EM_JS(int, page_open, (const char* url), {
    const tab = window.open(UTF8ToString(url), '_blank');
    if (!tab) return 0;
    tab.opener = null;
    return 1;
});

EM_JS(int, page_share, (const char* text), {
    const shared = {title: document.title, text: UTF8ToString(text)};
    if (!navigator.share || (navigator.canShare && !navigator.canShare(shared))) return 0;
    navigator.share(shared).catch(() => {});  // the player may close the sheet
    return 1;
});

}  // namespace

bool copyToClipboard(const std::string& text) {
    bool ok = page_copy(text.c_str()) != 0;
    trace::event("clipboard", {{"text", text}, {"ok", ok}});
    return ok;
}

bool openUrl(const std::string& url) {
    bool ok = isWebAddress(url) && page_open(url.c_str()) != 0;
    trace::event("open_url", {{"url", url}, {"ok", ok}});
    return ok;
}

bool offerToShare(const std::string& text) {
    bool ok = page_share(text.c_str()) != 0;
    trace::event("share_sheet", {{"text", text}, {"ok", ok}});
    return ok;
}

}  // namespace eng
