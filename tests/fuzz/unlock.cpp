// The unlock files: any content reads into the five flags without harm (the
// first entries that are numbers count), and a list written is read back.
#include "fuzz.h"

#include "app/entry.h"
#include "app/save_data.h"
#include "engine/product.h"
#include "engine/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setProductName(kProductName);
    eng::setWritableDir(fuzz::scratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clearScratch();
    fuzz::writeScratchFile(kCarsListFile, fuzz::text(data, size));
    int list[5] = {1, 0, 0, 0, 0};
    readUnlockList(kCarsListFile, list);
    list[3] = 1;
    saveUnlockList(kCarsListFile, list);
    int again[5] = {};
    readUnlockList(kCarsListFile, again);
    for (int i = 0; i < 5; ++i) FUZZ_CHECK(again[i] == list[i]);
    return 0;
}
