// A GPU backend for tests: it records what the draw list asks of it and keeps
// the pixels of every texture alive on it.
#pragma once

#include "engine/gfx.h"

#include <map>
#include <string>
#include <vector>

// Stands in for a renderer by turning draw requests into short strings in one shared list, so a
// test can compare the order and arguments of a frame's work as plain text. Nothing is drawn:
// images are copied into a map under ids handed out here, and destroying an id drops its entry.
// Creating, refilling and destroying leave no string; they show in the counters and containers
// instead.
class RecordingGfx : public eng::Gfx {
public:
    std::vector<std::string> calls;
    std::map<eng::TextureId, eng::ImageRgba> textures;  // alive, with their pixels
    // Running totals that destruction never lowers; view pictures count in neither.
    int created = 0, refilled = 0;

    eng::TextureId createTexture(const eng::ImageRgba& image, bool, const std::string&) override {
        ++created;
        textures[++next] = image;
        return next;
    }
    void updateTexture(eng::TextureId id, const eng::ImageRgba& image) override {
        ++refilled;
        textures[id] = image;
    }
    void destroyTexture(eng::TextureId id) override {
        // The id may belong to a texture or a view picture. Erasing one that a container does not
        // hold does nothing, so both are tried.
        textures.erase(id);
        std::erase(viewPictures, id);
    }
    // Pictures of the view, alive, in the order made.
    std::vector<eng::TextureId> viewPictures;
    eng::TextureId createViewPicture(int, int) override {
        viewPictures.push_back(++next);
        return next;
    }
    eng::MeshId createMesh(const eng::MeshData&, const std::string&) override { return ++next; }
    void destroyMesh(eng::MeshId) override {}
    void beginFrame(int, int, const eng::PixelRect&) override {}
    // The rectangle is left out of the record, so a partial clear reads the same as a full one.
    void clear(const eng::PixelRect*, bool depth) override { calls.push_back(depth ? "start+depth" : "start"); }
    void clearDepth() override { calls.push_back("clear"); }
    void fill(const std::vector<eng::PixelRect>& rects, bool colour, bool depth) override {
        // An empty list leaves no entry, so a test sees only fills that cover something.
        if (rects.empty()) return;
        std::string s = std::string(colour ? "fill" : "") + (depth ? "depth" : "");
        for (const eng::PixelRect& r : rects)
            s += " " + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "x" +
                 std::to_string(r.h);
        calls.push_back(s);
    }
    void clip(const eng::PixelRect* r) override {
        calls.push_back(r ? "clip " + std::to_string(r->x) + "," + std::to_string(r->y) : "unclipped");
    }
    void drawMesh(eng::MeshId m, eng::TextureId, const eng::Mat4&, const eng::Mat4&, eng::Vec4) override {
        calls.push_back("mesh" + std::to_string(m));
    }
    void drawMeshPart(eng::MeshId m, eng::TextureId, const eng::Mat4&, const eng::Mat4&, eng::Vec4, uint32_t first,
                      uint32_t count) override {
        calls.push_back("mesh" + std::to_string(m) + "[" + std::to_string(first) + "+" + std::to_string(count) + "]");
    }
    void drawMeshRuns(eng::MeshId m, eng::TextureId, const eng::Mat4&, const eng::Mat4&, eng::Vec4,
                      const std::vector<std::pair<uint32_t, uint32_t>>& runs) override {
        // The trailing bracket marks that no run has been added yet, which decides the comma: runs
        // {0,6} and {12,3} of mesh 101 give "mesh101[0+6,12+3]".
        std::string s = "mesh" + std::to_string(m) + "[";
        for (auto [first, count] : runs)
            s += (s.back() == '[' ? "" : ",") + std::to_string(first) + "+" + std::to_string(count);
        calls.push_back(s + "]");
    }
    void drawFlat(eng::TextureId t, eng::Blend, bool depth, const eng::Mat4&, const eng::FlatVertex*, int,
                  const uint16_t*, int indexCount) override {
        // Counts in groups of six indices, two triangles each: 12 indices with texture 101 and
        // depth on give "tested101x2".
        calls.push_back(std::string(depth ? "tested" : "untested") + std::to_string(t) + "x" +
                        std::to_string(indexCount / 6));
    }
    void endFrame() override {}
    void finish() override {}
    bool readPixels(eng::ImageRgba&) override { return false; }
    eng::FrameStats frameStats() const override { return {}; }
    bool isNull() const override { return false; }
    // Textures, view pictures and meshes draw from this one counter, so their ids never coincide.
    // It is raised before use, making the first id 101.
    uint32_t next = 100;
};
