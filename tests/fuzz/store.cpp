// The store file: any content gives the stored keys or the defaults (a damaged
// file is set aside), and the store then writes and reads back a value. Half
// the inputs get their checksum line mended first, so the fuzzer reaches the
// parser behind the checksum and not only the checksum test.
#include "fuzz.h"

#include "engine/product.h"
#include "engine/store.h"

#include <cstdio>

// The seeds are the game's stores ("laptap-store 1"): read under its name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setProductName("laptap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(fuzz::text(data, size));
    if (!content.empty() && (uint8_t(content[0]) & 1)) {
        content.erase(0, 1);
        // Replace the last line by the right checksum of everything before it.
        size_t cut = content.size() > 1 ? content.rfind('\n', content.size() - 2) : std::string::npos;
        content.resize(cut == std::string::npos ? 0 : cut + 1);
        char line[32];
        std::snprintf(line, sizeof line, "crc32 %08x\n", eng::crc32(content));
        content += line;
    }
    fuzz::clearScratch();
    const std::string path = fuzz::scratchDir() + "store.txt";
    fuzz::writeScratchFile("store.txt", content);
    {
        eng::Store store({path});
        store.get("Distance");
        store.get("HIGHSCORE", 7);
        store.set("Distance", 12345);
        FUZZ_CHECK(store.flush());
    }
    eng::Store again({path});
    FUZZ_CHECK(again.get("Distance") == 12345);
    return 0;
}
