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
    s.loaded = true;
    s.values.clear();
    std::string error;
    auto text = eng::readWholeFile(path(), &error, kMaxBytes);
    if (!text) {
        if (!error.empty()) eng::logWarning("SETTINGS: %s: %s; using the defaults", path().c_str(), error.c_str());
        return;
    }
    std::istringstream in(*text);
    std::string name;
    long long value = 0;
    std::map<std::string, int> read;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string rest;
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
    load();
    settings().values[name] = value;
    std::string text;
    for (auto& [k, v] : settings().values) text += k + " " + std::to_string(v) + "\n";
    eng::writeFileDurably(path(), text);
}

void forgetSettings() { settings().loaded = false; }
