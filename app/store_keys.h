// The four store keys and the one way the screens load them: read with the
// default 0 into the global, write the value straight back, flush.
#pragma once

void loadStoreKey(const char* key, int& global);
// Writes a key and flushes at once, as every write of a key is.
void saveStoreKey(const char* key, int value);
