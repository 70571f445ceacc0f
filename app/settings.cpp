/*
 * Keeps named integer flags in one in-memory map, filled from a text file on first use and written
 * out whole on a set. Getter and setter both go through load(), which reads the file once until
 * forgetSettings() lowers the loaded flag. A refused or oversized file sets keepFile, which holds
 * back the writes until the next load.
 */
#include "settings.h"

#include "engine/files.h"
#include "engine/log.h"

#include <cassert>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr const char* kSettingsFile = "settings.txt";
constexpr size_t kMaxBytes = 64 * 1024;  // a few flags; anything bigger is not ours

struct Settings {
    bool loaded = false;
    bool keepFile = false;  // something is there that is not ours to replace
    std::map<std::string, int> values;
};

Settings& settings() {
    static Settings s;
    return s;
}

std::string path() { return eng::writableDir() + kSettingsFile; }

bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

void load() {
    Settings& s = settings();
    if (s.loaded) return;
    // Set before the read, so a missing or refused file is not tried again at each lookup.
    s.loaded = true;
    s.keepFile = false;
    s.values.clear();
    // Read like the other save files: never blocking, never through a link.
    eng::SaveFileRead file = eng::readSaveFile(path(), kMaxBytes);
    switch (file.status) {
    case eng::SaveFileRead::Status::Missing: return;
    case eng::SaveFileRead::Status::Refused:
        s.keepFile = true;
        eng::logWarning("SETTINGS: %s cannot be read (%s); using the defaults and leaving it as it is",
                        path().c_str(), file.fault.c_str());
        return;
    case eng::SaveFileRead::Status::TooLarge:
        s.keepFile = true;
        eng::logWarning("SETTINGS: %s is not a settings file (larger than %zu bytes); using the defaults and "
                        "leaving it as it is",
                        path().c_str(), kMaxBytes);
        return;
    case eng::SaveFileRead::Status::Read: break;
    }
    std::istringstream in(file.content);
    std::string name;
    long long value = 0;
    // Filled apart from the live map, so one bad line discards the good lines before it too.
    std::map<std::string, int> read;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string rest;
        // "a 5" passes; "a", "a 5 6" and "a 3000000000" do not, the last fitting a long long but
        // not an int.
        if (!(words >> name >> value) || (words >> rest) || !validName(name) || value < INT32_MIN ||
            value > INT32_MAX) {
            eng::logWarning("SETTINGS: %s: damaged; using the defaults", path().c_str());
            return;
        }
        read[name] = int(value);
    }
    s.values = std::move(read);
}

}  // namespace

int settingValue(const char* name) {
    load();
    auto it = settings().values.find(name);
    return it == settings().values.end() ? 0 : it->second;
}

void setSettingValue(const char* name, int value) {
    assert(validName(name));
    // Must come first: the text below is built from the whole map, and flags not yet read would be
    // missing from it.
    load();
    settings().values[name] = value;
    if (settings().keepFile) return;  // kept in memory for this run only
    std::string text;
    for (auto& [k, v] : settings().values) text += k + " " + std::to_string(v) + "\n";
    eng::writeFileDurably(path(), text);
}

// The old values stay until the next load() clears them together with keepFile.
void forgetSettings() { settings().loaded = false; }
