#include "engine/store.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/product.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>  // also renameat2 and RENAME_NOREPLACE (glibc)
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// The first line: the product's name, then the format's version.
std::string header() { return productName() + "-store 1\n"; }
constexpr std::string_view kChecksumTag = "crc32 ";
constexpr size_t kMaxKeyLength = 64;
// Far beyond any real store; a bigger file is not ours and is not read whole.
constexpr size_t kMaxFileBytes = 1 << 20;

// Keys go into the file unescaped. A blank or line break in one would split its "KEY VALUE" line
// wrongly, so the same test guards both set and the parser.
bool validKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    for (char c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Strict decimal: what std::to_chars writes and nothing else (no '+', no
// leading zeros, no spaces), within int range.
std::optional<int> parseInt(std::string_view s) {
    // Only the sign is cut off for the leading zero test: "-07" is refused, "-7" and "0" pass, and
    // a lone "-" leaves no digits. from_chars then reads the whole text and refuses 2147483648 as
    // out of range.
    std::string_view digits = s.substr(!s.empty() && s[0] == '-' ? 1 : 0);
    if (digits.empty() || (digits[0] == '0' && digits.size() > 1) || s == "-0") return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Reads the file format of store.h; on any fault returns false and says what.
bool parseStore(std::string_view text, std::map<std::string, int, std::less<>>& out, std::string& fault) {
    const std::string firstLine = header();
    if (text.substr(0, firstLine.size()) != firstLine) {
        fault = text.empty() ? "the file is empty"
                             : "the first line is not \"" + firstLine.substr(0, firstLine.size() - 1) + "\"";
        return false;
    }
    if (text.back() != '\n') {
        fault = "the last line is cut off";
        return false;
    }
    size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    std::string_view last = text.substr(lastStart, text.size() - 1 - lastStart);
    if (lastStart < firstLine.size() || last.substr(0, kChecksumTag.size()) != kChecksumTag ||
        last.size() != kChecksumTag.size() + 8) {
        fault = "the checksum line is missing";
        return false;
    }
    if (hex8(crc32(text.substr(0, lastStart))) != last.substr(kChecksumTag.size())) {
        fault = "the checksum does not match";
        return false;
    }
    std::map<std::string, int, std::less<>> values;
    size_t pos = firstLine.size();
    while (pos < lastStart) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        size_t space = line.find(' ');
        std::string_view key = line.substr(0, space);
        std::optional<int> value;
        if (space != std::string_view::npos) value = parseInt(line.substr(space + 1));
        if (!validKey(key) || !value) {
            fault = "a line is not \"KEY VALUE\"";
            return false;
        }
        if (!values.emplace(std::string(key), *value).second) {
            fault = "a key appears twice";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

std::string formatStore(const std::map<std::string, int, std::less<>>& values) {
    std::string text = header();
    for (const auto& [key, value] : values) {
        text += key;
        text += ' ';
        text += std::to_string(value);
        text += '\n';
    }
    uint32_t sum = crc32(text);
    text += kChecksumTag;
    text += hex8(sum);
    text += '\n';
    return text;
}

// rename() that never replaces what is at `to`: 0, or -1 with errno (EEXIST
// when something is there; EINVAL or ENOSYS where the file system cannot).
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
    // The browser's file system is this thread's alone: nothing can come
    // between the look and the rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
#else
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
}

constexpr int kDamagedKept = 3;  // the newest damaged copies; older ones go

// The number of a damaged copy's name: "store.txt.damaged" is 1,
// "store.txt.damaged-N" is N; 0 for any other name.
long damagedNumber(std::string_view name, std::string_view base) {
    if (name.substr(0, base.size()) != base) return 0;
    std::string_view rest = name.substr(base.size());
    if (rest.empty()) return 1;
    if (rest[0] != '-' || rest.size() < 2 || rest[1] == '0') return 0;
    long n = 0;
    auto [end, ec] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), n);
    return ec == std::errc() && end == rest.data() + rest.size() && n > 1 ? n : 0;
}

// The damaged copies of `path` already kept, by number.
std::map<long, std::string> damagedCopies(const std::string& path) {
    std::map<long, std::string> copies;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string base = path.substr(slash + 1) + ".damaged";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (long n = damagedNumber(entry->d_name, base)) copies[n] = folder + entry->d_name;
        ::closedir(dir);
    }
    return copies;
}

// Moves a bad store file out of the way under a number after every copy kept
// already, never replacing one, then lets go of all but the kDamagedKept
// newest. Returns the new name, or "" if it could not be moved.
std::string keepAside(const std::string& path, std::string& why) {
    const std::map<long, std::string> kept = damagedCopies(path);
    long n = kept.empty() ? 1 : kept.rbegin()->first + 1;
    std::string aside;
    for (int attempt = 0; attempt < 100 && aside.empty(); ++attempt, ++n) {
        std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (renameNoReplace(path, name) == 0) {
            aside = name;
            break;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) {
            why = std::strerror(errno);
            return "";
        }
        // The file system cannot rename without replacing: a hard link cannot
        // replace either.
        if (::link(path.c_str(), name.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                why = std::strerror(errno);
                return "";
            }
            aside = name;
            break;
        }
        if (errno == EEXIST) continue;
        why = std::strerror(errno);
        return "";
    }
    if (aside.empty()) {
        why = "no free name for it";
        return "";
    }
    for (const auto& [number, name] : kept)
        if (number <= n - kDamagedKept) ::unlink(name.c_str());
    return aside;
}

}  // namespace

// The common CRC-32, low bit first: "123456789" gives cbf43926. Stores already saved depend on it,
// and any change here would make them count as damaged.
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Store::Store(StoreDesc desc) : path_(std::move(desc.path)) {}

// An empty path means the default one, looked up on first use and then kept. The directory is
// joined as it is, so it has to end in a separator.
const std::string& Store::path() {
    if (path_.empty()) path_ = writableDir() + "store.txt";
    return path_;
}

void Store::load() {
    if (loaded_) return;
    loaded_ = true;
    if (productName().empty()) {
        // Its first line would not be the game's: neither read nor written.
        assert(!"the game names itself before it opens its store");
        refused_ = true;
        logWarning("STORE: %s: the product has no name; playing on with the defaults", path().c_str());
        return;
    }
    SaveFileRead file = readSaveFile(path(), kMaxFileBytes);
    std::string fault;
    switch (file.status) {
    case SaveFileRead::Status::Missing: return;  // first launch: no store yet
    case SaveFileRead::Status::Refused:
        // Not ours to judge or replace: the coins in it are still the player's.
        refused_ = true;
        logWarning("STORE: %s cannot be read (%s); playing on with the defaults, and nothing is written over it",
                   path_.c_str(), file.fault.c_str());
        return;
    case SaveFileRead::Status::TooLarge: fault = "larger than " + std::to_string(kMaxFileBytes) + " bytes"; break;
    case SaveFileRead::Status::Read:
        if (parseStore(file.content, values_, fault)) {
            lastText_ = std::move(file.content);
            return;
        }
        break;
    }
    values_.clear();
    std::string why;
    std::string aside = keepAside(path_, why);
    if (!aside.empty()) {
        logWarning("STORE: %s is damaged (%s); starting from defaults, the file is kept as %s (the %d newest "
                   "damaged copies are kept, older ones removed)",
                   path_.c_str(), fault.c_str(), aside.c_str(), kDamagedKept);
    } else {
        logWarning("STORE: %s is damaged (%s); starting from defaults, and it could not be kept aside (%s) so "
                   "the next save replaces it",
                   path_.c_str(), fault.c_str(), why.c_str());
    }
}

// The fallback is only returned, not stored, so it does not reach the file.
int Store::get(std::string_view key, int fallback) {
    load();
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Store::set(std::string_view key, int value) {
    assert(validKey(key) && "store keys are 1-64 characters of [A-Za-z0-9_.-]");
    if (!validKey(key)) return;
    load();
    trace::event("store_write", {{"key", key}, {"value", value}});
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
        unsaved_.emplace(key);
    } else if (it->second != value) {
        it->second = value;
        unsaved_.emplace(key);
    }
}

void Store::erase(std::string_view key) {
    load();
    auto it = values_.find(key);
    if (it == values_.end()) return;
    trace::event("store_erase", {{"key", key}});
    values_.erase(it);
    unsaved_.emplace(key);
}

bool Store::flush() {
    load();
    bool ok = !refused_;
    if (ok && !unsaved_.empty()) {
        std::string text = formatStore(values_);
        ok = writeFileDurably(path(), text);
        if (ok) {
            unsaved_.clear();
            lastText_ = std::move(text);
        }
    }
    trace::event("store_flush", {{"ok", ok}});
    return ok;
}

void Store::reload() {
    if (!loaded_) {
        load();
        return;
    }
    if (refused_) return;
    SaveFileRead file = readSaveFile(path(), kMaxFileBytes);
    std::map<std::string, int, std::less<>> stored;
    switch (file.status) {
    case SaveFileRead::Status::Missing: break;  // the saves were deleted: storage holds nothing
    case SaveFileRead::Status::Read: {
        std::string fault;
        if (file.content == lastText_) return;
        if (!parseStore(file.content, stored, fault)) return;
        break;
    }
    case SaveFileRead::Status::Refused:
    case SaveFileRead::Status::TooLarge: return;
    }
    for (auto it = values_.begin(); it != values_.end();) {
        if (!unsaved_.count(it->first) && !stored.count(it->first)) it = values_.erase(it);
        else ++it;
    }
    for (auto& [key, value] : stored)
        if (!unsaved_.count(key)) values_[key] = value;
    lastText_ = std::move(file.content);
}

Store& store() {
    static Store* gameStore = nullptr;  // never destroyed at exit: see Director::get
    std::string path = writableDir() + "store.txt";
    if (!gameStore || gameStore->path() != path) {
        delete gameStore;
        gameStore = new Store(StoreDesc{std::move(path)});
    }
    return *gameStore;
}

}  // namespace eng
