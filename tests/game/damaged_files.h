// Real generated files damaged in the ways that broke loaders before: headers
// that declare far more than the file holds, files cut in half, a font whose
// metrics blow every label up. Each takes the file's bytes and returns the
// damaged copy.
#pragma once

#include "engine/store.h"  // eng::crc32, the same CRC as PNG's

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace damaged {

inline void putBe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.at(at + size_t(i)) = uint8_t(v >> (8 * (bytes - 1 - i)));
}

inline void putLe(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

// The first bytes of `b` whose text is `tag`.
inline size_t find(const std::vector<uint8_t>& b, const std::string& tag, size_t from = 0) {
    for (size_t i = from; i + tag.size() <= b.size(); ++i)
        if (std::memcmp(&b[i], tag.data(), tag.size()) == 0) return i;
    throw std::runtime_error("no '" + tag + "' in the file");
}

// A JPEG whose frame header declares `w` x `h` pixels, marked progressive so a
// decoder would buffer the whole image.
inline std::vector<uint8_t> jpegDeclaring(std::vector<uint8_t> b, uint16_t w, uint16_t h) {
    for (size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 1] = 0xC2;
            putBe(b, i + 5, h, 2);
            putBe(b, i + 7, w, 2);
            return b;
        }
    }
    throw std::runtime_error("no JPEG frame header");
}

// A PNG of a few hundred bytes whose header declares `w` x `h` pixels, its
// checksum mended so only the size is wrong.
inline std::vector<uint8_t> pngDeclaring(std::vector<uint8_t> b, uint32_t w, uint32_t h) {
    size_t ihdr = find(b, "IHDR");
    putBe(b, ihdr + 4, w, 4);
    putBe(b, ihdr + 8, h, 4);
    std::string_view chunk(reinterpret_cast<const char*>(&b[ihdr]), 17);
    putBe(b, ihdr + 17, eng::crc32(chunk), 4);
    return b;
}

// A WAV whose data chunk declares `bytes` bytes of sound.
inline std::vector<uint8_t> wavDeclaringData(std::vector<uint8_t> b, uint32_t bytes) {
    putLe(b, find(b, "data", 12) + 4, bytes);
    return b;
}

// A WAV whose format declares `channels` channels of `rate` sample frames a second.
inline std::vector<uint8_t> wavWithFormat(std::vector<uint8_t> b, uint16_t channels, uint32_t rate) {
    const size_t fmt = find(b, "fmt ", 12);
    b.at(fmt + 10) = uint8_t(channels);
    b.at(fmt + 11) = uint8_t(channels >> 8);
    putLe(b, fmt + 12, rate);
    return b;
}

// A TrueType font with `unitsPerEm` in its head table: at 16 every glyph and
// the line height come out 64 times their size.
inline std::vector<uint8_t> fontWithEm(std::vector<uint8_t> b, uint16_t unitsPerEm) {
    const size_t tables = size_t(b.at(4)) << 8 | b.at(5);
    for (size_t i = 0; i < tables; ++i) {
        const size_t rec = 12 + 16 * i;
        if (std::memcmp(&b.at(rec), "head", 4) == 0) {
            size_t off = size_t(b[rec + 8]) << 24 | size_t(b[rec + 9]) << 16 | size_t(b[rec + 10]) << 8 | b[rec + 11];
            putBe(b, off + 18, unitsPerEm, 2);
            return b;
        }
    }
    throw std::runtime_error("no head table");
}

inline std::vector<uint8_t> firstBytes(std::vector<uint8_t> b, size_t n) {
    b.resize(std::min(b.size(), n));
    return b;
}

inline std::vector<uint8_t> firstHalf(std::vector<uint8_t> b) {
    const size_t half = b.size() / 2;
    return firstBytes(std::move(b), half);
}

}  // namespace damaged
