// Our own settings, kept apart from the game's store keys and unlock files:
// small flags of the desktop game, in "settings.txt" in the writable
// directory, one "name value" a line. A missing file is all zeros; a damaged
// one gives one warning and reads as zeros (it is rewritten at the next set).
// It is read like the other save files: a link, a FIFO or a folder in its
// place is neither followed nor waited on nor replaced (one warning; the flags
// then live in memory for the run).
// Main thread only.
#pragma once

/// The flag `name` (0 when never set). Names are words of [A-Za-z0-9_].
int settingValue(const char* name);

/// Sets the flag and writes the file durably at once.
void setSettingValue(const char* name, int value);

/// Forgets what was read, so the next read looks at the file again (a test
/// that changes the writable directory).
void forgetSettings();
