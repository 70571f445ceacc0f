// The child of the durability tests, killed with SIGKILL at random instants.
//
//   durability_writer DIR
//     From the last value it finds, writes ever larger values to the store and
//     to an unlock file, flushing each, and reports every finished round on
//     stdout, until it is killed. Round i: store "Distance" = i and
//     "HIGHSCORE" = 3 * i + 1 in one flush, then "vehicles.txt" = i, i+1, i+2,
//     i+3, i+4, then the line "i".
//   durability_writer buy DIR
//     Prints "ready", then buys cars 1 to 4 and circuits 1 to 4 out of the
//     stored bank as the screens do, printing "bought N" after each, then
//     "done", and waits to be killed.
//   durability_writer settle DIR
//     Loads the store as a launch does (ending any purchase in flight) and
//     prints "BANK F1 F2 F3 F4 T1 T2 T3 T4": the bank and the flags of cars
//     and circuits 1 to 4.
#include "app/entry.h"
#include "app/save_data.h"
#include "engine/files.h"
#include "engine/product.h"
#include "engine/store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != ssize_t(text.size())) ::_exit(1);
}

int rounds() {
    eng::Store& store = eng::store();
    for (int i = store.get("Distance") + 1;; ++i) {
        store.set("Distance", i);
        store.set("HIGHSCORE", 3 * i + 1);
        if (!store.flush()) return 1;
        const int vehicles[5] = {i, i + 1, i + 2, i + 3, i + 4};
        saveUnlockList(kCarsListFile, vehicles);
        say(std::to_string(i));
    }
}

const int kCarPrices[5] = {0, 50, 100, 250, 500};
const int kTrackPrices[5] = {0, 100, 100, 250, 250};

// What a launch loads: the bank and both unlock files.
struct Saved {
    int bank = loadStoreKey("Distance");
    int vehicles[5] = {1, 0, 0, 0, 0};
    int tracks[5] = {1, 0, 0, 0, 0};
    Saved() {
        readUnlockList(kCarsListFile, vehicles);
        readUnlockList(kTracksListFile, tracks);
    }
};

int buyAll() {
    Saved s;
    say("ready");
    int n = 0;
    for (int k = 1; k <= 4; ++k) {
        if (!buyUnlock(kCarsListFile, s.vehicles, k, kCarPrices[k], s.bank)) return 1;
        say("bought " + std::to_string(++n));
    }
    for (int k = 1; k <= 4; ++k) {
        if (!buyUnlock(kTracksListFile, s.tracks, k, kTrackPrices[k], s.bank)) return 1;
        say("bought " + std::to_string(++n));
    }
    say("done");
    for (;;) ::pause();
}

int settle() {
    Saved s;
    std::string line = std::to_string(s.bank);
    for (int k = 1; k <= 4; ++k) line += " " + std::to_string(s.vehicles[k]);
    for (int k = 1; k <= 4; ++k) line += " " + std::to_string(s.tracks[k]);
    say(line);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool mode = argc == 3;
    if (argc != 2 && !(mode && (std::strcmp(argv[1], "buy") == 0 || std::strcmp(argv[1], "settle") == 0))) {
        std::fprintf(stderr, "usage: durability_writer [buy|settle] DIR\n");
        return 2;
    }
    eng::setProductName(kProductName);
    eng::setWritableDir(argv[argc - 1]);
    if (!mode) return rounds();
    return std::strcmp(argv[1], "buy") == 0 ? buyAll() : settle();
}
