// The child of the durability test: from the last value it finds, writes
// ever larger values to the store and to an unlock file, flushing each, and
// reports every finished round on stdout, until it is killed.
//
//   durability_writer DIR
// Round i: store "Distance" = i and "HIGHSCORE" = 3 * i + 1 in one flush, then
// "vehicles.txt" = i, i+1, i+2, i+3, i+4, then the line "i".
#include "app/save_data.h"
#include "engine/files.h"
#include "engine/store.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: durability_writer DIR\n");
        return 2;
    }
    eng::setWritableDir(argv[1]);
    eng::Store& store = eng::store();
    for (int i = store.get("Distance") + 1;; ++i) {
        store.set("Distance", i);
        store.set("HIGHSCORE", 3 * i + 1);
        if (!store.flush()) return 1;
        const int vehicles[5] = {i, i + 1, i + 2, i + 3, i + 4};
        saveUnlockList(kCarsListFile, vehicles);
        char line[32];
        int n = std::snprintf(line, sizeof line, "%d\n", i);
        if (::write(STDOUT_FILENO, line, size_t(n)) != n) return 1;
    }
}
