// Save data: the unlock files, the store loads the screens share, and
// purchases.
//
// An unlock file ("vehicles.txt" for the cars, "character.txt" for the
// circuits) lies in the writable directory and holds five flags, one decimal
// int per line, for indices 0 to 4; 1 = owned. Entry 0 is written like the
// others but never consulted: the first car and circuit are always available.
//
// A save file that is there but cannot be used (no read permission; a folder,
// FIFO or symbolic link in its place) is never replaced: the game plays on
// with what it has in memory and says so in one warning line per file.
// Main thread only.
#pragma once

// The store's keys: the bank, the best score, the chosen car and circuit.
inline constexpr const char* kStoreKeys[] = {"Distance", "HIGHSCORE", "CarChoose", "TrackChoose"};

inline constexpr const char* kCarsListFile = "vehicles.txt";
inline constexpr const char* kTracksListFile = "character.txt";

/// Makes sure the unlock file `fileName` exists (creating it with the lines
/// 1, 0, 0, 0, 0), then reads up to five whitespace-separated ints from it into
/// `list[0]`..`list[4]`. Entries past the end of the file keep their values; an
/// entry that is not a number is read as 0 and ends the reading; anything
/// after the fifth entry is ignored. If the file cannot be created or read,
/// `list` is left as it was.
void readUnlockList(const char* fileName, int (&list)[5]);

/// Writes `list` to the unlock file `fileName`, one entry per line, durably:
/// after a kill or a power cut the file holds either the old or the new list.
/// A file that is there but cannot be read is left as it is. True when the
/// new list is on storage; otherwise the old file stays (and one warning says
/// so).
bool saveUnlockList(const char* fileName, const int (&list)[5]);

/// Buys entry `index` (1 to 4) of the unlock file `fileName` (kCarsListFile or
/// kTracksListFile) for `price` coins out of the bank as stored at this moment
/// (another copy of the game may have spent or won coins since this one read
/// it; `bank` takes the stored value first, bought or not): the flag is saved first,
/// the bank only once the flag is safely in the file, and a kill at any
/// instant leaves the purchase whole or not done at all (the store holds it as
/// "purchase.FILE.INDEX" while it is in flight; the next launch completes or
/// drops it).
///
/// True when bought: `list` is the file's flags with `list[index]` = 1, and
/// `bank` has lost `price`, in memory and on storage (and if the entry turns
/// out to be owned in the file already, `list` follows the file and nothing is
/// charged). False changes nothing on storage: the stored bank < `price`, or
/// the flag or the bank could not be saved (the file or the store cannot be
/// read or written; a warning says which). Either way the screen shows its
/// refusal on false. The in-memory flag is the caller's to test beforehand.
bool buyUnlock(const char* fileName, int (&list)[5], int index, int price, int& bank);

/// Adds `coinsWon` to the bank as stored at this moment (not as this copy of
/// the game last read it: another may have spent or won coins since), writes
/// it under "Distance" and flushes. Returns the new bank, which `total` takes.
/// A race passes the coins it won since it last saved; a menu's select passes
/// 0 and so writes the bank back as it stands. `added`, if given, receives
/// what the bank really gained (less than `coinsWon` where it tops out).
int saveBank(int coinsWon, int* added = nullptr);

/// A store load: reads the integer `key` (default 0), writes that value
/// straight back and flushes, so the key exists from the first launch on.
int loadStoreKey(const char* key);

/// Writes `value` under `key` and flushes at once.
void saveStoreKey(const char* key, int value);
