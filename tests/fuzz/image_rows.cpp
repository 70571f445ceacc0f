// Images read a row at a time, as frame sheets read theirs: every row of an
// image within the size limits, or a refusal with a reason at any point;
// nothing printed, nothing leaked.
#include "fuzz.h"

#include "engine/assets.h"
#include "image_rows.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clearScratch();
    fuzz::writeScratchFile("sheet.png", fuzz::text(data, size));
    std::string error;
    std::unique_ptr<eng::ImageRows> rows = eng::ImageRows::open(fuzz::scratchDir() + "sheet.png", error);
    if (!rows) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(rows->width() > 0 && rows->height() > 0);
    FUZZ_CHECK(rows->width() <= eng::kMaxImageSide && rows->height() <= eng::kMaxImageSide);
    FUZZ_CHECK(long(rows->width()) * rows->height() <= eng::kMaxImagePixels);
    std::vector<uint8_t> row(size_t(rows->width()) * 4);
    for (int y = 0; y < rows->height(); ++y) {
        if (!rows->next(row.data(), error)) {
            FUZZ_CHECK(!error.empty());
            return 0;
        }
    }
    return 0;
}
