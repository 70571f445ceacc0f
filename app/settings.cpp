/*
 * Holds named integers in one map for the whole process, filled from a text file on first use. The
 * getters and the setter call load first, which does nothing once the loaded flag is up. A change
 * goes into the map and then, unless keepFile forbids it, the whole map is written out again.
 * forgetSettings lowers the flag so that the next call reads afresh.
 */
#include "settings.h"

#include "engine/files.h"
#include "engine/log.h"

#include <cassert>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr const char* kSettingsFile = "settings.txt";
constexpr size_t kMaxBytes = 64 * 1024;  // a few flags; anything bigger is not ours

struct Settings {
    bool loaded = false;
    bool keepFile = false;  // something is there that is not ours to replace
    std::map<std::string, int> values;
    std::set<std::string> warnedRange;  // values already said to be out of range
};

Settings& settings() {
    static Settings& s = *new Settings;  // never destroyed, as the engine's own: see eng::Director::get
    return s;
}

std::string path() { return eng::writableDir() + kSettingsFile; }

// A name without spaces is what lets a line "name value" split back into exactly two words.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

void load() {
    Settings& s = settings();
    if (s.loaded) return;
    // Raised before the read, so a missing or refused file also counts as loaded: it is not tried
    // again, and its warning not repeated, at each lookup.
    s.loaded = true;
    s.keepFile = false;
    s.values.clear();
    s.warnedRange.clear();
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
    // A damaged line costs only its own value; one warning tells them all.
    std::istringstream in(file.content);
    int lineNumber = 0, damaged = 0, firstDamaged = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string name, rest;
        long long value = 0;
        // The value is read as long long so that one beyond int, such as 3000000000, is caught
        // before the cast. A third word on the line makes it damaged as well.
        if (!(words >> name >> value) || (words >> rest) || !validName(name) || value < INT32_MIN ||
            value > INT32_MAX) {
            if (damaged++ == 0) firstDamaged = lineNumber;
            continue;
        }
        // When a name appears twice, the later line wins.
        s.values[name] = int(value);
    }
    if (damaged > 0)
        eng::logWarning("SETTINGS: %s: %d damaged line%s (the first is line %d); %s the default%s",
                        eng::printable(path()).c_str(), damaged, damaged == 1 ? "" : "s", firstDamaged,
                        damaged == 1 ? "its value is" : "their values are", damaged == 1 ? "" : "s");
}

}  // namespace

int settingValue(const char* name, int fallback) {
    load();
    auto it = settings().values.find(name);
    return it == settings().values.end() ? fallback : it->second;
}

int settingInRange(const char* name, int fallback, int lo, int hi) {
    int v = settingValue(name, fallback);
    if (v >= lo && v <= hi) return v;
    // The insert succeeds only the first time for a name, so a value looked up again and again
    // warns once until the file is reloaded. With a range of 0 to 1 and a fallback of 1, a stored
    // 7 gives 1, but the 7 stays in the map.
    if (settings().warnedRange.insert(name).second)
        eng::logWarning("SETTINGS: %s: %s %d is not %d to %d; using %d", eng::printable(path()).c_str(), name, v, lo,
                        hi, fallback);
    return fallback;
}

void setSettingValue(const char* name, int value) {
    assert(validName(name));
    load();
    auto it = settings().values.find(name);
    // An equal value costs no write; a name not yet stored is written even if its value equals the
    // callers' fallback.
    if (it != settings().values.end() && it->second == value) return;
    settings().values[name] = value;
    if (settings().keepFile) return;  // kept in memory for this run only
    std::string text;
    // The map holds only the lines that parsed, so damaged ones disappear with this write, and the
    // names come out sorted.
    for (auto& [k, v] : settings().values) text += k + " " + std::to_string(v) + "\n";
    eng::writeFileDurably(path(), text);
}

// The old values stay in the map until the next load clears them; those kept in memory only are
// then lost.
void forgetSettings() { settings().loaded = false; }
