#include "app/save_data.h"

#include "engine/files.h"
#include "engine/store.h"

#include <fstream>
#include <string>

namespace {

std::string unlockPath(const char* fileName) { return eng::writableDir() + fileName; }

std::string formatList(const int (&list)[5]) {
    std::string text;
    for (int v : list) {
        text += std::to_string(v);
        text += '\n';
    }
    return text;
}

}  // namespace

void readUnlockList(const char* fileName, int (&list)[5]) {
    const std::string path = unlockPath(fileName);
    if (!std::ifstream(path).is_open()) {
        static constexpr int kFirstRun[5] = {1, 0, 0, 0, 0};
        eng::writeFileDurably(path, formatList(kFirstRun));
    }
    std::ifstream in(path);
    if (!in.is_open()) return;
    // Formatted extraction: at the end of the file an entry is left alone; a
    // non-number stores 0 in its entry and stops the stream for the rest.
    for (int& entry : list) {
        if (!(in >> entry)) break;
    }
}

void saveUnlockList(const char* fileName, const int (&list)[5]) {
    eng::writeFileDurably(unlockPath(fileName), formatList(list));
}

int loadStoreKey(const char* key) {
    eng::Store& store = eng::store();
    int value = store.get(key, 0);
    store.set(key, value);
    store.flush();
    return value;
}

void saveStoreKey(const char* key, int value) {
    eng::Store& store = eng::store();
    store.set(key, value);
    store.flush();
}
