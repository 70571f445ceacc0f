// Particle descriptions and frame atlases: small XML property lists.
//
// Both files use the property-list syntax: a <plist> root holding one <dict>
// of <key> / value pairs, the values being <real>, <integer>, <string>,
// <dict> or <array>. Keys are case-sensitive; unknown keys are ignored so a
// file may carry notes or newer fields. Where a <real> is expected an
// <integer> is accepted too; the reverse is a type error.
//
// Particle emitter ("res/carSmoke.plist", ...). Units: layout units, seconds,
// degrees. Directions are measured counter-clockwise from +x in the emitter's
// plane (90 = straight up the screen, y up).
//
//   key                  type     required  range / meaning
//   textureFileName      string   yes       particle texture, relative to the asset root
//   maxParticles         integer  yes       1 .. 10000 alive at once
//   emissionRate         real     yes       > 0 particles per second
//   duration             real     yes       -1 = emits for ever, else > 0 seconds
//   lifespan             real     yes       > 0 seconds
//   lifespanVariance     real     no (0)    >= 0, life is lifespan +- variance (never below 0)
//   positionVarianceX/Y  real     no (0)    >= 0, spawn within +- this of the emitter
//   angle                real     yes       launch direction, degrees
//   angleVariance        real     no (0)    >= 0, direction spread +- degrees
//   speed                real     yes       >= 0 units per second
//   speedVariance        real     no (0)    >= 0
//   gravityX/Y           real     no (0)    units per second squared
//   startSize, endSize   real     yes       >= 0 units (diameter of the particle quad)
//   startSizeVariance,
//   endSizeVariance      real     no (0)    >= 0
//   spin                 real     no (0)    degrees per second
//   spinVariance         real     no (0)    >= 0
//   startColor, endColor dict     yes       {r, g, b, a}, each real 0 .. 1
//   startColorVariance,
//   endColorVariance     dict     no (0)    {r, g, b, a}, each real 0 .. 1
//   blendFunc            string   yes       "additive" or "alpha"
//   positionType         string   no        "free" (default): particles stay where they were
//                                           emitted when the node moves; "relative": they move with it
//
// Frame atlas ("logoExplosion.plist"). Rectangles are in texture pixels,
// origin at the top-left corner of the image, y down.
//
//   key            type     required  meaning
//   texture        string   yes       atlas image, relative to the asset root
//   textureWidth   integer  yes       > 0, the image's width in pixels
//   textureHeight  integer  yes       > 0
//   frameDelay     real     no (0)    >= 0, suggested seconds per frame
//   frames         dict     yes       frame name -> {x, y, width, height} (integers),
//                                     at least one; each must lie inside the texture
//
// The parsers are pure (no files, no GPU): they take the document's text and
// either fill `out` and return true, or return false with a one-line reason
// in `error` ("missing key 'lifespan'", "key 'maxParticles' is a string,
// expected integer", ...) and leave `out` default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct Color4f {
    float r = 1, g = 1, b = 1, a = 1;
};

enum class ParticleBlend { Alpha, Additive };
enum class ParticlePositionType { Free, Relative };

struct ParticleDesc {
    std::string textureFileName;
    int maxParticles = 100;
    float emissionRate = 10;       // particles per second
    float duration = -1;           // seconds; -1 = continuous
    float lifespan = 1, lifespanVariance = 0;
    float positionVarianceX = 0, positionVarianceY = 0;
    float angle = 90, angleVariance = 0;  // degrees, counter-clockwise from +x
    float speed = 0, speedVariance = 0;   // units per second
    float gravityX = 0, gravityY = 0;     // units per second squared
    float startSize = 10, startSizeVariance = 0;
    float endSize = 10, endSizeVariance = 0;
    float spin = 0, spinVariance = 0;     // degrees per second
    Color4f startColor, startColorVariance{0, 0, 0, 0};
    Color4f endColor, endColorVariance{0, 0, 0, 0};
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticlePositionType positionType = ParticlePositionType::Free;

    bool continuous() const { return duration < 0; }
};

struct AtlasFrame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // pixels, top-left origin
};

struct FrameAtlas {
    std::string texture;
    int textureWidth = 0, textureHeight = 0;
    float frameDelay = 0;
    std::vector<AtlasFrame> frames;  // in file order

    const AtlasFrame* find(std::string_view name) const;
};

bool parseParticleDesc(std::string_view xml, ParticleDesc& out, std::string& error);
bool parseFrameAtlas(std::string_view xml, FrameAtlas& out, std::string& error);

// Writers used by the asset generator; their output parses back to the same values.
std::string writeParticleDesc(const ParticleDesc& desc);
std::string writeFrameAtlas(const FrameAtlas& atlas);

}  // namespace eng
