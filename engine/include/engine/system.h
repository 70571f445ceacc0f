// What the platform does for the game outside its window: the clipboard, the
// web browser and a share sheet. Each call is traced ("clipboard" {text, ok}, "open_url"
// {url, ok}) and never blocks the frame for long. A run without a display (an
// offscreen or logic-only run) has neither: both answer false. Main thread.
#pragma once

#include <string>

namespace eng {

/// Puts `text` (UTF-8) on the system clipboard; true once it is there.
bool copyToClipboard(const std::string& text);

/// Opens `url` in the player's web browser; true when the platform took it.
/// Only an http or https address of printable characters is opened.
bool openUrl(const std::string& url);

/// Offers `text` to the platform's share sheet, where it has one (a phone's
/// browser; traced as "share_sheet" {text, ok}); true when the sheet was asked
/// for. The desktop has none: false, and nothing is traced.
bool offerToShare(const std::string& text);

/// Whether `url` is one openUrl opens: http or https, printable, under 2 kB.
bool isWebAddress(const std::string& url);

}  // namespace eng
