// The ".c3b" model file: our own little binary mesh format.
//
// One textured, flat-shaded mesh per file. Everything little-endian:
//
//   offset  size  field
//   0       4     magic "LTM3"
//   4       4     u32 version (kC3bVersion)
//   8       4     u32 vertexCount   (1 .. 65535)
//   12      4     u32 indexCount    (multiple of 3, at least 3)
//   16      24    f32 bounds[6]     min x, y, z, max x, y, z of all positions
//   40      32*V  vertices: f32 position[3], normal[3], uv[2]
//   ...     2*I   u16 indices, triangles counter-clockwise seen from outside
//
// The file size must be exactly 40 + 32*V + 2*I. Loading checks every size,
// every index against the vertex count, and that every float is finite; a file
// that fails any check is rejected whole with a reason, never half-loaded.
//
// Model space: y is up, +z is the front of a vehicle, units are "model units"
// that the scene scales (a car at scale 20 is about 40 layout units long).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

inline constexpr char kC3bMagic[4] = {'L', 'T', 'M', '3'};
inline constexpr uint32_t kC3bVersion = 1;
inline constexpr size_t kC3bHeaderSize = 40;

struct MeshVertex {
    float pos[3];
    float normal[3];
    float uv[2];
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};

    bool empty() const { return indices.empty(); }
    void computeBounds();
};

// Serialises a mesh; bounds are recomputed from the vertices.
std::vector<uint8_t> encodeC3b(MeshData mesh);

// Parses a file's bytes. On failure returns false, leaves `out` empty and puts
// a short reason ("truncated vertex data", "index 70000 out of range", ...) in
// `error`.
bool decodeC3b(const uint8_t* data, size_t size, MeshData& out, std::string& error);

}  // namespace eng
