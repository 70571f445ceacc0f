// Model files (.c3b): a model is whole and in range, or refused with a reason.
#include "fuzz.h"

#include "engine/c3b.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::MeshData mesh;
    std::string error;
    if (!eng::decodeC3b(data, size, mesh, error)) {
        FUZZ_CHECK(mesh.empty() && mesh.vertices.empty() && !error.empty());
        return 0;
    }
    FUZZ_CHECK(!mesh.empty() && mesh.indices.size() % 3 == 0);
    for (uint16_t i : mesh.indices) FUZZ_CHECK(i < mesh.vertices.size());
    for (int k = 0; k < 3; ++k) FUZZ_CHECK(std::isfinite(mesh.boundsMin[k]) && mesh.boundsMin[k] <= mesh.boundsMax[k]);
    // What decodes encodes to the same bytes, but for the bounds, which are
    // computed from the vertices rather than trusted.
    std::vector<uint8_t> again = eng::encodeC3b(mesh);
    FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.begin() + 16, data) &&
               std::equal(again.begin() + eng::kC3bHeaderSize, again.end(), data + eng::kC3bHeaderSize));
    return 0;
}
