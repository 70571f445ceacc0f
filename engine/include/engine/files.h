// The application's writable directory and durable file writes.
//
// The writable directory holds everything the game keeps between launches (the
// store, the unlock files). It is `--data-dir DIR` when the host passed one,
// otherwise "$XDG_DATA_HOME/NAME/", otherwise "~/.local/share/NAME/", NAME the
// product's (engine/product.h; "laptap"), and with neither variable set
// "NAME-data/" in the current folder (one warning says where). It is created,
// with any missing parents, the first time it is asked for.
//
// Main thread only. Two processes are kept off one directory by
// lockWritableDir(); nothing else here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

/// Chooses the writable directory (the host's `--data-dir DIR`). An empty text
/// goes back to the default. Takes effect for the next writableDir() call.
void setWritableDir(std::string_view dir);

/// The writable directory's path, always ending with '/'. Created on first use;
/// if it cannot be created, one warning is logged and the path is still
/// returned, so later reads find nothing and writes fail (and say so).
const std::string& writableDir();

/// What lockWritableDir() found.
enum class DirLock {
    Held,      // this process alone uses the writable directory now
    Busy,      // another live process holds it
    Unlocked,  // it cannot be locked (no such folder, no write permission, a file
               // system without locks): the run goes on unguarded, one warning said so
};

/// Takes the writable directory for this process alone, until the process
/// ends (by a kill too: the lock, an flock on its file ".lock", goes with the
/// last descriptor, so a dead holder never blocks the next launch). A second
/// copy of the game on the same folder sees Busy and must stop before it reads
/// or writes anything else there; copies on different folders never meet. A
/// desktop habit: a phone runs one copy of an app.
DirLock lockWritableDir();

/// Replaces the file at `path` with `content` so that, whatever instant the
/// process is killed or the power fails, the file holds either its old content
/// or the new one in full: a temporary file beside it ("<path>.tmp-PID-N",
/// created exclusively, never through a link) is written, synced, renamed over
/// `path`, and the directory is synced. The new file keeps the old one's
/// permission bits. Two processes writing the same folder never share a
/// temporary file; ones left by processes that were killed are removed the
/// first time this process writes the same path.
///
/// A `path` that exists but is not a regular file the game could open for
/// writing (a symbolic link, a folder, a FIFO, a file without write
/// permission) is never replaced: nothing is written and false is returned.
///
/// Returns true once the new content is on storage. On failure the old file is
/// left as it was (unless only the final directory sync failed: then the new
/// content is in place but may not survive a power cut) and false is returned;
/// the fault goes to `fault` if given, otherwise one warning naming the file
/// and the fault is logged. Traced as "file_written" {path, ok}.
bool writeFileDurably(const std::string& path, std::string_view content, std::string* fault = nullptr);

/// What reading a save file found.
struct SaveFileRead {
    enum class Status {
        Read,      // `content` holds the whole file
        Missing,   // there is no such file (a first launch)
        Refused,   // something is there that the game must leave alone; `fault` says what
        TooLarge,  // a regular file longer than the limit: not one of ours
    };
    Status status = Status::Missing;
    std::string content;
    std::string fault;
};

/// Reads the save file at `path` (the store, an unlock file) whole. It never
/// blocks and never follows a link: only a regular file that can be opened and
/// read is read; a symbolic link, a folder, a FIFO, a device or a file without
/// read permission is Refused.
SaveFileRead readSaveFile(const std::string& path, size_t maxBytes);

#ifdef __EMSCRIPTEN__
/// In the browser the writable directory is /save, kept in the browser's
/// storage (engine/src/web/storage.js): each directory sync of a durable write
/// is one write of the whole folder there, traced as "storage_synced" {sync,
/// ok} when the storage says it is done. This says, in warnings, what the
/// page could not restore into /save before the game started.
void reportStorageLoad();
#endif

}  // namespace eng
