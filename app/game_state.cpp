/*
 * Holds the shared variables and lets text reach them by name. A table ties each name to two
 * functions bound to the variable itself: one parses text and may store it, the other writes the
 * value as JSON. Setting and checking run the same parser and differ in one flag, so they accept
 * the same text. Code that uses the variables directly bypasses the table, and a new variable
 * needs its own entry there to be settable or written out.
 */
#include "game_state.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

int total = 0;
int score = 0;
int highScore = 0;
int totalRounds = 0;

int carSelected = 0;
int trackSelected = 0;
// The first car, and below it the first circuit, are owned before any unlock file is read, as in
// the list a new file starts with.
int vehicles[5] = {1, 0, 0, 0, 0};
int tracks[5] = {1, 0, 0, 0, 0};
bool musicValue = true;

float a = 0;
float b = 0, c = 0, d = 0, e = 0;
int slow = 0, fast = 0;
float speedLimit = 0, brakeLimit = 0, speedFactor = 0, brakeFactor = 0;
int var1 = 0, var2 = 0, var3 = 0, var4 = 0;
int coinSound = 0;
int coinSound2 = 0;
bool gameOverValue = false;

float factorX = 0, factorY = 0, minVal = 0;

char ca[32] = {};
char ch[32] = {};
char high[32] = {};
char sco[32] = {};
char sc[32] = {};

namespace game_state {

namespace {

bool parseInt(const std::string& s, int& out) {
    // strtol reports overflow through errno and does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // Empty text needs its own test, since strtol stops at once on the terminator and returns 0.
    // Where long has 64 bits, the range test catches 3000000000; where it has 32, errno does.
    if (s.empty() || *end != 0 || errno != 0 || v < -2147483648L || v > 2147483647L) return false;
    out = int(v);
    return true;
}

bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    // strtof also reads "inf" and "nan", and turns 1e99 into infinity; none of them may reach a
    // variable.
    if (s.empty() || *end != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "1") return out = true, true;
    if (s == "false" || s == "0") return out = false, true;
    return false;
}

// `set` parses a value and, when `apply`, stores it.
struct Global {
    std::function<bool(const std::string&, bool apply)> set;
    std::function<void(eng::JsonWriter&)> write;
};

// The variable is captured by reference, so it must live as long as the table. Parsing goes to a
// local first, which leaves the variable alone when the text is bad.
template <class T, bool (*parse)(const std::string&, T&)>
Global scalarGlobal(T& v) {
    return {[&v](const std::string& s, bool apply) {
                T x{};
                if (!parse(s, x)) return false;
                if (apply) v = x;
                return true;
            },
            [&v](eng::JsonWriter& j) { j.value(v); }};
}
Global intGlobal(int& v) { return scalarGlobal<int, parseInt>(v); }
Global floatGlobal(float& v) { return scalarGlobal<float, parseFloat>(v); }
Global boolGlobal(bool& v) { return scalarGlobal<bool, parseBool>(v); }
Global arrayGlobal(int (&v)[5]) {
    return {[&v](const std::string& s, bool apply) {
                std::vector<int> parts;
                std::stringstream in(s);
                // A trailing comma adds no item, so "1,1,0,0,0," still has five, but "1,,0,0,0"
                // fails on its empty second item.
                for (std::string item; std::getline(in, item, ',');) {
                    int x;
                    if (!parseInt(item, x)) return false;
                    parts.push_back(x);
                }
                // Nothing is stored until all five entries have parsed, so a bad list never leaves
                // the array half changed.
                if (parts.size() != 5) return false;
                if (apply)
                    for (int i = 0; i < 5; ++i) v[i] = parts[size_t(i)];
                return true;
            },
            [&v](eng::JsonWriter& j) {
                j.beginArray();
                for (int x : v) j.value(x);
                j.endArray();
            }};
}
Global textGlobal(char (&v)[32]) {
    return {[&v](const std::string& s, bool apply) {
                // The longest text is 31 characters, as the terminator takes the last byte; longer
                // text is refused, not cut.
                if (s.size() >= sizeof v) return false;
                if (apply) std::snprintf(v, sizeof v, "%s", s.c_str());
                return true;
            },
            [&v](eng::JsonWriter& j) { j.value(v); }};
}

// Built on the first call. The map sorts its names, so the JSON comes out in that order and not in
// the order listed here.
const std::map<std::string, Global>& globals() {
    // Never destroyed (see eng::Director::get).
    static const auto& table = *new std::map<std::string, Global>{
        {"total", intGlobal(total)},
        {"score", intGlobal(score)},
        {"highScore", intGlobal(highScore)},
        {"totalRounds", intGlobal(totalRounds)},
        {"carSelected", intGlobal(carSelected)},
        {"trackSelected", intGlobal(trackSelected)},
        {"vehicles", arrayGlobal(vehicles)},
        {"tracks", arrayGlobal(tracks)},
        {"musicValue", boolGlobal(musicValue)},
        {"a", floatGlobal(a)},
        {"b", floatGlobal(b)},
        {"c", floatGlobal(c)},
        {"d", floatGlobal(d)},
        {"e", floatGlobal(e)},
        {"slow", intGlobal(slow)},
        {"fast", intGlobal(fast)},
        {"speedLimit", floatGlobal(speedLimit)},
        {"brakeLimit", floatGlobal(brakeLimit)},
        {"speedFactor", floatGlobal(speedFactor)},
        {"brakeFactor", floatGlobal(brakeFactor)},
        {"var1", intGlobal(var1)},
        {"var2", intGlobal(var2)},
        {"var3", intGlobal(var3)},
        {"var4", intGlobal(var4)},
        {"coinSound", intGlobal(coinSound)},
        {"coinSound2", intGlobal(coinSound2)},
        {"gameOverValue", boolGlobal(gameOverValue)},
        {"factorX", floatGlobal(factorX)},
        {"factorY", floatGlobal(factorY)},
        {"minVal", floatGlobal(minVal)},
        {"ca", textGlobal(ca)},
        {"ch", textGlobal(ch)},
        {"high", textGlobal(high)},
        {"sco", textGlobal(sco)},
        {"sc", textGlobal(sc)},
    };
    return table;
}

}  // namespace

// The name is looked up before the value is parsed, so an unknown name is what gets reported when
// both are wrong. On success `error` keeps whatever it held.
static bool assign(const std::string& name, const std::string& value, bool apply, std::string& error) {
    auto it = globals().find(name);
    if (it == globals().end()) {
        error = "no shared global is called \"" + name + "\"";
        return false;
    }
    if (!it->second.set(value, apply)) {
        error = "\"" + value + "\" is not a valid value for " + name;
        return false;
    }
    return true;
}

bool set(const std::string& name, const std::string& value, std::string& error) {
    return assign(name, value, true, error);
}

bool check(const std::string& name, const std::string& value, std::string& error) {
    return assign(name, value, false, error);
}

// Writes keys and values only; the enclosing object is the caller's to open and close.
void write(eng::JsonWriter& out) {
    for (auto& [name, g] : globals()) {
        out.key(name);
        g.write(out);
    }
}

}  // namespace game_state
