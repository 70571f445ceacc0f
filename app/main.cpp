// The game's entry: command-line options, then the platform runs GameApp.
// The plain binary calls laptap_main from main(); the Java host is handed it
// by the game's native method (java_entry.cpp) and calls it with the same
// arguments.
#include "entry.h"
#include "GameApp.h"
#include "desktop_answers.h"
#include "game_state.h"
#include "layout.h"
#include "save_data.h"
#include "screens.h"
#include "settings.h"

#include "race/RaceLayer.h"

#include "engine/app.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/product.h"
#include "engine/random.h"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef LAPTAP_DEFAULT_ASSET_DIR
#define LAPTAP_DEFAULT_ASSET_DIR "assets"
#endif
#ifndef LAPTAP_ASSETS_FROM_BIN
#define LAPTAP_ASSETS_FROM_BIN "../share/laptap/assets"
#endif
#ifndef LAPTAP_VERSION
#define LAPTAP_VERSION "0.1.0"
#endif

namespace {

// Kept by hand beside the option chain in laptap_main: an option added there has to be described
// here too.
const char* kUsage = R"(usage: laptap [options]
  --native              (./play only) run the plain binary instead of the desktop Java host
  --headless            render offscreen (no display needed); never opens a sound device
  --no-render           no window and no drawing (logic only)
  --size WxH            window size in points, 64 to 8192 each (default: as the window
                        was left, first 1136x640)
  --fullscreen          start on the whole screen (F11 or Alt+Enter switches while playing;
                        default: as the window was left)
  --stretch             fill the whole window, stretching the layout as a phone does,
                        instead of the largest 1136:640 rectangle with bars
  --data-dir DIR        where the store and unlock files live
                        (default $XDG_DATA_HOME/laptap/ or ~/.local/share/laptap/)
  --assets DIR          the asset root (default: the build's generated assets)
  --start SCREEN        first screen: race1..race5, garage, tracks, splash, blank
  --set NAME=VALUE      set a shared global before the first screen (repeatable); the
                        screens reload total, highScore, carSelected, trackSelected and
                        the unlock flags from the saves: use --store for those
  --store KEY=VALUE     write a store key (Distance, HIGHSCORE, CarChoose, TrackChoose) into
                        the data folder before the run, as the game writes it (repeatable)
  --script FILE         scripted input and captures, one "FRAME command" a line
  --frames N            stop after N frames (0 or more)
  --trace FILE          JSON lines of what the run did
  --seed N              seed of the game's random numbers (0 to 18446744073709551615)
  --stats               print frame timings, draw calls and peak memory at the end
  --realtime            pace a headless run to real time (to record its sound with SDL's disk driver)
  --check-redraw        draw each frame drawn in part again in full and warn where they differ
  --full-redraw         draw every frame in full (as on a screen that keeps no pixels between frames)
  --whole-quads         draw images with alpha round them on their whole quads (to compare pictures)
  --help, --version
An option's value can also follow it after "=" (--trace=FILE): the way to give one that
starts with "--".
Keys: Right/D throttle, Left/A brake, Escape/Backspace Back; in menus the arrows move the
focus, Return presses, Left/Right page the carousel. Pads: RT/A throttle, LT/B brake,
Start/Back pause; in menus the d-pad, A and B.
)";

// A whole decimal number, all of `s`, that fits `T` (no sign, no overflow).
template <class T>
bool parseWhole(std::string_view s, T& out) {
    // from_chars would take a minus sign for a signed `T`, hence the test up front.
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both tests are needed: the first refuses overflow and text with no digits, the second
    // refuses leftovers. "12px" fails on the second with 12 already in `out`, so callers must not
    // use `out` after false.
    return ec == std::errc() && p == s.data() + s.size();
}

// A whole decimal number with an optional minus sign, all of `s`, that fits an int.
bool parseInt(std::string_view s, int& out) {
    // Unlike strtol, from_chars skips no leading spaces, so " 5" is refused here.
    if (s.empty() || s[0] == '+') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool isStoreKey(const std::string& key) {
    for (const char* k : kStoreKeys)
        if (key == k) return true;
    return false;
}

std::string storeKeyList() {
    std::string out;
    // The separator goes before each key but the first, so keys A and B would give "A, B".
    for (const char* k : kStoreKeys) out += (out.empty() ? "" : ", ") + std::string(k);
    return out;
}

bool parseSize(std::string_view s, int& w, int& h) {
    // Split at the first small "x": "1136x640" gives 1136 and 640, while "100x200x3" fails because
    // "200x3" is not a whole number. On failure `w` or `h` may already be changed, which is
    // harmless as the caller then ends the run.
    size_t x = s.find('x');
    return x != std::string_view::npos && parseWhole(s.substr(0, x), w) && parseWhole(s.substr(x + 1), h) &&
           w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

// An installed game keeps its assets beside it (bin/../share/laptap/assets);
// the game in a build folder uses the build's generated assets.
std::string defaultAssetRoot() {
    // With an error code passed in, a system without this link falls through to the build's folder
    // instead of throwing.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // With the default relative path, /usr/bin/laptap leads to /usr/share/laptap/assets once
        // the ".." is normalised away. The `res` folder inside must exist too, so an empty assets
        // folder does not count as installed.
        std::filesystem::path installed = exe.parent_path() / LAPTAP_ASSETS_FROM_BIN;
        if (std::filesystem::is_directory(installed / "res", ec)) return installed.lexically_normal().string();
    }
    return LAPTAP_DEFAULT_ASSET_DIR;
}

// A fault of the command line: one line on stderr with no raw bytes of what
// was typed (a pasted escape sequence, a binary file's name). Returns the
// exit status, 2.
[[gnu::format(printf, 1, 2)]] int badCommandLine(const char* fmt, ...) {
    // A longer message is cut to 2047 characters and still terminated.
    char buf[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // The finished text goes in as an argument and not as the format, so a "%" the player typed is
    // not read as a conversion.
    eng::logError("%s", eng::printable(buf, sizeof buf).c_str());
    return 2;
}

// The sound switch and the window as the player left them, where the command
// line says nothing else (a --set of musicValue comes after).
void rememberWhatThePlayerSet(eng::HostOptions& host, bool sizeGiven, bool fullscreenGiven) {
    musicValue = settingInRange(setting::kSoundOn, 1, 0, 1) == 1;
    // Size and whole screen are decided apart: with --size alone the window can still start on the
    // whole screen if it was left that way. The limits are those of parseSize.
    if (!sizeGiven) {
        host.width = settingInRange(setting::kWindowWidth, host.width, 64, 8192);
        host.height = settingInRange(setting::kWindowHeight, host.height, 64, 8192);
    }
    if (!fullscreenGiven) host.fullscreen = settingInRange(setting::kFullscreen, 0, 0, 1) == 1;
}

}  // namespace

// Options are parsed and checked in full before the data folder is locked or read, so a bad
// command line changes none of the player's files. After the lock come the saved settings, then
// the --set values, then the run. Returns 0 after help or version, 2 for a bad command line, 1
// when the folder is in use, else the run's own status.
int laptap_main(int argc, char** argv) {
    eng::setProductName(kProductName);
    eng::RunOptions options;
    options.assetRoot = defaultAssetRoot();
    options.host.icon = "icons/laptap-128.png";  // the generator's, also the desktop entry's
    options.layoutSize = kLayoutSize;
    options.host.width = int(kLayoutSize.width);  // a window of the layout's size unless told
    options.host.height = int(kLayoutSize.height);
    options.actions = pedalBindings();
    std::string start, dataDir;
    // Both lists keep the order of the command line and are applied in it, so the last of two
    // values for one name wins.
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::pair<std::string, int>> stores;
    // Without --seed, each run is seeded with this same number.
    unsigned long long seed = 1;
    bool sizeGiven = false, fullscreenGiven = false;  // else as the player left them
    bool startGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "--opt=VALUE" gives a value in the same word, whatever it starts with.
        std::string given;
        bool hasGiven = false, taken = false;
        // Split at the first "=" only: "--set=total=50" becomes the option "--set" with the value
        // "total=50". A word without the leading dashes is left whole and ends as an unknown
        // option.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            given = arg.substr(eq + 1);
            arg.resize(eq);
            hasGiven = true;
        }
        // A value never starts with "--": that is the next option, the value forgotten.
        auto value = [&](const char* what) -> const char* {
            // Marks the option as one that takes a value, which the test at the end of the loop
            // relies on.
            taken = true;
            if (hasGiven) {
                // Leaves by exit because a return here would only leave the lambda.
                if (given.empty()) std::exit(badCommandLine("%s needs %s", arg.c_str(), what));
                // This pointer is good only until the next turn of the loop, so each caller copies
                // the text or uses it at once.
                return given.c_str();
            }
            // An empty word counts as a missing value, so the code after a call can count on at
            // least one character.
            if (i + 1 >= argc || !argv[i + 1][0]) std::exit(badCommandLine("%s needs %s", arg.c_str(), what));
            // A single dash passes: "--frames -5" gets through here and is refused by parseWhole,
            // with the message that names the range.
            if (std::strncmp(argv[i + 1], "--", 2) == 0) {
                std::exit(badCommandLine("%s needs %s, not the option %s (a value that starts with \"--\" is given as "
                                         "%s=VALUE)",
                                         arg.c_str(), what, argv[i + 1], arg.c_str()));
            }
            // Steps over the value, so the loop does not read it as the next option.
            return argv[++i];
        };
        // Acts at once: options after it are not looked at, but a bad one before it has already
        // ended the run.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("laptap %s\n", LAPTAP_VERSION);
            return 0;
        } else if (arg == "--headless") {
            options.host.headless = true;
        } else if (arg == "--no-render") {
            options.host.noRender = true;
        } else if (arg == "--fullscreen") {
            options.host.fullscreen = fullscreenGiven = true;
        } else if (arg == "--stretch") {
            options.stretch = true;
        } else if (arg == "--size") {
            const char* v = value("WxH");
            if (!parseSize(v, options.host.width, options.host.height)) {
                return badCommandLine("--size %s: expected WxH, each 64 to 8192, e.g. 1136x640", v);
            }
            sizeGiven = true;
        } else if (arg == "--data-dir") {
            dataDir = value("a folder");
        } else if (arg == "--assets") {
            options.assetRoot = value("a folder");
        } else if (arg == "--start") {
            start = value("a screen name");
            startGiven = true;
        } else if (arg == "--set") {
            std::string kv = value("NAME=VALUE");
            auto eq = kv.find('=');
            // The value may be empty or hold further "=" signs: "ca=" empties that text, while
            // "total=" passes here and is refused by the check after the loop.
            if (eq == std::string::npos || eq == 0) {
                return badCommandLine("--set %s: expected NAME=VALUE", kv.c_str());
            }
            sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (arg == "--store") {
            std::string kv = value("KEY=VALUE");
            auto eq = kv.find('=');
            // Without an "=" the whole text stands in as the key, and the next test then refuses
            // it.
            const std::string key = kv.substr(0, eq == std::string::npos ? kv.size() : eq);
            int v = 0;
            if (eq == std::string::npos || !isStoreKey(key)) {
                return badCommandLine("--store %s: expected KEY=VALUE, KEY one of %s", kv.c_str(), storeKeyList().c_str());
            }
            if (!parseInt(std::string_view(kv).substr(eq + 1), v)) {
                return badCommandLine("--store %s: expected a whole number from %d to %d", kv.c_str(), INT_MIN, INT_MAX);
            }
            // Only collected here; GameApp writes the pairs to the store at launch, once the
            // folder is locked.
            stores.emplace_back(key, v);
        } else if (arg == "--script") {
            options.test.scriptFile = value("a file");
        } else if (arg == "--frames") {
            const char* v = value("a number");
            if (!parseWhole(v, options.test.frames)) {
                return badCommandLine("--frames %s: expected a whole number from 0 to %lld", v, LLONG_MAX);
            }
        } else if (arg == "--trace") {
            options.test.traceFile = value("a file");
        } else if (arg == "--seed") {
            const char* v = value("a number");
            if (!parseWhole(v, seed)) {
                return badCommandLine("--seed %s: expected a whole number from 0 to %llu", v, ULLONG_MAX);
            }
        } else if (arg == "--stats") {
            options.test.stats = true;
        } else if (arg == "--realtime") {
            options.host.realtime = true;
        } else if (arg == "--check-redraw") {
            options.test.checkRedraw = true;
        } else if (arg == "--full-redraw") {
            options.test.fullRedraw = true;
        } else if (arg == "--whole-quads") {
            options.test.wholeQuads = true;
        } else {
            return badCommandLine("unknown option %s (see --help)", arg.c_str());
        }
        // Catches a value given to a plain switch: "--headless=1" has set its flag by now, but
        // nothing asked for the value, so the run ends here.
        if (hasGiven && !taken) return badCommandLine("%s takes no value", arg.c_str());
    }

    std::string error;
    if (startGiven && !checkScreenName(start, error)) {
        return badCommandLine("--start %s: %s", start.c_str(), error.c_str());
    }
    // Each pair is checked before one is stored, so a mistake in the last of them is reported
    // before the first takes effect.
    for (auto& [name, v] : sets) {
        if (!game_state::check(name, v, error)) {
            return badCommandLine("--set %s=%s: %s", name.c_str(), v.c_str(), error.c_str());
        }
    }
    // Must come before the lock and the settings, which both work on the folder chosen here.
    if (!dataDir.empty()) eng::setWritableDir(dataDir);
    // Two copies on one folder would each spend the coins they read at their
    // start: the second stops before it reads anything there (settings.txt too).
    if (eng::lockWritableDir() == eng::DirLock::Busy) {
        // Only a busy folder stops the game; with another answer from the lock it goes on.
        std::string dir = eng::writableDir();
        // Drops the closing slash for the message, so "/tmp/lt/" is shown as "/tmp/lt", but leaves
        // a bare "/" alone.
        if (dir.size() > 1) dir.pop_back();
        std::fprintf(stderr, "another Lap Tap is running on %s\n", eng::printable(dir, 4096).c_str());
        return 1;
    }
    rememberWhatThePlayerSet(options.host, sizeGiven, fullscreenGiven);
    // The results are not tested, since the same pairs passed the check above.
    for (auto& [name, v] : sets) game_state::set(name, v, error);

    eng::seedRandom(uint64_t(seed));
    // These two functions give the engine's test options the game's globals by name.
    options.test.writeGlobals = [](eng::JsonWriter& j) { game_state::write(j); };
    // With `apply` false a value is only validated, so a caller can test it before the moment it
    // is to take effect.
    options.test.setGlobal = [](const std::string& name, const std::string& value, bool apply, std::string& why) {
        return apply ? game_state::set(name, value, why) : game_state::check(name, value, why);
    };

    // Either switch is enough for the dummy device. Audio is opened ahead of the run because the
    // launch sets both volumes.
    eng::Audio::get().open(options.host.headless || options.host.noRender ? eng::Audio::Device::Dummy
                                                                 : eng::Audio::Device::Default);
    // The desktop answers the service buttons in the game's own window; the
    // requests still go to the Java component first.
    ServiceAnswers::install(std::make_unique<DesktopAnswers>());
    // Takes its own copies of the screen name and the store values; an empty name starts the
    // splash. It has to outlive the run, which calls back into it.
    GameApp app(start, stores);
    // The status is held while the answers and then the audio are taken down, so both happen
    // however the run ended.
    int rc = eng::runApplication(app, options);
    ServiceAnswers::install(nullptr);
    eng::Audio::get().close();
    return rc;
}
