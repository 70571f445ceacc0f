#include "engine/audio.h"

#include "engine/director.h"
#include "engine/log.h"
#include "captured_stderr.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace eng {

namespace {
constexpr int kChannels = 32;
int volume128(float v) { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * MIX_MAX_VOLUME)); }

bool isWavFile(const std::vector<uint8_t>& b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

// The file a WAV's music streams from, as the mixer reads it: always the
// length it was checked at. Bytes the file no longer has (cut short while it
// plays) read as silence, so the mixer never meets a stream that ends before
// its header said.
struct CheckedFile {
    int fd;
    Sint64 size, at = 0;
};

CheckedFile& checkedFile(SDL_RWops* rw) { return *static_cast<CheckedFile*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL checkedSize(SDL_RWops* rw) { return checkedFile(rw).size; }

Sint64 SDLCALL checkedSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    CheckedFile& f = checkedFile(rw);
    const Sint64 from = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? f.at : f.size;
    if (offset < -from || offset > f.size - from) return SDL_SetError("seek outside the music file");
    return f.at = from + offset;
}

size_t SDLCALL checkedRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    CheckedFile& f = checkedFile(rw);
    if (size == 0) return 0;
    const size_t whole = size_t(std::min<Sint64>(Sint64(count), (f.size - f.at) / Sint64(size)));
    const size_t n = whole * size;
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(f.fd, static_cast<uint8_t*>(out) + got, n - got, off_t(f.at + Sint64(got)));
        if (r <= 0) break;
        got += size_t(r);
    }
    std::memset(static_cast<uint8_t*>(out) + got, 0, n - got);
    f.at += Sint64(n);
    return whole;
}

size_t SDLCALL checkedWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int SDLCALL checkedClose(SDL_RWops* rw) {
    CheckedFile* f = &checkedFile(rw);
    ::close(f->fd);
    delete f;
    SDL_FreeRW(rw);
    return 0;
}

// A stream over the file at `path`, if it is still a regular file holding
// exactly `bytes`: the WAV music those were checked as can then be streamed
// from the file, and its bytes need not stay in memory while it plays. Null
// where it cannot be (the file changed, or is no longer one that can be read
// without blocking).
SDL_RWops* sameFileStream(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size();
    uint8_t buffer[65536];
    for (size_t at = 0; same && at < bytes.size();) {
        const ssize_t n = ::pread(fd, buffer, std::min(sizeof buffer, bytes.size() - at), off_t(at));
        same = n > 0 && std::memcmp(buffer, bytes.data() + at, size_t(n)) == 0;
        at += same ? size_t(n) : 0;
    }
    SDL_RWops* rw = same ? SDL_AllocRW() : nullptr;
    if (!rw) {
        ::close(fd);
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = checkedSize;
    rw->seek = checkedSeek;
    rw->read = checkedRead;
    rw->write = checkedWrite;
    rw->close = checkedClose;
    rw->hidden.unknown.data1 = new CheckedFile{fd, Sint64(bytes.size())};
    return rw;
}
}  // namespace

Audio& Audio::get() {
    static Audio& a = *new Audio;  // never destroyed: see Director::get
    return a;
}

void Audio::open(Device device) {
    if (open_ || device == Device::None) return;
#ifdef __EMSCRIPTEN__
    // A browser refuses sound before the player's first gesture.
    if (device == Device::Default && !allowed_) {
        waiting_ = device;
        return;
    }
#endif
    if (device == Device::Dummy && !std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 0);
    // SIGINT and SIGTERM are the run loop's to handle (a quit), never SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a sound card ALSA prints a page of its own: one line of ours says it.
    CapturedStderr libraries;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        libraries.release();
        logWarning("AUDIO: no sound device (%s); the game plays silent", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        libraries.release();
        logWarning("AUDIO: no sound device could be opened (%s); the game plays silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    passOn("AUDIO", libraries.release());
    Mix_AllocateChannels(kChannels);
    Mix_Volume(-1, volume128(effectsVolume_));
    open_ = true;
    if (!pendingMusic_.empty()) startMusic(std::exchange(pendingMusic_, {}), pendingLoop_);
}

void Audio::allowDevice() {
    allowed_ = true;
    if (waiting_ != Device::None) open(std::exchange(waiting_, Device::None));
}

void Audio::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [_, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    chunks_.clear();
    for (auto& [_, c] : parting_) Mix_FreeChunk(c);
    parting_.clear();
    freeMusic();
    musicFile_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

Mix_Chunk* Audio::chunk(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    // Released a moment ago and still sounding: taken back as it is.
    auto kept = std::find_if(parting_.begin(), parting_.end(), [&](const auto& p) { return p.first == file; });
    if (kept != parting_.end()) {
        Mix_Chunk* c = kept->second;
        parting_.erase(kept);
        return chunks_[file] = c;
    }
    Assets& assets = Director::get().assets();
    std::vector<uint8_t> bytes;
    Mix_Chunk* c = nullptr;
    if (assets.readFile(file, bytes)) {
        std::string error;
        c = decodeSound(bytes, error);
        if (!c) logWarning("SOUND: %s: %s", assets.pathOf(file).c_str(), error.c_str());
    }
    chunks_[file] = c;
    return c;
}

unsigned Audio::playEffect(const std::string& file) {
    unsigned handle = ++nextHandle_;
    trace::event("effect_played", {{"file", file}, {"handle", int64_t(handle)}});
    if (!open_) return handle;
    Mix_Chunk* c = chunk(file);
    if (!c) return handle;
    int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) return handle;
    Mix_Volume(channel, volume128(effectsVolume_));
    if (auto old = channelHandle_.find(channel); old != channelHandle_.end()) handleChannel_.erase(old->second);
    channelHandle_[channel] = handle;
    handleChannel_[handle] = channel;
    return handle;
}

void Audio::stopEffect(unsigned handle) {
    trace::event("effect_stopped", {{"handle", int64_t(handle)}});
    auto it = handleChannel_.find(handle);
    if (it == handleChannel_.end()) return;
    int channel = it->second;
    if (open_ && channelHandle_[channel] == handle) Mix_HaltChannel(channel);
    handleChannel_.erase(it);
    channelHandle_.erase(channel);
}

void Audio::stopAllEffects() {
    trace::event("effects_stopped_all");
    if (open_) Mix_HaltChannel(-1);
    handleChannel_.clear();
    channelHandle_.clear();
}

bool Audio::sounding(const Mix_Chunk* c) const {
    for (int channel = 0; channel < kChannels; ++channel)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == c) return true;
    return false;
}

void Audio::releaseUnused() {
    std::erase_if(chunks_, [this](const auto& entry) {
        Mix_Chunk* c = entry.second;
        if (!c) return false;  // stays failed, and warned about once
        // Freeing a chunk halts the channels playing it: one still sounding
        // waits for its end.
        if (sounding(c)) parting_.emplace_back(entry.first, c);
        else Mix_FreeChunk(c);
        return true;
    });
}

void Audio::freeStopped() {
    std::erase_if(parting_, [this](const auto& p) {
        if (sounding(p.second)) return false;
        Mix_FreeChunk(p.second);
        return true;
    });
}

size_t Audio::cachedEffects() const {
    return size_t(std::count_if(chunks_.begin(), chunks_.end(), [](const auto& e) { return e.second != nullptr; }));
}

void Audio::freeMusic() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = nullptr;
    if (musicStream_) SDL_RWclose(musicStream_);
    musicStream_ = nullptr;
    musicBytes_.clear();
    musicBytes_.shrink_to_fit();
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    trace::event("music_started", {{"file", file}, {"loop", loop}});
    if (!open_) {
        pendingMusic_ = file;
        pendingLoop_ = loop;
        return;
    }
    startMusic(file, loop);
}

void Audio::startMusic(const std::string& file, bool loop) {
    // A file that failed is not read, nor warned about, again.
    if (file != musicFile_) {
        freeMusic();
        musicFile_ = file;
        Assets& assets = Director::get().assets();
        if (!assets.readFile(file, musicBytes_)) return;
        const bool wavFile = isWavFile(musicBytes_);
        std::string error;
        music_ = openMusic(musicBytes_, musicStream_, error);
        if (!music_) {
            logWarning("SOUND: %s: %s", assets.pathOf(file).c_str(), error.c_str());
            freeMusic();
            return;
        }
        // A WAV file that passed is streamed from the file itself, the same
        // bytes: a garage's music is 2.3 MB. Where that cannot be, it plays
        // from memory as checked.
        if (SDL_RWops* rw = wavFile ? sameFileStream(assets.pathOf(file), musicBytes_) : nullptr) {
            if (Mix_Music* fromFile = Mix_LoadMUSType_RW(rw, MUS_WAV, 0)) {
                Mix_FreeMusic(music_);
                SDL_RWclose(musicStream_);
                music_ = fromFile;
                musicStream_ = rw;
                musicBytes_.clear();
                musicBytes_.shrink_to_fit();
            } else {
                SDL_RWclose(rw);
            }
        }
    }
    if (!music_) return;
    Mix_VolumeMusic(volume128(musicVolume_));
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void Audio::setBackgroundMusicVolume(float v) {
    musicVolume_ = v;
    trace::event("music_volume", {{"value", v}});
    if (open_) Mix_VolumeMusic(volume128(v));
}

void Audio::setEffectsVolume(float v) {
    effectsVolume_ = v;
    trace::event("effects_volume", {{"value", v}});
    if (open_) Mix_Volume(-1, volume128(v));
}

}  // namespace eng
