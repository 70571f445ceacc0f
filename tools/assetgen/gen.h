// Shared pieces of the asset generator: the output folder, RGBA images and
// their encoders. Everything here is deterministic: the same calls give the
// same bytes on every run and every machine (no clocks, no unseeded random).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

// Writes files under the asset root, creating folders as needed, and only
// rewrites a file whose bytes changed (so a rebuild touches nothing).
class AssetOut {
public:
    explicit AssetOut(std::string root) : root_(std::move(root)) {}
    void write(const std::string& relPath, const std::vector<uint8_t>& bytes);
    void write(const std::string& relPath, const std::string& text);
    const std::string& root() const { return root_; }
    const std::vector<std::string>& written() const { return written_; }

private:
    std::string root_;
    std::vector<std::string> written_;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Straight (not premultiplied) RGBA, rows top to bottom.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;

    Image() = default;
    Image(int width, int height, Rgba fill = {0, 0, 0, 0});
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);
    // Source-over blend of c, with its alpha further scaled by coverage 0..1.
    void blend(int x, int y, Rgba c, float coverage = 1.0f);
};

std::vector<uint8_t> encodePng(const Image& img);
// Alpha is dropped; quality 1..100.
std::vector<uint8_t> encodeJpeg(const Image& img, int quality = 92);

// A small deterministic random source (xorshift), for textures and noise.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next();
    float uniform();  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t s_;
};

// The generator's parts, each in its own file. Each writes every file it owns.
void genFonts(AssetOut& out);   // fonts/*.ttf
void genModels(AssetOut& out);  // res/*.c3b and the models' textures
void genImages(AssetOut& out);  // UI images, splash files, particles, atlases
void genSounds(AssetOut& out);  // res/*.wav, res/*.mp3 and the splash's sounds

}  // namespace gen
