// The persistent key-value store: named 32-bit integers kept between launches.
//
// The game's store lives in the writable directory as "store.txt". Values are
// held in memory; set() changes only memory and flush() puts every key on
// storage durably (see eng::writeFileDurably), so a kill or a power cut at any
// instant leaves either the previous flush or this one, never a mix. reload()
// takes up what another writer flushed since (the game reloads before each
// change it makes, so that it changes the coins as stored, not as it read
// them at its start).
//
// File format, ASCII, one entry per line, keys in byte order, after a first
// line of the product's name (engine/product.h) and the format's version:
//     laptap-store 1
//     Distance 12
//     HIGHSCORE 3
//     crc32 be2addbb
// The last line is the CRC-32 (IEEE) of every byte before it, in lower-case
// hex. A file that is damaged (any other shape, a wrong checksum, over 1 MB)
// gives the defaults, one warning, and is renamed aside to "store.txt.damaged"
// (or "store.txt.damaged-N", N one more than the newest kept): it is never
// overwritten, and only the three newest damaged copies are kept.
// A "store.txt" that cannot be read at all (no permission; a folder, FIFO,
// device or symbolic link in its place) is not damaged: it gives the defaults
// and one warning, and nothing is written over it for the life of the Store
// (every flush fails).
//
// The game's keys: "Distance" (the coin bank), "HIGHSCORE", "CarChoose" and
// "TrackChoose", and while a purchase is in flight "purchase.FILE.INDEX BANK":
// entry INDEX of the unlock file FILE is being bought, leaving BANK coins (see
// buyUnlock in app/save_data.h; the next launch completes or drops it).
//
// Keys are 1 to 64 characters from [A-Za-z0-9_.-]; anything else is a
// programmer's mistake (assert; ignored in release builds).
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace eng {

struct StoreDesc {
    /// Full path of the store file; empty means writableDir() + "store.txt".
    std::string path;
};

class Store {
public:
    explicit Store(StoreDesc desc = {});

    /// The value of `key`, or `fallback` when the key was never set.
    int get(std::string_view key, int fallback = 0);
    /// Sets `key` in memory; it reaches storage at the next flush().
    /// Traced as "store_write" {key, value}.
    void set(std::string_view key, int value);
    /// Removes `key` in memory; it leaves storage at the next flush().
    /// Traced as "store_erase" {key} when the key was there.
    void erase(std::string_view key);
    /// Writes all keys durably if anything changed since the last successful
    /// flush. True when storage holds every key; on failure the old file is
    /// kept, one warning is logged, and the next flush tries again. Always
    /// false, writing nothing, when the file could not be read.
    /// Traced as "store_flush" {ok}.
    bool flush();

    /// Takes up what storage holds now, as another copy of the game (or
    /// another tab of the browser) may have flushed since: every key not set
    /// or erased here since the last successful flush gets its stored value,
    /// or goes if storage no longer holds it. A store file that cannot be read
    /// or is damaged now changes nothing in memory. Not traced: it writes
    /// nothing.
    void reload();

    /// The store file's path (resolved on first use).
    const std::string& path();

private:
    void load();

    std::string path_;
    std::map<std::string, int, std::less<>> values_;
    std::set<std::string, std::less<>> unsaved_;  // set or erased since the last successful flush
    std::string lastText_;  // the file as last read or written, so that reload() sees a change
    bool loaded_ = false;
    bool refused_ = false;  // the file is there but could not be read: never write over it
};

/// The game's store in the writable directory, opened on first use, and
/// opened afresh if the writable directory is changed (eng::setWritableDir).
Store& store();

/// CRC-32 (IEEE 802.3, as zlib's crc32) of `bytes`.
uint32_t crc32(std::string_view bytes);

}  // namespace eng
