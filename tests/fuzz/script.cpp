// The test script: any bytes are either refused with one message that holds
// no raw byte, or read back a frame at a time in rising frames, every
// command in its own frame, never more per frame than the reader allows.
#include "fuzz.h"

#include "engine/log.h"
#include "script.h"

#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ScriptReader reader(std::make_unique<std::istringstream>(std::string(fuzz::text(data, size))), "fuzz.txt");
    std::string error;
    if (!reader.check(error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(eng::printable(error, error.size()) == error);
        return 0;
    }
    long long last = -1;
    size_t commands = 0;
    for (long long frame = 0; reader.peekFrame(frame);) {
        FUZZ_CHECK(frame > last);
        const auto& batch = reader.frameCommands(frame);
        FUZZ_CHECK(!batch.empty() && batch.size() <= eng::kScriptMaxFrameCommands);
        for (const eng::ScriptCommand& c : batch) {
            FUZZ_CHECK(c.frame == frame && c.line > 0);
            FUZZ_CHECK(frame > 0 || c.kind == eng::ScriptCommand::Kind::State);
        }
        commands += batch.size();
        last = frame;
    }
    FUZZ_CHECK(commands <= size / 4);  // the shortest command, "1 up", is four bytes
    return 0;
}
