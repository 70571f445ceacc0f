// Sound effects and background music through SDL2_mixer.
//
// Every effect played gets a handle that stays unique for the run, even when
// SDL's mixing channels are reused, so stopping an old handle never stops a
// newer sound. Volumes are 0..1. With no audio device the game runs silent
// after one log line; handles and the trace behave the same.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Mix_Chunk;
struct SDL_RWops;
typedef struct _Mix_Music Mix_Music;

namespace eng {

// The most a sound effect may take in memory once in the mixer's format
// (about six minutes of 44.1 kHz stereo).
inline constexpr uint64_t kMaxSoundBytes = uint64_t(64) << 20;

// A WAV or MP3 file's bytes (told apart by their content) as a chunk in the
// open mixer's format; the caller frees it with Mix_FreeChunk. A file that is
// damaged, cut short, of another kind or larger than kMaxSoundBytes once
// decoded gives null and the reason in `error`; nothing is printed.
Mix_Chunk* decodeSound(const std::vector<uint8_t>& bytes, std::string& error);

// A WAV or MP3 file's bytes as music the mixer streams from `stream`, a
// stream over `bytes`, which must outlive both; the caller frees the music
// with Mix_FreeMusic, then the stream with SDL_RWclose. A WAV is walked as
// decodeSound walks one first (chunks within the file, a usable format before
// the sound); an MP3's bytes are replaced by the WAV it decodes to, within
// kMaxSoundBytes. A refused file gives null, no stream and the reason in `error`.
Mix_Music* openMusic(std::vector<uint8_t>& bytes, SDL_RWops*& stream, std::string& error);

class Audio {
public:
    enum class Device { Default, Dummy, None };
    static Audio& get();

    // Opens the device (Dummy: SDL's dummy driver unless SDL_AUDIODRIVER asks
    // for another, e.g. "disk"; None: no device at all). In the browser the
    // default device waits for allowDevice(): until then effects are dropped
    // and the music asked for starts once the device opens.
    void open(Device device);
    // The browser lets sound play (its first touch, click or key).
    void allowDevice();
    void close();
    bool hasDevice() const { return open_; }

    // Plays a file once; returns its handle (0 never names a sound).
    unsigned playEffect(const std::string& file);
    void stopEffect(unsigned handle);
    void stopAllEffects();
    void playBackgroundMusic(const std::string& file, bool loop);
    void setBackgroundMusicVolume(float v);
    void setEffectsVolume(float v);
    float backgroundMusicVolume() const { return musicVolume_; }
    // Frees every decoded effect; one still sounding plays to its end and is
    // freed by the first freeStopped() after. The next play of any of them
    // reads its file again (a file that failed is not read again).
    void releaseUnused();
    // Frees the released effects that have stopped; nothing to do, and no
    // mixer call, when none is waiting.
    void freeStopped();
    // Decoded effects: in the cache, and released but still sounding.
    size_t cachedEffects() const;
    size_t sustainedEffects() const { return parting_.size(); }
    float effectsVolume() const { return effectsVolume_; }

private:
    Mix_Chunk* chunk(const std::string& file);
    bool open_ = false;
    unsigned nextHandle_ = 0;
    float musicVolume_ = 1, effectsVolume_ = 1;
    bool sounding(const Mix_Chunk* c) const;
    std::map<std::string, Mix_Chunk*> chunks_;  // null: a file that failed
    std::vector<std::pair<std::string, Mix_Chunk*>> parting_;  // released while sounding
    std::map<int, unsigned> channelHandle_;  // channel -> handle playing on it
    std::map<unsigned, int> handleChannel_;
    void freeMusic();
    void startMusic(const std::string& file, bool loop);
    Device waiting_ = Device::None;  // asked for before the browser allowed sound
    bool allowed_ = false;
    std::string pendingMusic_;       // asked for while there was no device
    bool pendingLoop_ = false;
    Mix_Music* music_ = nullptr;
    // What the mixer streams music_ from: the file's bytes, read through the
    // assets like every other file, and our stream over them.
    std::vector<uint8_t> musicBytes_;
    SDL_RWops* musicStream_ = nullptr;
    std::string musicFile_;
};

}  // namespace eng
