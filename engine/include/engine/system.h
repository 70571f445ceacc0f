// What the platform does for the game outside its window: the clipboard and
// the web browser. Each call is traced ("clipboard" {text, ok}, "open_url"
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

}  // namespace eng
