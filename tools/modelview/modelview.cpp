// modelview ASSETDIR OUTDIR: renders the game's models in the placements the
// screens give them, with a small software rasteriser (flat shading with the
// game's light, z-buffer, textures), and writes one PNG per view. It needs no
// window and no GPU, so the models can be looked at before any screen exists.
#include "engine/c3b.h"
#include "../circuit_models.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using glm::mat4;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// Pixels are 8-bit RGBA, top row first, with no padding between rows. loadTex returns at least 1 x
// 1, and sample relies on that: with w = 0 its clamp would get an upper bound below the lower one.
struct Tex {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

// A path that cannot be opened gives an empty vector, not an error, so callers judge the result by
// its size or by whether it decodes.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Chooses the decoder by the first two bytes, not by the extension. When neither signature
// matches, or the PNG header cannot be read, w is still 0 at the end and the fallback there takes
// over.
Tex loadTex(const std::string& path) {
    Tex t;
    std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() > 4 && bytes[0] == 0x89 && bytes[1] == 'P') {
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
            // Set between the begin and finish calls, this makes libpng convert palette, grey or
            // RGB files to 8-bit RGBA, so four bytes per pixel is the right buffer size whatever
            // the file holds.
            img.format = PNG_FORMAT_RGBA;
            t.w = int(img.width);
            t.h = int(img.height);
            t.rgba.resize(size_t(t.w) * t.h * 4);
            png_image_finish_read(&img, nullptr, t.rgba.data(), 0, nullptr);
        }
    } else if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, bytes.data(), bytes.size());
        jpeg_read_header(&c, TRUE);
        // Has to come after the header is read, which sets a default, and before decompression
        // starts. It fixes three bytes per pixel, the size the row buffer is built for.
        c.out_color_space = JCS_RGB;
        jpeg_start_decompress(&c);
        t.w = int(c.output_width);
        t.h = int(c.output_height);
        t.rgba.resize(size_t(t.w) * t.h * 4);
        std::vector<uint8_t> row(size_t(t.w) * 3);
        while (c.output_scanline < c.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the row number is taken before the
            // call; taken afterwards, it would put the row one line too low.
            int y = int(c.output_scanline);
            JSAMPROW rp = row.data();
            jpeg_read_scanlines(&c, &rp, 1);
            for (int x = 0; x < t.w; ++x) {
                for (int k = 0; k < 3; ++k) t.rgba[(size_t(y) * t.w + x) * 4 + k] = row[x * 3 + k];
                t.rgba[(size_t(y) * t.w + x) * 4 + 3] = 255;
            }
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
    }
    // One opaque magenta pixel replaces an unreadable image. The clamp in sample spreads it over
    // the whole model, so the gap shows in the view and the run goes on.
    if (t.w == 0) {
        std::fprintf(stderr, "modelview: cannot read %s\n", path.c_str());
        t.w = t.h = 1;
        t.rgba = {255, 0, 255, 255};
    }
    return t;
}

// v = 0 is the top row of the image. In a texture 4 wide, u = 0.5 gives column 2, while u = 1
// gives 4, which the clamp brings back to 3.
vec4 sample(const Tex& t, vec2 uv) {
    // Clamped, nearest: enough to see which swatch a face shows.
    int x = std::clamp(int(uv.x * float(t.w)), 0, t.w - 1);
    int y = std::clamp(int(uv.y * float(t.h)), 0, t.h - 1);
    const uint8_t* p = &t.rgba[(size_t(y) * t.w + x) * 4];
    return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Node transform as the engine composes it: translate, then rz clockwise seen
// from +z, then ry, then rx (x applied first), then scale.
mat4 node(vec3 pos, vec3 rotDeg, vec3 scale) {
    mat4 m = glm::translate(mat4(1), pos);
    // glm turns counter-clockwise for a positive angle, hence the minus: rz = 90 takes +x to -y.
    // The calls multiply on the right, so the last one written acts on the vertex first.
    m = glm::rotate(m, glm::radians(-rotDeg.z), vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(rotDeg.y), vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(rotDeg.x), vec3(1, 0, 0));
    return glm::scale(m, scale);
}

// A colour and a depth buffer of the same size, row by row from the top. viewProj has to be set
// before the first drawMesh; the constructor fills only the colours and the depths.
struct Canvas {
    int w, h;
    std::vector<vec3> color;
    std::vector<float> depth;
    mat4 viewProj;

    Canvas(int width, int height) : w(width), h(height), color(size_t(width) * height, vec3(0.16f, 0.17f, 0.2f)) {
        clearDepth();
    }
    // Leaves the colours alone, so what is drawn next covers the picture so far whatever its
    // depth. 1e30 is far beyond the projected depths compared with it.
    void clearDepth() { depth.assign(size_t(w) * h, 1e30f); }

    // Transforms, shades and fills one triangle at a time, with no culling of back faces. With
    // blend set, pixels are still tested against the depth buffer but do not write to it, and they
    // skip the light.
    void drawMesh(const eng::MeshData& m, const Tex& tex, const mat4& model, vec3 tint = vec3(1), bool blend = false) {
        const vec3 L = glm::normalize(vec3(-0.35f, 0.45f, 0.82f));
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            vec3 wp[3];
            vec4 cp[3];
            vec2 uv[3];
            for (int k = 0; k < 3; ++k) {
                const eng::MeshVertex& v = m.vertices[m.indices[i + k]];
                wp[k] = vec3(model * vec4(v.pos[0], v.pos[1], v.pos[2], 1));
                cp[k] = viewProj * vec4(wp[k], 1);
                uv[k] = vec2(v.uv[0], v.uv[1]);
            }
            vec3 n = glm::normalize(glm::cross(wp[1] - wp[0], wp[2] - wp[0]));
            // The normal comes from the corner order in world space, so one value serves the whole
            // face. The result runs from 0.58, for a face edge-on to the light or turned away, to
            // 1.0 for one facing it squarely.
            float shade = 0.58f + 0.42f * std::max(0.0f, glm::dot(n, L));
            // w is the distance in front of the eye. There is no clipping: one corner nearer than
            // 0.5 drops the whole triangle, which also keeps the division below away from zero and
            // negative values.
            if (cp[0].w <= 0.5f || cp[1].w <= 0.5f || cp[2].w <= 0.5f) continue;
            vec3 sp[3];
            for (int k = 0; k < 3; ++k) {
                vec3 ndc = vec3(cp[k]) / cp[k].w;
                // NDC y points up and image rows run down, so y is flipped: 1 lands on row 0 and
                // -1 on row h. z stays in NDC for the depth test.
                sp[k] = vec3((ndc.x * 0.5f + 0.5f) * float(w), (0.5f - ndc.y * 0.5f) * float(h), ndc.z);
            }
            // Twice the signed area on screen. The weights below are divided by it, sign included,
            // so they come out positive inside the triangle for both windings. Slivers near zero
            // are skipped before that division.
            float area = (sp[1].x - sp[0].x) * (sp[2].y - sp[0].y) - (sp[2].x - sp[0].x) * (sp[1].y - sp[0].y);
            if (std::fabs(area) < 1e-9f) continue;
            int x0 = std::max(0, int(std::floor(std::min({sp[0].x, sp[1].x, sp[2].x}))));
            int x1 = std::min(w - 1, int(std::ceil(std::max({sp[0].x, sp[1].x, sp[2].x}))));
            int y0 = std::max(0, int(std::floor(std::min({sp[0].y, sp[1].y, sp[2].y}))));
            int y1 = std::min(h - 1, int(std::ceil(std::max({sp[0].y, sp[1].y, sp[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    float b0 = ((sp[1].x - px) * (sp[2].y - py) - (sp[2].x - px) * (sp[1].y - py)) / area;
                    float b1 = ((sp[2].x - px) * (sp[0].y - py) - (sp[0].x - px) * (sp[2].y - py)) / area;
                    float b2 = 1 - b0 - b1;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    // Depth after the perspective divide is linear across the screen, so the plain
                    // weights are right here, unlike for the texture coordinates. On a tie the
                    // pixel drawn earlier stays.
                    float z = b0 * sp[0].z + b1 * sp[1].z + b2 * sp[2].z;
                    size_t idx = size_t(y) * w + x;
                    if (z >= depth[idx]) continue;
                    // Perspective-correct texture coordinates.
                    float iw0 = b0 / cp[0].w, iw1 = b1 / cp[1].w, iw2 = b2 / cp[2].w;
                    // uv / w and 1 / w are linear on screen, uv is not. Halfway on screen between
                    // corners with w = 1 and w = 3, the shares are 0.5 and 0.167, so the nearer
                    // corner gets 0.75 of the weight.
                    vec2 t = (uv[0] * iw0 + uv[1] * iw1 + uv[2] * iw2) / (iw0 + iw1 + iw2);
                    vec4 c = sample(tex, t);
                    vec3 lit = vec3(c) * tint * (blend ? 1.0f : shade);
                    if (blend) {
                        color[idx] = glm::mix(color[idx], lit, c.a);
                    } else {
                        color[idx] = lit;
                        depth[idx] = z;
                    }
                }
        }
    }

    void save(const std::string& path) const {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (size_t i = 0; i < color.size(); ++i) {
            // The added 0.5 rounds to the nearest step, since the cast cuts off: 0.5 becomes 128.
            // The clamp comes first, because a value outside 0 to 1 would not fit the byte.
            for (int k = 0; k < 3; ++k) px[i * 4 + k] = uint8_t(std::clamp(color[i][k], 0.0f, 1.0f) * 255 + 0.5f);
            px[i * 4 + 3] = 255;
        }
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = png_uint_32(w);
        img.height = png_uint_32(h);
        img.format = PNG_FORMAT_RGBA;
        png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr);
    }
};

// main sets this before the first view; mesh and tex build their paths from it.
std::string gAssets;
std::map<std::string, eng::MeshData> gMeshes;
std::map<std::string, Tex> gTex;

// Decodes a model on first use and keeps it. References into a std::map stay valid as it grows, so
// callers can hold one while others load. A failed decode is cached too, so its message appears
// once.
const eng::MeshData& mesh(const std::string& name) {
    auto it = gMeshes.find(name);
    if (it != gMeshes.end()) return it->second;
    std::vector<uint8_t> b = readFile(gAssets + "/" + name);
    eng::MeshData m;
    std::string err;
    if (!eng::decodeC3b(b.data(), b.size(), m, err)) std::fprintf(stderr, "modelview: %s: %s\n", name.c_str(), err.c_str());
    return gMeshes[name] = std::move(m);
}

const Tex& tex(const std::string& name) {
    auto it = gTex.find(name);
    if (it != gTex.end()) return it->second;
    return gTex[name] = loadTex(gAssets + "/" + name);
}

// The race camera: frames the whole layout from the south, tilted 10 degrees.
mat4 raceCamera(int w, int h, float tiltDeg = 10) {
    // The distance at which a 60 degree view is 640 units high at the centre: 320 / tan 30 = 554.
    float d = 320.0f / std::tan(glm::radians(30.0f));
    float t = glm::radians(tiltDeg);
    vec3 centre(568, 320, 0);
    // At 10 degrees the eye sits about 96 units south of the centre and 546 above the plane, still
    // 554 away, so the tilt does not change the framing distance.
    vec3 eye = centre + d * vec3(0, -std::sin(t), std::cos(t));
    return glm::perspective(glm::radians(60.0f), float(w) / float(h), 1.0f, 3000.0f) *
           glm::lookAt(eye, centre, vec3(0, 1, 0));
}

// The default camera: the plane z = 0 maps one to one onto a 1136 x 640 view.
mat4 flatCamera(int w, int h, vec2 centre) {
    // Things above the plane look larger: at z = 170 the factor is 554 / (554 - 170), about 1.44.
    // Other canvas sizes still see 640 units of height, with the width following from w / h.
    float d = 320.0f / std::tan(glm::radians(30.0f));
    return glm::perspective(glm::radians(60.0f), float(w) / float(h), 1.0f, 3000.0f) *
           glm::lookAt(vec3(centre, d), vec3(centre, 0), vec3(0, 1, 0));
}

struct Item {
    std::string model, texture;
    mat4 m;
    vec3 tint{1};
};

void drawShadowSprite(Canvas& cv, vec3 pos, vec2 scale) {
    const Tex& t = tex(circuitOf(3).shadow.image);
    eng::MeshData q;
    float hw = float(t.w) * 0.5f, hh = float(t.h) * 0.5f;
    // One unit per texture pixel, centred on the origin. The lower corners take v = 1, because the
    // image's last row is its bottom.
    float corners[4][4] = {{-hw, -hh, 0, 1}, {hw, -hh, 1, 1}, {hw, hh, 1, 0}, {-hw, hh, 0, 0}};
    for (auto& c : corners) q.vertices.push_back({{c[0], c[1], 0}, {0, 0, 1}, {c[2], c[3]}});
    q.indices = {0, 1, 2, 0, 2, 3};
    cv.drawMesh(q, t, node(pos, vec3(0), vec3(scale, 1)), vec3(1), true);
}

// A circuit as its race builds it (the water first, then its island's
// shadow, then the rest depth-tested), under the fixed race camera.
void renderRace(const std::string& out, int track) {
    const Circuit& c = circuitOf(track);
    Canvas cv(1136, 640);
    cv.viewProj = raceCamera(cv.w, cv.h);
    auto transform = [](const tools::PlacedModel& p) { return node(p.position, p.rotation, p.scale); };
    std::vector<tools::PlacedModel> models = tools::circuitModels(c);
    for (const tools::PlacedModel& p : models)
        if (p.globalZ < 0) cv.drawMesh(mesh(p.model), tex(p.texture), transform(p));
    // Without this the water's depths could hide the shadow and the models; clearing them makes
    // the water a backdrop. The shadow writes no depth itself, so it cannot hide the models drawn
    // after it.
    cv.clearDepth();
    if (c.shadow.image) drawShadowSprite(cv, {c.shadow.position, c.shadow.height}, {c.shadow.scaleX, 1});
    for (const tools::PlacedModel& p : models)
        if (p.globalZ >= 0) cv.drawMesh(mesh(p.model), tex(p.texture), transform(p));
    cv.save(out);
}

// The view spans x from 0 to 1136 and y from -640 to 0. A locked car gets a black tint, which
// turns its texture into a silhouette against the grey backdrop.
void renderGarage(const std::string& out, const std::string& car, float spinDeg, bool locked) {
    Canvas cv(1136, 640);
    cv.viewProj = flatCamera(cv.w, cv.h, {568, -320});
    mat4 root = node({0, -590, 0}, {25, 0, 0}, vec3(1));
    mat4 turntable = root * node({568, -100, -70}, {0, spinDeg, 0}, vec3(1));
    cv.drawMesh(mesh("res/stage.c3b"), tex("res/stage.png"), turntable * node({270, 0, 0}, {0, 0, -90}, vec3(170)));
    mat4 carrier = node({0, 0, 0}, {25, 0, 0}, vec3(1));
    // The car does not hang from the turntable: it has its own carrier with the same 25 degree
    // tilt, and stays in step with the stage because both take spinDeg.
    cv.drawMesh(mesh(car), tex("res/cartexture.jpg"), carrier * node({568, -320, 170}, {0, spinDeg, 0}, vec3(60)),
                locked ? vec3(0) : vec3(1));
    cv.save(out);
}

// i picks the model, texture and height at the same position in three parallel arrays, so it must
// be 0 to 4 and the arrays must keep the same order.
void renderCarousel(const std::string& out, int i, float spinDeg) {
    static const char* models[] = {"res/newroad.c3b", "res/road2.c3b", "res/road3.c3b", "res/road4.c3b", "res/road5.c3b"};
    static const char* texs[] = {"res/texture.png", "res/texture2.png", "res/texture3.png", "res/texture4.png", "res/texture5.png"};
    static const float ys[] = {320, 370, 370, 370, 390};
    Canvas cv(1136, 640);
    cv.viewProj = flatCamera(cv.w, cv.h, {568, 320});
    mat4 carrier = node({0, 0, 0}, {-25, 0, 0}, vec3(1));
    cv.drawMesh(mesh(models[i]), tex(texs[i]), carrier * node({568, ys[i], 30}, {0, 0, spinDeg}, vec3(0.09f)));
    cv.save(out);
}

// A model alone, turned to show three sides, from above-front.
Canvas closeUp(const std::string& model, const std::string& texture, vec3 rot) {
    const eng::MeshData& m = mesh(model);
    vec3 lo(m.boundsMin[0], m.boundsMin[1], m.boundsMin[2]), hi(m.boundsMax[0], m.boundsMax[1], m.boundsMax[2]);
    vec3 c = (lo + hi) * 0.5f;
    float r = glm::length(hi - lo) * 0.5f;
    Canvas cv(480, 360);
    // Scales the bounding sphere to a radius of 250 units. Perspective widens its outline to about
    // 280, still inside the 320 between the centre and the top edge, so the model fits at whatever
    // angle it is turned.
    float s = 250.0f / r;
    cv.viewProj = flatCamera(cv.w, cv.h, {0, 0});
    // The shift by -c acts first, so the model turns and scales about the middle of its bounds,
    // not about its own origin.
    cv.drawMesh(m, tex(texture), node(vec3(0), rot, vec3(s)) * glm::translate(mat4(1), -c));
    return cv;
}

// Close-ups side by side, four to a row.
struct Sheet {
    // The cells have to be 480 x 360, the size closeUp makes: save copies them with those numbers
    // and does not look at their own.
    std::vector<Canvas> cells;
    void save(const std::string& path) const {
        // Rounds up, so 14 cells take 4 rows and 7 take 2. Places left over in the last row keep
        // the canvas background.
        int cols = 4, rows = int((cells.size() + 3) / 4);
        Canvas out(cols * 480, rows * 360);
        for (size_t i = 0; i < cells.size(); ++i) {
            int ox = int(i % 4) * 480, oy = int(i / 4) * 360;
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 480; ++x) out.color[size_t(oy + y) * out.w + ox + x] = cells[i].color[size_t(y) * 480 + x];
        }
        out.save(path);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelview ASSETDIR OUTDIR\n");
        return 2;
    }
    gAssets = argv[1];
    // The directory has to exist already, as nothing here creates it.
    std::string dir = argv[2];
    for (int t = 1; t <= 5; ++t) renderRace(dir + "/race" + std::to_string(t) + ".png", t);
    const char* cars[] = {"res/yellowcar.c3b", "res/pinkcar.c3b", "res/bluecar.c3b", "res/sportscar1.c3b",
                          "res/sportscar2.c3b", "res/truck2.c3b", "res/car1.c3b"};
    Sheet carSheet, propSheet;
    for (int i = 0; i < 7; ++i) {
        // Cuts "res/" and ".c3b" to get the file name: "res/yellowcar.c3b" gives "yellowcar".
        std::string base = std::string(cars[i]).substr(4);
        base = base.substr(0, base.size() - 4);
        renderGarage(dir + "/garage_" + base + ".png", cars[i], 35, false);
        if (i == 1) renderGarage(dir + "/garage_" + base + "_locked.png", cars[i], 200, true);
        // Two cells per car, half a turn apart (35 and 215 degrees), so the pairs sit next to each
        // other and a row holds two cars.
        carSheet.cells.push_back(closeUp(cars[i], "res/cartexture.jpg", {20, 35, 0}));
        carSheet.cells.push_back(closeUp(cars[i], "res/cartexture.jpg", {-20, 215, 0}));
    }
    for (int i = 0; i < 5; ++i) renderCarousel(dir + "/carousel" + std::to_string(i + 1) + ".png", i, 30);
    struct { const char* m; const char* t; vec3 r; } props[] = {
        {"res/newtree.c3b", "res/tree.png", {15, 30, 0}}, {"res/snowytree.c3b", "res/snowytree.png", {15, 30, 0}},
        {"res/rock1.c3b", "res/rocktexture.jpg", {15, 30, 0}}, {"res/rock2.c3b", "res/rocktexture.jpg", {15, 30, 0}},
        {"res/coin.c3b", "res/cointexture.png", {0, -70, 0}}, {"res/finishline.c3b", "res/finish.jpg", {30, 20, 0}},
        {"res/stage.c3b", "res/stage.png", {20, 0, -90}}};
    for (auto& p : props) propSheet.cells.push_back(closeUp(p.m, p.t, p.r));
    carSheet.save(dir + "/sheet_cars.png");
    propSheet.save(dir + "/sheet_props.png");
    std::printf("modelview: views written to %s\n", dir.c_str());
    return 0;
}
