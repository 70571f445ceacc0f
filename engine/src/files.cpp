#include "engine/files.h"

#include "engine/log.h"
#include "engine/product.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace eng {

namespace {

// Never destroyed at exit (see Director::get).
std::string& chosenDir() {  // from --data-dir; empty means the default
    static std::string& dir = *new std::string;
    return dir;
}
std::string& resolvedDir() {  // cached path, ends with '/'
    static std::string& dir = *new std::string;
    return dir;
}
bool gResolved = false;

std::string errnoText(int err) { return std::strerror(err); }

std::string parentOf(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

#ifdef __EMSCRIPTEN__
// In the browser the folders are in memory and the save folder is kept in the
// browser's storage: syncing it starts one write of the whole folder there
// (engine/src/web/storage.js), done when the storage says so.
extern "C" void laptap_storage_sync(const char* dir);
extern "C" char* laptap_storage_take_warnings();

bool syncDirectory(const std::string& dir, int*) {
    laptap_storage_sync(dir.c_str());
    return true;
}

bool gStorageFailing = false;
#else
// fsync of a directory makes a rename or a new entry in it survive a power cut.
bool syncDirectory(const std::string& dir, int* err) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) *err = errno;
    if (::close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}
#endif

// mkdir -p; each directory it creates is made durable in its parent.
bool makeDirectories(const std::string& dir, int* err) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *err = ENOTDIR;
        return false;
    }
    std::string parent = parentOf(dir);
    if (parent != dir && !makeDirectories(parent, err)) return false;
    if (::mkdir(dir.c_str(), 0755) != 0) {
        if (errno == EEXIST) return true;
        *err = errno;
        return false;
    }
    return syncDirectory(parent, err);
}

std::string defaultDir() {
#ifdef __EMSCRIPTEN__
    return "/save/";  // the folder the page keeps in the browser's storage
#else
    // A folder of the product's own: never the data root itself.
    const std::string& name = productName();
    assert(!name.empty() && "the game names itself before it asks for its data folder");
    const std::string folder = name.empty() ? "unnamed" : name;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + folder + "/";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/" + folder + "/";
    // Nowhere a player would look: said, once, with the whole path.
    char cwd[4096];
    const std::string here = ::getcwd(cwd, sizeof cwd) ? (std::string(cwd) == "/" ? "" : std::string(cwd)) : ".";
    std::string dir = here + "/" + folder + "-data/";
    logWarning("FILES: neither XDG_DATA_HOME nor HOME is set; the saves go to %s", dir.c_str());
    return dir;
#endif
}

bool writeAll(int fd, std::string_view content, int* err) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

enum class ReadEnd { Done, Error, TooLarge };

// Reads `fd` to its end into `out`, stopping once it holds more than `maxBytes`.
ReadEnd readAll(int fd, size_t maxBytes, std::string& out, int* err) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return ReadEnd::Error;
        }
        if (n == 0) return ReadEnd::Done;
        if (size_t(n) > maxBytes - out.size()) return ReadEnd::TooLarge;
        out.append(buf, size_t(n));
    }
}

// Why the thing at `path` is left alone: its kind when it is not a regular
// file (`mode` from fstat, or 0 to look with lstat), else the open's error.
std::string refusal(const std::string& path, mode_t mode, int err) {
    struct stat st {};
    if (mode == 0 && ::lstat(path.c_str(), &st) == 0) mode = st.st_mode;
    const char* kind = nullptr;
    if (S_ISLNK(mode)) kind = "a symbolic link";
    else if (S_ISDIR(mode)) kind = "a folder";
    else if (S_ISFIFO(mode)) kind = "a FIFO";
    else if (S_ISSOCK(mode)) kind = "a socket";
    else if (S_ISCHR(mode) || S_ISBLK(mode)) kind = "a device";
    if (kind) return std::string("it is ") + kind + ", not a regular file";
    return errnoText(err);
}

constexpr const char* kTempMark = ".tmp-";  // "<file>.tmp-PID-N"
unsigned gTempSerial = 0;

// Removes the temporary files of `path` that processes killed mid-write left
// behind (their PID is gone), once per path and process.
void removeLeftovers(const std::string& path) {
    static std::set<std::string>& swept = *new std::set<std::string>;
    if (!swept.insert(path).second) return;
    const std::string prefix = path.substr(path.rfind('/') + 1) + kTempMark;
    DIR* dir = ::opendir(parentOf(path).c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = name.substr(prefix.size());
        int pid = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (ec != std::errc() || end == rest.data() + rest.size() || *end != '-' || pid <= 0) continue;
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

void setWritableDir(std::string_view dir) {
    chosenDir() = std::string(dir);
    gResolved = false;
}

const std::string& writableDir() {
    if (gResolved) return resolvedDir();
    std::string dir = chosenDir().empty() ? defaultDir() : chosenDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    int err = 0;
    if (!makeDirectories(dir, &err)) {
        logWarning("FILES: cannot create the writable directory %s: %s", dir.c_str(), errnoText(err).c_str());
    }
    resolvedDir() = dir == "/" ? dir : dir + "/";
    gResolved = true;
    return resolvedDir();
}

DirLock lockWritableDir() {
    // Held open for the rest of the process: closing it would let the lock go.
    static int held = -1;
    if (held >= 0) return DirLock::Held;
    const std::string path = writableDir() + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return DirLock::Busy;
    } else if (fd >= 0) {
        held = fd;
        return DirLock::Held;
    }
    logWarning("FILES: cannot lock %s (%s); another copy of the game on the same folder would not be stopped",
               printable(path).c_str(), refusal(path, 0, err).c_str());
    return DirLock::Unlocked;
}

bool writeFileDurably(const std::string& path, std::string_view content, std::string* fault) {
    removeLeftovers(path);
    auto fail = [&](const std::string& why, const char* outcome = "the old file is kept") {
        if (fault) {
            *fault = why;
        } else {
            logWarning("FILES: could not write %s (%s); %s", path.c_str(), why.c_str(), outcome);
        }
        trace::event("file_written", {{"path", path}, {"ok", false}});
        return false;
    };
    // Only what the game could have opened for writing may be replaced: a
    // folder, a FIFO, a link or a write-protected file stays as it is.
    bool replacing = false;
    mode_t oldMode = 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        int err = ::fstat(fd, &st) == 0 ? 0 : errno;
        ::close(fd);
        if (err || !S_ISREG(st.st_mode)) return fail(refusal(path, st.st_mode, err));
        replacing = true;
        oldMode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(refusal(path, 0, errno));
    }

    std::string temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(gTempSerial++);
        // O_EXCL never opens what is already there, a planted link included.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return fail(std::string("create failed: ") + errnoText(errno));
    if (replacing) ::fchmod(fd, oldMode);  // best effort: the content matters, not the bits
    const char* step = "write";
    int err = 0;
    bool ok = writeAll(fd, content, &err);
    if (ok) {
        step = "sync";
        if (::fsync(fd) != 0) {
            err = errno;
            ok = false;
        }
    }
    // close can report a late write error (NFS, quota): it counts.
    if (::close(fd) != 0 && ok) {
        step = "close";
        err = errno;
        ok = false;
    }
    if (ok) {
        step = "rename";
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            err = errno;
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(std::string(step) + " failed: " + errnoText(err));
    }
    if (!syncDirectory(parentOf(path), &err)) {
        return fail("directory sync failed: " + errnoText(err), "the new content is in place but may not survive a power cut");
    }
    trace::event("file_written", {{"path", path}, {"ok", true}});
    return true;
}

#ifdef __EMSCRIPTEN__
void reportStorageLoad() {
    char* text = laptap_storage_take_warnings();
    if (!text) return;
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        std::string one(line, end ? size_t(end - line) : std::strlen(line));
        logWarning("%s", printable(one, 1024).c_str());
        line = end ? end + 1 : line + one.size();
    }
    std::free(text);
}
#endif

SaveFileRead readSaveFile(const std::string& path, size_t maxBytes) {
    SaveFileRead result;
    auto refuse = [&](mode_t mode, int err) {
        result.status = SaveFileRead::Status::Refused;
        result.fault = refusal(path, mode, err);
        return result;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        return refuse(0, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return refuse(0, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(st.st_mode, 0);
    }
    int err = 0;
    ReadEnd end = readAll(fd, maxBytes, result.content, &err);
    ::close(fd);
    if (end == ReadEnd::Error) return refuse(st.st_mode, err);
    result.status = end == ReadEnd::TooLarge ? SaveFileRead::Status::TooLarge : SaveFileRead::Status::Read;
    if (end == ReadEnd::TooLarge) result.content.clear();
    return result;
}

}  // namespace eng

#ifdef __EMSCRIPTEN__
// The browser's storage has applied sync `serial` of the save folder, or failed
// to (storage.js): said once until a sync succeeds again.
extern "C" EMSCRIPTEN_KEEPALIVE void laptap_storage_synced(int serial, int ok, const char* fault) {
    eng::trace::event("storage_synced", {{"sync", serial}, {"ok", ok != 0}});
    if (ok) {
        eng::gStorageFailing = false;
    } else if (!eng::gStorageFailing) {
        eng::gStorageFailing = true;
        eng::logWarning("STORAGE: the saves could not be written to the browser's storage (%s); the game keeps them "
                        "and writes them all with the next save",
                        eng::printable(fault ? fault : "", 512).c_str());
    }
}
#endif
