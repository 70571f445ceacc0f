#include "engine/files.h"

#include "engine/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

std::string gChosenDir;    // from --data-dir; empty means the default
std::string gResolvedDir;  // cached path, ends with '/'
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
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/laptap/";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/laptap/";
    return "./laptap-data/";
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

}  // namespace

void setWritableDir(std::string_view dir) {
    gChosenDir = std::string(dir);
    gResolved = false;
}

const std::string& writableDir() {
    if (gResolved) return gResolvedDir;
    std::string dir = gChosenDir.empty() ? defaultDir() : gChosenDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    int err = 0;
    if (!makeDirectories(dir, &err)) {
        logWarning("FILES: cannot create the writable directory %s: %s", dir.c_str(), errnoText(err).c_str());
    }
    gResolvedDir = dir == "/" ? dir : dir + "/";
    gResolved = true;
    return gResolvedDir;
}

bool writeFileDurably(const std::string& path, std::string_view content) {
    const std::string temp = path + ".tmp";
    const char* step = "create";
    int err = 0;
    bool renamed = false;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno;
    } else {
        bool ok = true;
        step = "write";
        if (!writeAll(fd, content, &err)) ok = false;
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
            if (::rename(temp.c_str(), path.c_str()) == 0) {
                renamed = true;
            } else {
                err = errno;
            }
        }
        if (!renamed) ::unlink(temp.c_str());
    }
    if (!renamed) {
        logWarning("FILES: could not write %s (%s failed: %s); the old file is kept", path.c_str(), step,
                   errnoText(err).c_str());
        trace::event("file_written", {{"path", path}, {"ok", false}});
        return false;
    }
    if (!syncDirectory(parentOf(path), &err)) {
        logWarning("FILES: wrote %s but could not sync its directory (%s); it may not survive a power cut",
                   path.c_str(), errnoText(err).c_str());
        trace::event("file_written", {{"path", path}, {"ok", false}});
        return false;
    }
    trace::event("file_written", {{"path", path}, {"ok", true}});
    return true;
}

std::optional<std::string> readWholeFile(const std::string& path, std::string* error, size_t maxBytes) {
    auto fail = [&](int err) -> std::optional<std::string> {
        if (error) *error = err == ENOENT ? "" : errnoText(err);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(err);
        }
        if (n == 0) break;
        if (size_t(n) > maxBytes - out.size()) {
            ::close(fd);
            if (error) *error = "larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        out.append(buf, size_t(n));
    }
    ::close(fd);
    if (error) error->clear();
    return out;
}

}  // namespace eng
