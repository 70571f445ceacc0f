// Shared by the fuzz harnesses. Each harness is one loader's entrance:
// LLVMFuzzerTestOneInput gets raw bytes and must return without a crash, a
// leak, a hang or a huge allocation, whatever the bytes are. FUZZ_CHECK states
// what a loader promises about its answer; a broken promise aborts, which both
// libFuzzer and the plain replay driver report with the input at fault.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                    \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Shared by every harness (fuzz.cpp): engine warnings are dropped, not printed.
// A private scratch folder for harnesses that read through files, emptied
// before each input and removed when the process ends.
const std::string& scratchDir();
void clearScratch();
void writeScratchFile(const std::string& name, std::string_view bytes);

}  // namespace fuzz
