// Frame atlases: every frame lies inside its texture, or the file is refused
// with a reason; what parses is written back by the generator's writer and
// parses again to the same frames.
#include "fuzz.h"

#include "engine/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::FrameAtlas atlas;
    std::string error;
    if (!eng::parseFrameAtlas(fuzz::text(data, size), atlas, error)) {
        FUZZ_CHECK(!error.empty() && atlas.frames.empty());
        return 0;
    }
    FUZZ_CHECK(!atlas.texture.empty() && !atlas.frames.empty());
    for (const eng::AtlasFrame& f : atlas.frames) {
        FUZZ_CHECK(!f.name.empty() && f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0);
        FUZZ_CHECK(f.x + f.width <= atlas.textureWidth && f.y + f.height <= atlas.textureHeight);
    }
    const std::string written = eng::writeFrameAtlas(atlas);
    eng::FrameAtlas again;
    FUZZ_CHECK(eng::parseFrameAtlas(written, again, error));
    FUZZ_CHECK(again.texture == atlas.texture && again.frames.size() == atlas.frames.size());
    for (size_t i = 0; i < atlas.frames.size(); ++i) FUZZ_CHECK(again.frames[i].name == atlas.frames[i].name);
    FUZZ_CHECK(eng::writeFrameAtlas(again) == written);
    return 0;
}
