// Our own settings, kept apart from the game's store keys and unlock files:
// what the desktop player set (the sound switch, the window) and small flags,
// in "settings.txt" in the writable directory, one "name value" a line. A
// missing file or name gives the default; a damaged line gives the default
// for its value and one warning for the file, and the file is written again
// whole at the next change. It is read like the other save files: a link, a
// FIFO or a folder in its place is neither followed nor waited on nor
// replaced (one warning; the values then live in memory for the run).
// Main thread only.
#pragma once

/// The value `name` holds, or `fallback` when it was never set. Names are
/// words of [A-Za-z0-9_].
int settingValue(const char* name, int fallback = 0);

/// The same for a value that must lie in lo..hi: one outside gives
/// `fallback` and one warning.
int settingInRange(const char* name, int fallback, int lo, int hi);

/// Sets the value; the file is written durably, whole, only when it changes.
void setSettingValue(const char* name, int value);

/// Forgets what was read, so the next read looks at the file again (a test
/// that changes the writable directory).
void forgetSettings();

/// The names of what the player set.
namespace setting {
inline constexpr const char* kSoundOn = "soundOn";  // 1 or 0: the garage's sound switch
inline constexpr const char* kWindowWidth = "windowWidth";    // points, the window when not on the whole screen
inline constexpr const char* kWindowHeight = "windowHeight";
inline constexpr const char* kFullscreen = "fullscreen";      // 1 or 0
}  // namespace setting
