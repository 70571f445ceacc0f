// Save data: the unlock files and the store loads the screens share.
//
// An unlock file ("vehicles.txt" for the cars, "character.txt" for the
// circuits) lies in the writable directory and holds five flags, one decimal
// int per line, for indices 0 to 4; 1 = owned. Entry 0 is written like the
// others but never consulted: the first car and circuit are always available.
// Main thread only.
#pragma once

inline constexpr const char* kCarsListFile = "vehicles.txt";
inline constexpr const char* kTracksListFile = "character.txt";

/// Makes sure the unlock file `fileName` exists (creating it with the lines
/// 1, 0, 0, 0, 0), then reads up to five whitespace-separated ints from it into
/// `list[0]`..`list[4]`. Entries past the end of the file keep their values; an
/// entry that is not a number is read as 0 and ends the reading; anything
/// after the fifth entry is ignored. If the file cannot be read, `list` is
/// left as it was.
void readUnlockList(const char* fileName, int (&list)[5]);

/// Writes `list` to the unlock file `fileName`, one entry per line, durably:
/// after a kill or a power cut the file holds either the old or the new list.
/// If it cannot be written the old file stays (and one warning says so).
void saveUnlockList(const char* fileName, const int (&list)[5]);

/// A store load: reads the integer `key` (default 0), writes that value
/// straight back and flushes, so the key exists from the first launch on.
int loadStoreKey(const char* key);

/// Writes `value` under `key` and flushes at once.
void saveStoreKey(const char* key, int value);
