// Particle descriptions: parsed within their ranges or refused with a reason;
// what parses is written back by the generator's writer and parses again to
// the same values.
#include "fuzz.h"

#include "engine/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ParticleDesc desc;
    std::string error;
    if (!eng::parseParticleDesc(fuzz::text(data, size), desc, error)) {
        FUZZ_CHECK(!error.empty() && desc.textureFileName.empty());
        return 0;
    }
    FUZZ_CHECK(!desc.textureFileName.empty());
    FUZZ_CHECK(desc.maxParticles >= 1 && desc.maxParticles <= 10000);
    FUZZ_CHECK(desc.emissionRate > 0 && desc.lifespan > 0 && (desc.duration == -1 || desc.duration > 0));
    const std::string written = eng::writeParticleDesc(desc);
    eng::ParticleDesc again;
    FUZZ_CHECK(eng::parseParticleDesc(written, again, error));
    FUZZ_CHECK(again.textureFileName == desc.textureFileName);
    FUZZ_CHECK(eng::writeParticleDesc(again) == written);
    return 0;
}
