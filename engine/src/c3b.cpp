/*
 * Turns a mesh into a little-endian byte block and back. encodeC3b writes magic, version, the two
 * counts and the bounds, then 32 bytes a vertex and 2 an index, through the put helpers. decodeC3b
 * reads the same layout with the get helpers; it checks the counts and the exact size before it
 * allocates, and the floats and indices as it reads them. A change of layout has to be made on
 * both sides.
 */
#include "engine/c3b.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace eng {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // Shifting fixes the byte order whatever the host's is: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void putF32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float getF32(const uint8_t* p) {
    uint32_t v = getU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

void MeshData::computeBounds() {
    if (vertices.empty()) {
        for (int k = 0; k < 3; ++k) boundsMin[k] = boundsMax[k] = 0;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        boundsMin[k] = std::numeric_limits<float>::max();
        // lowest() is the most negative float; min() is the smallest positive one and would be
        // wrong for a mesh wholly below zero.
        boundsMax[k] = std::numeric_limits<float>::lowest();
    }
    for (const MeshVertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            // fmin and fmax pass over a NaN operand, so one such coordinate does not spoil the
            // bounds.
            boundsMin[k] = std::fmin(boundsMin[k], v.pos[k]);
            boundsMax[k] = std::fmax(boundsMax[k], v.pos[k]);
        }
    }
}

std::vector<uint8_t> encodeC3b(MeshData mesh) {
    // Works on the by-value copy: the caller's bounds stay as they were.
    mesh.computeBounds();
    std::vector<uint8_t> out;
    out.reserve(kC3bHeaderSize + mesh.vertices.size() * 32 + mesh.indices.size() * 2);
    for (char c : kC3bMagic) out.push_back(uint8_t(c));
    putU32(out, kC3bVersion);
    putU32(out, uint32_t(mesh.vertices.size()));
    putU32(out, uint32_t(mesh.indices.size()));
    for (float f : mesh.boundsMin) putF32(out, f);
    for (float f : mesh.boundsMax) putF32(out, f);
    for (const MeshVertex& v : mesh.vertices) {
        for (float f : v.pos) putF32(out, f);
        for (float f : v.normal) putF32(out, f);
        for (float f : v.uv) putF32(out, f);
    }
    for (uint16_t i : mesh.indices) {
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(i >> 8));
    }
    return out;
}

// On failure `out` is left empty and `error` says why; on success `error` is not touched.
bool decodeC3b(const uint8_t* data, size_t size, MeshData& out, std::string& error) {
    out = MeshData{};
    auto fail = [&](std::string why) {
        out = MeshData{};
        error = std::move(why);
        return false;
    };
    if (size < kC3bHeaderSize) return fail("file shorter than its header (" + std::to_string(size) + " bytes)");
    if (std::memcmp(data, kC3bMagic, 4) != 0) return fail("not a model file (bad magic)");
    uint32_t version = getU32(data + 4);
    if (version != kC3bVersion) return fail("unsupported version " + std::to_string(version));
    uint32_t vc = getU32(data + 8);
    uint32_t ic = getU32(data + 12);
    if (vc == 0 || vc > 65535) return fail("vertex count " + std::to_string(vc) + " out of range");
    if (ic < 3 || ic % 3 != 0) return fail("index count " + std::to_string(ic) + " is not a whole number of triangles");
    // Summed in 64 bits, since twice an index count near 2^32 would wrap in 32. One triangle of 3
    // vertices needs the header plus 96 + 6 bytes.
    uint64_t expected = kC3bHeaderSize + uint64_t(vc) * 32 + uint64_t(ic) * 2;
    if (size != expected)
        return fail("size " + std::to_string(size) + " bytes, header says " + std::to_string(expected));
    for (int k = 0; k < 3; ++k) {
        out.boundsMin[k] = getF32(data + 16 + 4 * k);
        out.boundsMax[k] = getF32(data + 28 + 4 * k);
    }
    out.vertices.resize(vc);
    const uint8_t* p = data + kC3bHeaderSize;
    for (uint32_t i = 0; i < vc; ++i) {
        float* dst[3] = {out.vertices[i].pos, out.vertices[i].normal, out.vertices[i].uv};
        int counts[3] = {3, 3, 2};
        for (int part = 0; part < 3; ++part) {
            for (int k = 0; k < counts[part]; ++k, p += 4) {
                float f = getF32(p);
                if (!std::isfinite(f)) return fail("vertex " + std::to_string(i) + " holds a non-finite number");
                dst[part][k] = f;
            }
        }
    }
    out.indices.resize(ic);
    for (uint32_t i = 0; i < ic; ++i, p += 2) {
        uint16_t idx = uint16_t(p[0] | p[1] << 8);
        if (idx >= vc) return fail("index " + std::to_string(idx) + " out of range (" + std::to_string(vc) + " vertices)");
        out.indices[i] = idx;
    }
    // Replaces the bounds read from the header, so they fit the decoded positions whatever the
    // header held.
    out.computeBounds();
    return true;
}

}  // namespace eng
