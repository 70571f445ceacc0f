/*
 * Loading a key also saves it, so an absent key gets stored as 0.
 */
#include "store_keys.h"

#include "engine/store.h"

void loadStoreKey(const char* key, int& global) {
    global = eng::store().get(key, 0);
    saveStoreKey(key, global);
}

void saveStoreKey(const char* key, int value) {
    eng::store().set(key, value);
    eng::store().flush();
}
