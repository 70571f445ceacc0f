// Sound files (WAV and MP3) through the game's loader: a chunk within the size
// limit, or a refusal with a reason; nothing printed, nothing leaked.
#include "fuzz.h"

#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The dummy driver mixes into nothing: no sound card needed.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "fuzz_sound: no dummy audio device: %s\n", SDL_GetError());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    Mix_Chunk* chunk = eng::decodeSound(std::vector<uint8_t>(data, data + size), error);
    if (!chunk) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(chunk->alen > 0 && chunk->alen <= eng::kMaxSoundBytes + 4096);
    Mix_FreeChunk(chunk);
    return 0;
}
