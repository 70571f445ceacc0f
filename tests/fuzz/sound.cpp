// Sound files (WAV and MP3) through the game's loaders, as an effect and as
// music: a chunk within the size limit, music the mixer opens, or a refusal
// with a reason; nothing printed, nothing leaked.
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

namespace {

void effect(const std::vector<uint8_t>& bytes) {
    std::string error;
    Mix_Chunk* chunk = eng::decodeSound(bytes, error);
    if (!chunk) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(chunk->alen > 0 && chunk->alen <= eng::kMaxSoundBytes + 4096);
    Mix_FreeChunk(chunk);
}

void music(std::vector<uint8_t> bytes) {
    std::string error;
    SDL_RWops* stream = nullptr;
    Mix_Music* m = eng::openMusic(bytes, stream, error);
    if (!m) {
        FUZZ_CHECK(!error.empty() && !stream);
        return;
    }
    FUZZ_CHECK(stream);
    Mix_FreeMusic(m);
    SDL_RWclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    effect(bytes);
    music(bytes);
    return 0;
}
