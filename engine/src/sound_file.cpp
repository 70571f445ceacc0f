// Sound files (WAV and MP3) into mixer chunks, without trusting their headers.
//
// A WAV is walked chunk by chunk first: a header that declares more than the
// file holds (a file cut short, or a few bytes claiming gigabytes) is refused
// before SDL reserves anything, and so is one whose sound would take more
// than kMaxSoundBytes once converted to the mixer's format. An MP3 is decoded
// here, through libmpg123 told to keep quiet, frame by frame under the same
// limit; a file that ends before the length its header announces is refused.
// Either way SDL_mixer only ever sees a well-formed WAV in memory, on a stream
// we open and close ourselves. Music is streamed by the mixer from a WAV: a
// WAV file of it is only walked, the same way (a format of no channels
// crashed the mixer), and an MP3 is decoded to one like an effect.
#include "engine/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace eng {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The highest rate any recording uses, and the most channels SDL mixes.
constexpr uint32_t kMaxSampleRate = 384000;
constexpr uint32_t kMaxChannels = 8;

std::string mb(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// The mixer's format: what every chunk is converted to.
struct MixerFormat {
    int rate = 0;
    int channels = 0;
    int bytesPerSample = 0;
};

bool mixerFormat(MixerFormat& f, std::string& error) {
    Uint16 format = 0;
    if (!Mix_QuerySpec(&f.rate, &format, &f.channels) || f.rate <= 0 || f.channels <= 0) {
        error = "no audio device is open";
        return false;
    }
    f.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    return true;
}

// Bytes that `frames` sample frames at `rate` take in the mixer's format.
uint64_t mixedBytes(uint64_t frames, uint64_t rate, const MixerFormat& m) {
    return frames * uint64_t(m.rate) / rate * uint64_t(m.channels) * uint64_t(m.bytesPerSample);
}

Mix_Chunk* chunkFromWav(const uint8_t* data, size_t size, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (!chunk) {
        error = Mix_GetError();
    } else if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        error = "no sound in it";
        return nullptr;
    }
    return chunk;
}

// What a WAV's chunks say, once each is known to lie within the file.
struct WavLayout {
    uint32_t rate = 0, channels = 0, bits = 0;
    uint64_t dataBytes = 0;
    uint64_t riffBytes = 0;  // the whole RIFF, header included
};

bool walkWav(const std::vector<uint8_t>& b, WavLayout& wav, std::string& error) {
    const uint64_t size = b.size();
    const uint64_t riff = uint64_t(le32(&b[4])) + 8;
    if (riff > size) {
        error = "cut short: its header declares " + std::to_string(riff) + " bytes, the file has " + std::to_string(size);
        return false;
    }
    uint64_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= riff) {
        const uint8_t* head = &b[at];
        const uint64_t length = le32(head + 4);
        if (at + 8 + length > riff) {
            error = "cut short: the '" + std::string(reinterpret_cast<const char*>(head), 4) + "' chunk declares " +
                    std::to_string(length) + " bytes, " + std::to_string(riff - at - 8) + " are left";
            return false;
        }
        if (std::memcmp(head, "fmt ", 4) == 0 && length >= 16) {
            wav.channels = le16(head + 10);
            wav.rate = le32(head + 12);
            wav.bits = le16(head + 22);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat || wav.channels == 0 || wav.rate == 0) {
                error = "no usable format before its sound data";
                return false;
            }
            // The mixer keeps the channel count in a byte (512 of them came
            // out as none, and a division by zero); its resampler overflows on
            // rates like a gigahertz.
            if (wav.channels > kMaxChannels) {
                error = "its " + std::to_string(wav.channels) + " channels are more than the " +
                        std::to_string(kMaxChannels) + " a sound may have";
                return false;
            }
            if (wav.rate > kMaxSampleRate) {
                error = "its rate of " + std::to_string(wav.rate) + " Hz is beyond the " +
                        std::to_string(kMaxSampleRate) + " a sound may have";
                return false;
            }
            wav.dataBytes = length;
            wav.riffBytes = riff;
            return true;
        }
        at += 8 + length + (length & 1);
    }
    error = "no sound data";
    return false;
}

Mix_Chunk* decodeWav(const std::vector<uint8_t>& b, const MixerFormat& mixer, std::string& error) {
    WavLayout wav;
    if (!walkWav(b, wav, error)) return nullptr;
    // Compressed formats (ADPCM) hold 4 bits a sample; none holds fewer.
    const uint64_t frames = wav.dataBytes * 8 / (uint64_t(std::max<uint32_t>(wav.bits, 4)) * wav.channels);
    const uint64_t mixed = mixedBytes(frames, wav.rate, mixer);
    if (mixed > kMaxSoundBytes) {
        error = "its " + std::to_string(wav.dataBytes) + " bytes of sound at " + std::to_string(wav.rate) +
                " Hz would take " + mb(mixed) + ", more than the " + mb(kMaxSoundBytes) + " a sound may";
        return nullptr;
    }
    return chunkFromWav(b.data(), size_t(wav.riffBytes), error);
}

bool isWav(const std::vector<uint8_t>& b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

// An ID3 tag, or an MPEG audio frame's sync bits.
bool isMp3(const std::vector<uint8_t>& b) {
    const bool id3 = b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0;
    const bool sync = b.size() >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
    return id3 || sync;
}

struct Mpg123Deleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// An MP3 decoded whole into `wav`, a WAV image of 16-bit PCM.
bool mp3ToWav(const std::vector<uint8_t>& b, const MixerFormat& mixer, std::vector<uint8_t>& wav, std::string& error) {
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Deleter> mh(mpg123_new(nullptr, &err));
    if (!mh) {
        error = std::string("the MP3 decoder could not start: ") + mpg123_plain_strerror(err);
        return false;
    }
    // Its messages come to us as error codes, never to the terminal.
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh.get());
    mpg123_format2(mh.get(), 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.get()) != MPG123_OK || mpg123_set_filesize(mh.get(), off_t(b.size())) != MPG123_OK ||
        mpg123_feed(mh.get(), b.data(), b.size()) != MPG123_OK) {
        error = std::string("the MP3 decoder refused it: ") + mpg123_strerror(mh.get());
        return false;
    }
    // The PCM goes straight into a WAV image behind a header filled in below.
    wav.assign(44, 0);
    long rate = 0;
    int channels = 0;
    uint8_t buffer[16384];
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(mh.get(), buffer, sizeof buffer, &done);
        if (rc == MPG123_NEW_FORMAT) {
            long r = 0;
            int c = 0, enc = 0;
            mpg123_getformat(mh.get(), &r, &c, &enc);
            if (rate != 0 && (r != rate || c != channels)) {
                error = "its format changes midway";
                return false;
            }
            rate = r;
            channels = c;
        }
        if (done > 0) {
            if (rate <= 0 || channels <= 0) {
                error = "sound before its format";
                return false;
            }
            wav.insert(wav.end(), buffer, buffer + done);
            const uint64_t frames = (wav.size() - 44) / (2 * uint64_t(channels));
            if (mixedBytes(frames, uint64_t(rate), mixer) > kMaxSoundBytes) {
                error = "it decodes to more than the " + mb(kMaxSoundBytes) + " a sound may take";
                return false;
            }
        }
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
            error = std::string("bad MP3 data: ") + mpg123_strerror(mh.get());
            return false;
        }
    }
    const uint64_t pcm = wav.size() - 44;
    if (rate <= 0 || channels <= 0 || pcm == 0) {
        error = "no MP3 frames";
        return false;
    }
    // An encoder's info frame announces the length; a file cut short falls short of it.
    const off_t announced = mpg123_length(mh.get());
    const uint64_t frames = pcm / (2 * uint64_t(channels));
    if (announced > 0 && frames < uint64_t(announced)) {
        error = "cut short: " + std::to_string(frames) + " of the " + std::to_string(announced) +
                " sample frames its header announces";
        return false;
    }
    std::vector<uint8_t> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    put32(head, uint32_t(36 + pcm));
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(head, 16);
    put16(head, 1);  // integer PCM
    put16(head, uint16_t(channels));
    put32(head, uint32_t(rate));
    put32(head, uint32_t(rate * channels * 2));
    put16(head, uint16_t(channels * 2));
    put16(head, 16);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    put32(head, uint32_t(pcm));
    std::memcpy(wav.data(), head.data(), 44);
    return true;
}

Mix_Chunk* decodeMp3(const std::vector<uint8_t>& b, const MixerFormat& mixer, std::string& error) {
    std::vector<uint8_t> wav;
    if (!mp3ToWav(b, mixer, wav, error)) return nullptr;
    return chunkFromWav(wav.data(), wav.size(), error);
}

}  // namespace

Mix_Chunk* decodeSound(const std::vector<uint8_t>& bytes, std::string& error) {
    MixerFormat mixer;
    if (!mixerFormat(mixer, error)) return nullptr;
    if (isWav(bytes)) return decodeWav(bytes, mixer, error);
    if (isMp3(bytes)) return decodeMp3(bytes, mixer, error);
    error = bytes.empty() ? "empty file" : "neither WAV nor MP3";
    return nullptr;
}

Mix_Music* openMusic(std::vector<uint8_t>& bytes, SDL_RWops*& stream, std::string& error) {
    stream = nullptr;
    if (isWav(bytes)) {
        WavLayout wav;
        if (!walkWav(bytes, wav, error)) return nullptr;
    } else if (isMp3(bytes)) {
        // The mixer's own MP3 streaming prints to the terminal: ours is quiet.
        MixerFormat mixer;
        std::vector<uint8_t> wav;
        if (!mixerFormat(mixer, error) || !mp3ToWav(bytes, mixer, wav, error)) return nullptr;
        wav.shrink_to_fit();  // it grew by doubling as it was decoded
        bytes.swap(wav);
    } else {
        // Never left to the mixer to guess: it would hand the bytes to every
        // tracker-module parser it has.
        error = bytes.empty() ? "empty file" : "neither WAV nor MP3";
        return nullptr;
    }
    stream = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!stream) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Music* music = Mix_LoadMUSType_RW(stream, MUS_WAV, 0);
    if (!music) {
        error = Mix_GetError();
        SDL_RWclose(stream);
        stream = nullptr;
    }
    return music;
}

}  // namespace eng
