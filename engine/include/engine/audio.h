// Sound effects and background music through SDL2_mixer.
//
// Every effect played gets a handle that stays unique for the run, even when
// SDL's mixing channels are reused, so stopping an old handle never stops a
// newer sound. Volumes are 0..1. With no audio device the game runs silent
// after one log line; handles and the trace behave the same.
#pragma once

#include <map>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class Audio {
public:
    enum class Device { Default, Dummy, None };
    static Audio& get();

    // Opens the device (Dummy: SDL's dummy driver unless SDL_AUDIODRIVER asks
    // for another, e.g. "disk"; None: no device at all).
    void open(Device device);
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
    float effectsVolume() const { return effectsVolume_; }

private:
    Mix_Chunk* chunk(const std::string& file);
    bool open_ = false;
    unsigned nextHandle_ = 0;
    float musicVolume_ = 1, effectsVolume_ = 1;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, unsigned> channelHandle_;  // channel -> handle playing on it
    std::map<unsigned, int> handleChannel_;
    Mix_Music* music_ = nullptr;
    std::string musicFile_;
};

}  // namespace eng
