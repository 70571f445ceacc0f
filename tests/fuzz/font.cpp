// Fonts (TrueType) and the labels drawn with them: a font loads or is refused
// with a reason; a label is drawn within the size limit or not at all.
#include "fuzz.h"

#include "engine/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto font = eng::Font::load(std::vector<uint8_t>(data, data + size), "fuzz.ttf", error);
    if (!font) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // What the game's labels show, at small sizes: a glyph's outline is the
    // same at any size, while the pixels to fill grow with its square (at up
    // to 300 px a run managed some 200 inputs a second). The limits on a
    // label's size are the font's metrics against the size asked, tried here too.
    static const char* const kTexts[] = {"00", "GAME OVER", "Lap Tap !?%&"};
    static const float kSizes[] = {9, 12, 16};
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        eng::ImageRgba img = font->render(kTexts[i], kSizes[i]);
        FUZZ_CHECK(img.width <= eng::kMaxImageSide && img.height <= eng::kMaxImageSide);
        FUZZ_CHECK(img.pixels.size() == size_t(img.width) * size_t(img.height) * 4);
    }
    return 0;
}
