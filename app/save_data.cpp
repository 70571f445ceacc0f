#include "app/save_data.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUnlockFiles[] = {kCarsListFile, kTracksListFile};
constexpr char kFirstRunList[] = "1\n0\n0\n0\n0\n";
// Five flags take a few bytes; far more is not one of our files.
constexpr size_t kMaxListBytes = 64 * 1024;
constexpr int kNoRecord = INT_MIN;

std::string unlockPath(const char* fileName) { return eng::writableDir() + fileName; }

std::string formatList(const int (&list)[5]) {
    std::string text;
    for (int v : list) {
        text += std::to_string(v);
        text += '\n';
    }
    return text;
}

// Formatted extraction: at the end of the text an entry is left alone; a
// non-number stores 0 in its entry and stops the stream for the rest.
void parseList(const std::string& text, int (&list)[5]) {
    std::istringstream in(text);
    for (int& entry : list) {
        if (!(in >> entry)) break;
    }
}

// One warning per file and fault: the carousels read their file at every
// step, and a file that stays unusable is said once.
std::map<std::string, std::string>& warnedFaults() {
    static auto& faults = *new std::map<std::string, std::string>;  // never destroyed: see eng::Director::get
    return faults;
}

void reportUnusable(const std::string& path, const std::string& fault) {
    std::string& last = warnedFaults()[path];
    if (last == fault) return;
    last = fault;
    eng::logWarning("SAVE: %s %s; the flags in it are left as they were, and the file as it is", path.c_str(),
                    fault.c_str());
}

// Reads the unlock file into `list`, creating it on a first launch. False,
// with `list` untouched, when the file cannot be created or read.
bool loadList(const char* fileName, int (&list)[5]) {
    const std::string path = unlockPath(fileName);
    eng::SaveFileRead file = eng::readSaveFile(path, kMaxListBytes);
    switch (file.status) {
    case eng::SaveFileRead::Status::Missing: {
        std::string fault;
        if (!eng::writeFileDurably(path, kFirstRunList, &fault)) {
            reportUnusable(path, "cannot be created (" + fault + ")");
            return false;
        }
        file.content = kFirstRunList;
        break;
    }
    case eng::SaveFileRead::Status::Refused: reportUnusable(path, "cannot be read (" + file.fault + ")"); return false;
    case eng::SaveFileRead::Status::TooLarge:
        reportUnusable(path, "is not an unlock file (larger than " + std::to_string(kMaxListBytes) + " bytes)");
        return false;
    case eng::SaveFileRead::Status::Read: break;
    }
    warnedFaults().erase(path);
    parseList(file.content, list);
    return true;
}

std::string purchaseKey(const char* fileName, int index) {
    return std::string("purchase.") + fileName + "." + std::to_string(index);
}

// Ends the purchase of entry `index` of `fileName` that the store records: if
// the flag reached the file the recorded bank is kept, else the record is
// dropped and the bank stays as it was. True when the purchase is complete.
bool settlePurchase(eng::Store& store, const char* fileName, int index) {
    const std::string key = purchaseKey(fileName, index);
    const int bankAfter = store.get(key, kNoRecord);
    int flags[5] = {};
    const bool landed = loadList(fileName, flags) && flags[index] == 1;
    if (landed && bankAfter >= 0) store.set("Distance", bankAfter);
    store.erase(key);
    store.flush();  // if this fails the record stays, and the next launch ends it the same way
    return landed;
}

// The game's store as storage holds it now, once every purchase a kill
// interrupted has been ended.
eng::Store& gameStore() {
    static std::string& settledPath = *new std::string;
    eng::Store& store = eng::store();
    store.reload();
    if (settledPath != store.path()) {
        settledPath = store.path();
        for (const char* fileName : kUnlockFiles) {
            for (int index = 1; index <= 4; ++index) {
                if (store.get(purchaseKey(fileName, index), kNoRecord) != kNoRecord)
                    settlePurchase(store, fileName, index);
            }
        }
    }
    return store;
}

[[maybe_unused]] bool isUnlockFile(const char* fileName) {
    for (const char* known : kUnlockFiles)
        if (std::strcmp(known, fileName) == 0) return true;
    return false;
}

}  // namespace

void readUnlockList(const char* fileName, int (&list)[5]) { loadList(fileName, list); }

bool saveUnlockList(const char* fileName, const int (&list)[5]) {
    const std::string path = unlockPath(fileName);
    eng::SaveFileRead file = eng::readSaveFile(path, kMaxListBytes);
    if (file.status == eng::SaveFileRead::Status::Refused) {
        reportUnusable(path, "cannot be read (" + file.fault + ")");
        return false;
    }
    if (file.status == eng::SaveFileRead::Status::TooLarge) {
        reportUnusable(path, "is not an unlock file (larger than " + std::to_string(kMaxListBytes) + " bytes)");
        return false;
    }
    return eng::writeFileDurably(path, formatList(list));
}

bool buyUnlock(const char* fileName, int (&list)[5], int index, int price, int& bank) {
    assert(isUnlockFile(fileName) && index >= 1 && index <= 4 && price >= 0);
    eng::Store& store = gameStore();
    bank = store.get("Distance", 0);
    if (bank < price) return false;
    // The file as it stands, so that the purchase changes only its own entry.
    int flags[5] = {list[0], list[1], list[2], list[3], list[4]};
    if (!loadList(fileName, flags)) return false;
    if (flags[index] == 1) {
        std::copy(flags, flags + 5, list);
        return true;
    }
    // First the intent, then the flag, then the bank with the intent gone: a
    // kill before the flag lands leaves the record and an old file, which the
    // next launch drops; a kill after it leaves a record the next launch keeps.
    const std::string key = purchaseKey(fileName, index);
    store.set(key, bank - price);
    if (!store.flush()) {
        store.erase(key);
        return false;
    }
    flags[index] = 1;
    // Even a write reported as failed may have put the file in place (only
    // its folder's sync failed): the file itself decides.
    eng::writeFileDurably(unlockPath(fileName), formatList(flags));
    if (!settlePurchase(store, fileName, index)) return false;
    std::copy(flags, flags + 5, list);
    bank -= price;
    return true;
}

int saveBank(int coinsWon, int* added) {
    eng::Store& store = gameStore();
    const int stored = store.get("Distance", 0);
    int bank = 0;
    if (__builtin_add_overflow(stored, coinsWon, &bank)) bank = coinsWon > 0 ? INT_MAX : INT_MIN;
    store.set("Distance", bank);
    store.flush();
    if (added) *added = int(int64_t(bank) - stored);
    return bank;
}

int loadStoreKey(const char* key) {
    eng::Store& store = gameStore();
    int value = store.get(key, 0);
    store.set(key, value);
    store.flush();
    return value;
}

void saveStoreKey(const char* key, int value) {
    eng::Store& store = gameStore();
    store.set(key, value);
    store.flush();
}
