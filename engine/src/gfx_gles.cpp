// OpenGL ES 2 backend: one lit program for meshes, one for flat items.
#include "engine/draw_list.h"
#include "engine/gfx.h"
#include "engine/log.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace eng {

namespace {

// Light is worked out per vertex from one fixed direction. vLight runs from 0.58 on a face turned
// away to 0.58 + 0.42 = 1.0 on one that looks straight at the light, so shading darkens a colour
// but does not take it to black.
const char* kMeshVs = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec2 aUv;
uniform mat4 uMvp;
uniform mat3 uNormal;
varying vec2 vUv;
varying float vLight;
void main() {
    vec3 n = normalize(uNormal * aNormal);
    vec3 l = normalize(vec3(-0.35, 0.45, 0.82));
    vLight = 0.58 + 0.42 * max(dot(n, l), 0.0);
    vUv = aUv;
    gl_Position = uMvp * vec4(aPos, 1.0);
})";

// Fragment precision: phones' GPUs shade mediump faster; a desktop driver
// (and the software one) works in full floats, where mediump only adds
// conversions.
#ifdef __ANDROID__
#define LAPTAP_FRAGMENT_PRECISION "precision mediump float;\n"
#else
#define LAPTAP_FRAGMENT_PRECISION "precision highp float;\n"
#endif

// Alpha is written as 1.0 whatever the texture or uColor hold, since meshes are drawn with
// blending off.
const char* kMeshFs = LAPTAP_FRAGMENT_PRECISION R"(
uniform sampler2D uTex;
uniform vec4 uColor;
varying vec2 vUv;
varying float vLight;
void main() {
    vec4 t = texture2D(uTex, vUv);
    gl_FragColor = vec4(t.rgb * uColor.rgb * vLight, 1.0);
})";

// There is no model matrix here: drawFlat() takes vertices that are already in the space uViewProj
// starts from.
const char* kFlatVs = R"(
attribute vec3 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform mat4 uViewProj;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// Opaque images in their own colours: the texel as it is, which a software
// rasteriser can copy without shading.
const char* kCopyVs = R"(
attribute vec3 aPos;
attribute vec2 aUv;
uniform mat4 uViewProj;
varying vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

const char* kCopyFs = LAPTAP_FRAGMENT_PRECISION R"(
uniform sampler2D uTex;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(uTex, vUv);
})";

// An 8-bit alpha of 1 is 1/255 = 0.0039 and is dropped; 2/255 = 0.0078 is kept. Dropping such
// texels spares the blend where it would hardly show.
const char* kFlatFs = LAPTAP_FRAGMENT_PRECISION R"(
uniform sampler2D uTex;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    vec4 t = texture2D(uTex, vUv) * vColor;
    if (t.a < 0.004) discard;
    gl_FragColor = t;
})";

// The regions a frame drawn in part clears, in NDC of the view, at the far plane.
const char* kFillVs = R"(
attribute vec2 aPos;
void main() {
    gl_Position = vec4(aPos, 1.0, 1.0);
})";

const char* kFillFs = LAPTAP_FRAGMENT_PRECISION R"(
uniform vec4 uColor;
void main() {
    gl_FragColor = uColor;
})";

// A failure is logged and the shader is returned all the same; link() attaches it and then logs
// that the program does not link.
GLuint compile(GLenum type, const char* src, const char* label) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        logWarning("GL: shader \"%s\" does not compile: %s", label, log);
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* label, std::initializer_list<const char*> attribs) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs, label);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, label);
    glAttachShader(p, v);
    glAttachShader(p, f);
    GLuint loc = 0;
    // The first name gets slot 0, the next slot 1 and so on. The draws set up their vertex arrays
    // by these numbers, so the order of the list has to match them. A binding takes effect at the
    // next link, which is why this comes before glLinkProgram.
    for (const char* a : attribs) glBindAttribLocation(p, loc++, a);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        logWarning("GL: program \"%s\" does not link: %s", label, log);
    }
    // The program keeps what it needs; the shader objects can go.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// What the view shows where nothing is drawn, and the bars beside or above a
// letterboxed view: one colour, so a frame drawn in full clears the whole
// window at once (a scissored clear costs several times a whole one).
constexpr float kClearColour[3] = {0.09f, 0.11f, 0.16f};

// Every texel the same colour: any filter gives that colour, and the
// nearest texel is the cheapest to fetch.
bool isUniform(const ImageRgba& image) {
    // Each texel is compared with the first. An image of one texel, or of none, counts as uniform,
    // as the loop has nothing to compare.
    const size_t n = image.pixels.size();
    for (size_t i = 4; i + 3 < n; i += 4)
        if (std::memcmp(&image.pixels[i], image.pixels.data(), 4) != 0) return false;
    return true;
}

// White everywhere, only the alpha varying (text, particles, an image whose
// colour Assets keeps apart): luminance and alpha hold it exactly, in half
// the memory.
bool isWhite(const ImageRgba& image) {
    const size_t n = image.pixels.size();
    for (size_t i = 0; i + 3 < n; i += 4)
        if (image.pixels[i] != 255 || image.pixels[i + 1] != 255 || image.pixels[i + 2] != 255) return false;
    // An image without pixels is not white, so upload() takes the RGBA path for it.
    return n > 0;
}

// The image into the bound texture, in the fewest bytes that hold it.
void upload(const ImageRgba& image) {
    if (isWhite(image)) {
        // Two bytes a texel instead of four: a 2x2 image has 16 bytes, la gets 8, and n is 4.
        // Sampling GL_LUMINANCE_ALPHA gives (L, L, L, A), so the shaders see white with this alpha
        // and need not know which format was used.
        std::vector<uint8_t> la(image.pixels.size() / 2);
        for (size_t i = 0, n = la.size() / 2; i < n; ++i) {
            la[i * 2] = 255;
            la[i * 2 + 1] = image.pixels[i * 4 + 3];
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, image.width, image.height, 0, GL_LUMINANCE_ALPHA,
                     GL_UNSIGNED_BYTE, la.data());
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
}

// Names GPU objects for debuggers where the driver has GL_KHR_debug.
using ObjectLabelFn = void (*)(GLenum identifier, GLuint name, GLsizei length, const GLchar* label);
constexpr GLenum kLabelBuffer = 0x82E0, kLabelProgram = 0x82E2;  // GL_BUFFER_KHR, GL_PROGRAM_KHR

// Whether the current context offers the extension `name`.
bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t n = std::strlen(name);
    for (const char* at = all; at && (at = std::strstr(at, name)); at += n)
        if ((at == all || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0')) return true;
    return false;
}

class GlesGfx : public Gfx {
public:
    GlesGfx() {
        // WebGL 1 repeats only textures whose sides are powers of two; others
        // it samples black.
        npotRepeat_ = hasExtension("GL_OES_texture_npot");
        if (SDL_GL_ExtensionSupported("GL_KHR_debug"))
            objectLabel_ = reinterpret_cast<ObjectLabelFn>(SDL_GL_GetProcAddress("glObjectLabelKHR"));
        meshProg_ = link(kMeshVs, kMeshFs, "lit mesh", {"aPos", "aNormal", "aUv"});
        flatProg_ = link(kFlatVs, kFlatFs, "flat", {"aPos", "aUv", "aColor"});
        copy_.program = link(kCopyVs, kCopyFs, "copy", {"aPos", "aUv", "aColor"});
        copy_.viewProj = glGetUniformLocation(copy_.program, "uViewProj");
        copy_.texture = glGetUniformLocation(copy_.program, "uTex");
        fill_.program = link(kFillVs, kFillFs, "fill", {"aPos"});
        fill_.color = glGetUniformLocation(fill_.program, "uColor");
        uMvp_ = glGetUniformLocation(meshProg_, "uMvp");
        uNormal_ = glGetUniformLocation(meshProg_, "uNormal");
        uColor_ = glGetUniformLocation(meshProg_, "uColor");
        uMeshTex_ = glGetUniformLocation(meshProg_, "uTex");
        uViewProj_ = glGetUniformLocation(flatProg_, "uViewProj");
        uFlatTex_ = glGetUniformLocation(flatProg_, "uTex");
        glGenBuffers(1, &streamVbo_);
        glGenBuffers(1, &streamIbo_);
        label(kLabelProgram, meshProg_, "lit mesh");
        label(kLabelProgram, flatProg_, "flat");
        label(kLabelProgram, copy_.program, "copy");
        label(kLabelProgram, fill_.program, "fill");
        label(kLabelBuffer, streamVbo_, "flat vertices");
        label(kLabelBuffer, streamIbo_, "flat indices");
        ImageRgba white;
        white.width = white.height = 1;
        white.pixels = {255, 255, 255, 255};
        white_ = createTexture(white, false, "white");
        // A context of OpenGL ES 3 can put a picture of the whole view back
        // by a blit: no shading, no depth, cheaper than a quad on the
        // software renderer. WebGL 1 and ES 2 draw the quad.
        if (const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            version && std::strncmp(version, "OpenGL ES 3", 11) == 0)
            blitFramebuffer_ = reinterpret_cast<BlitFramebuffer>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
        warmViewCopy();
    }

    ~GlesGfx() override {
        for (auto& [id, t] : textures_) release(t);
        for (auto& [id, m] : meshes_) {
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(1, &streamVbo_);
        glDeleteBuffers(1, &streamIbo_);
        glDeleteProgram(meshProg_);
        glDeleteProgram(flatProg_);
        glDeleteProgram(copy_.program);
        glDeleteProgram(fill_.program);
    }

    TextureId createTexture(const ImageRgba& image, bool repeat, const std::string& name) override {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        label(GL_TEXTURE, t, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        upload(image);
        const bool powerOfTwo = (image.width & (image.width - 1)) == 0 && (image.height & (image.height - 1)) == 0;
        // Only models' textures tile, and the generator makes those powers of
        // two; a sprite's image is clamped by its quad anyway.
        if (!powerOfTwo && !npotRepeat_) repeat = false;
        GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        TextureId id = ++nextId_;
        GpuTexture& g = textures_[id];
        g.name = t;
        g.width = image.width;
        g.height = image.height;
        g.uniform = isUniform(image);
        // A model's texture (one that tiles) may be a palette of swatches.
        if (repeat && powerOfTwo && !g.uniform) g.amidOneColour = texelsAmidOneColour(image);
        setFilter(g, g.uniform);
        return id;
    }

    void updateTexture(TextureId id, const ImageRgba& image) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        GpuTexture& g = it->second;
        ++g.version;
        glBindTexture(GL_TEXTURE_2D, g.name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        upload(image);
        g.width = image.width;
        g.height = image.height;
        g.uniform = isUniform(image);
        if (!g.amidOneColour.empty()) g.amidOneColour = texelsAmidOneColour(image);
        setFilter(g, g.uniform);
    }

    // Puts the question drawFlat() asks before it picks the nearest texel, here for one quad of
    // four vertices in the order kQuadIndices expects. The answer holds for the view of the latest
    // beginFrame().
    bool texelExact(TextureId id, const Mat4& viewProj, const FlatVertex* quad) const override {
        auto it = textures_.find(id ? id : white_);
        return it != textures_.end() && quadsShowTexelsOneToAPixel(viewProj, quad, 4, kQuadIndices, 6, it->second.width,
                                                                   it->second.height, view_);
    }

    TextureId createViewPicture(int width, int height) override {
        if (width <= 0 || height <= 0) return 0;
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        label(GL_TEXTURE, t, "view picture");
        // RGB: a copy from the view needs no more than the view holds, and
        // the picture is drawn back without blending.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        TextureId id = ++nextId_;
        GpuTexture& g = textures_[id];
        g.name = t;
        g.width = width;
        g.height = height;
        setFilter(g, true);
        return id;
    }

    // A software renderer builds its copy from the view into a texture, and
    // its blit back, the first time one is asked for (llvmpipe: some 20 and
    // 10 ms). One pixel copied and put back here, at launch, before the first
    // frame clears the view, spares the first screen that keeps a picture of
    // the view (the track selection, a race) that frame. The texture is not
    // a power of two on a side, as a view is not: llvmpipe builds its
    // sampling for each kind.
    void warmViewCopy() {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 3, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
        if (GLuint f = blitFramebuffer_ ? framebufferOver(t) : 0) {
            glBindFramebuffer(kReadFramebuffer, f);
            blitFramebuffer_(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(kReadFramebuffer, 0);
            glDeleteFramebuffers(1, &f);
        }
        glDeleteTextures(1, &t);
    }

    void keepViewPicture(TextureId id, const PixelRect& rect) override {
        auto it = textures_.find(id);
        const PixelRect r = rect.intersect(view_);
        if (it == textures_.end() || r.empty()) return;
        glBindTexture(GL_TEXTURE_2D, it->second.name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.x - view_.x, r.y - view_.y, r.x, r.y, r.w, r.h);
        ++it->second.version;
    }

    // An unknown id gives 0, as does a texture that has not been updated since it was made.
    uint32_t textureVersion(TextureId id) const override {
        auto it = textures_.find(id);
        return it == textures_.end() ? 0 : it->second.version;
    }

    // A framebuffer whose colour is the texture `t`, to blit from; 0 where
    // the driver cannot make one whole.
    static GLuint framebufferOver(GLuint t) {
        GLuint f = 0;
        glGenFramebuffers(1, &f);
        glBindFramebuffer(GL_FRAMEBUFFER, f);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) glDeleteFramebuffers(1, &f);
        return complete ? f : 0;
    }

    bool blitViewPicture(TextureId id, const std::vector<PixelRect>& rects) override {
        auto it = textures_.find(id);
        if (!blitFramebuffer_ || it == textures_.end()) return false;
        GpuTexture& g = it->second;
        if (!g.framebuffer && !(g.framebuffer = framebufferOver(g.name))) {
            blitFramebuffer_ = nullptr;
            return false;
        }
        glBindFramebuffer(kReadFramebuffer, g.framebuffer);
        glDisable(GL_SCISSOR_TEST);
        for (const PixelRect& rect : rects) {
            const PixelRect r = rect.intersect(view_);
            if (r.empty()) continue;
            const int x = r.x - view_.x, y = r.y - view_.y;
            blitFramebuffer_(x, y, x + r.w, y + r.h, r.x, r.y, r.x + r.w, r.y + r.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(kReadFramebuffer, 0);
        ++stats_.drawCalls;
        return true;
    }

    void destroyTexture(TextureId id) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        release(it->second);
        textures_.erase(it);
    }

    MeshId createMesh(const MeshData& mesh, const std::string& name) override {
        GpuMesh m;
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        label(kLabelBuffer, m.vbo, name + " vertices");
        label(kLabelBuffer, m.ibo, name + " indices");
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * 2), mesh.indices.data(),
                     GL_STATIC_DRAW);
        m.indexCount = GLsizei(mesh.indices.size());
        m.indices = mesh.indices;
        m.pointsSampled = pointsSampled(mesh);
        MeshId id = ++nextId_;
        meshes_[id] = m;
        return id;
    }

    void destroyMesh(MeshId id) override {
        auto it = meshes_.find(id);
        if (it == meshes_.end()) return;
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }

    void beginFrame(int windowW, int windowH, const PixelRect& view) override {
        stats_ = {};
        view_ = view;
        windowW_ = windowW;
        windowH_ = windowH;
        glViewport(view.x, view.y, view.w, view.h);
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
    }

    void clear(const PixelRect* region, bool depth) override {
        // Without a region, the bars with the view: a frame drawn in part
        // never reaches them, so they keep what its buffer's last full frame
        // gave them.
        if (region) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(region->x, region->y, region->w, region->h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], 1.0f);
        GLbitfield bits = GL_COLOR_BUFFER_BIT;
        if (depth) {
            // Stencil goes with depth: they share one buffer, and clearing
            // only depth would read and keep the stencil bits of every pixel.
            glDepthMask(GL_TRUE);
            bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        glClear(bits);
    }

    // The mask has to be on, for glClear skips depth while depth writes are off. The scissor in
    // force limits this clear too.
    void clearDepth() override {
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Clears many rectangles with a single draw, in the same colour clear() uses. An empty view is
    // turned away first, since its width and height are divisors below.
    void fill(const std::vector<PixelRect>& rects, bool colour, bool depth) override {
        if (rects.empty() || (!colour && !depth) || view_.empty()) return;
        fillVertices_.clear();
        fillIndices_.clear();
        for (const PixelRect& r : rects) {
            // The indices are 16-bit, so a batch stops at 65532 vertices, which makes 16383
            // rectangles.
            if (fillVertices_.size() / 2 + 4 > 65535) break;
            // From window pixels to the view's -1 to 1. With a view at x 100 and 400 wide, a
            // rectangle at x 200 and 100 wide gives x0 = 100 / 400 * 2 - 1 = -0.5 and x1 = -0.5 +
            // 0.5 = 0. Rows count upwards from the bottom, as in GL, so y needs no flip.
            const float x0 = float(r.x - view_.x) / float(view_.w) * 2 - 1, x1 = x0 + float(r.w) / float(view_.w) * 2;
            const float y0 = float(r.y - view_.y) / float(view_.h) * 2 - 1, y1 = y0 + float(r.h) / float(view_.h) * 2;
            const uint16_t base = uint16_t(fillVertices_.size() / 2);
            fillVertices_.insert(fillVertices_.end(), {x0, y0, x1, y0, x0, y1, x1, y1});
            for (uint16_t k : kQuadIndices) fillIndices_.push_back(uint16_t(base + k));
        }
        // Any clip() set before is lifted, and stays lifted after the fill.
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(fill_.program);
        glUniform4f(fill_.color, kClearColour[0], kClearColour[1], kClearColour[2], 1.0f);
        glDisable(GL_BLEND);
        // For a fill of depth alone. The mask would hold back later clears and draws as well, so
        // it is opened again after the draw.
        if (!colour) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        if (depth) {
            // Drawn at the far plane over whatever is there: the depth a clear leaves.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
        } else {
            // With the depth test off GL writes no depth either, so a fill of colour alone leaves
            // the depth buffer as it was.
            glDisable(GL_DEPTH_TEST);
        }
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fillVertices_.size() * sizeof(float)), fillVertices_.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(fillIndices_.size() * 2), fillIndices_.data(),
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        // This program reads slot 0 alone. Slots 1 and 2 may still point at the buffers of an
        // earlier draw, which need not reach as far as this draw's indices.
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glDrawElements(GL_TRIANGLES, GLsizei(fillIndices_.size()), GL_UNSIGNED_SHORT, nullptr);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        ++stats_.drawCalls;
        stats_.triangles += int(fillIndices_.size() / 3);
    }

    // The region is in window pixels from the bottom left, not relative to the view. Null lifts
    // the limit altogether; triangles are still cut to the viewport.
    void clip(const PixelRect* region) override {
        if (region) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(region->x, region->y, region->w, region->h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }

    void drawMesh(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color) override {
        // ~0u stands for "to the end": drawMeshPart() cuts it down to the mesh's index count.
        drawMeshPart(mesh, texture, mvp, model, color, 0, ~0u);
    }

    void drawMeshPart(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color,
                      uint32_t firstIndex, uint32_t indexCount) override {
        auto it = meshes_.find(mesh);
        if (it == meshes_.end() || firstIndex >= uint32_t(it->second.indexCount)) return;
        // With 300 indices and firstIndex 240, a count of 100 becomes 60. The check above has made
        // sure that firstIndex is below the total, so the subtraction cannot wrap.
        indexCount = std::min(indexCount, uint32_t(it->second.indexCount) - firstIndex);
        drawMeshIndices(it->second, texture, mvp, model, color, it->second.ibo,
                        reinterpret_cast<const void*>(uintptr_t(firstIndex) * sizeof(uint16_t)), indexCount);
    }

    // The runs' indices copied into one stream: one draw, the same triangles
    // in the same order.
    void drawMeshRuns(MeshId mesh, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color,
                      const std::vector<std::pair<uint32_t, uint32_t>>& runs) override {
        auto it = meshes_.find(mesh);
        if (it == meshes_.end()) return;
        const std::vector<uint16_t>& all = it->second.indices;
        runIndices_.clear();
        // Each run is a first index and a count, cut at the end of the mesh: of 300 indices, a run
        // of 30 from 290 gives the last 10. Runs should hold whole triangles, for they are joined
        // end to end, and a stray index would shift the corners of all triangles after it.
        for (auto [first, count] : runs) {
            if (first >= all.size()) continue;
            const size_t end = std::min(all.size(), size_t(first) + count);
            runIndices_.insert(runIndices_.end(), all.begin() + first, all.begin() + long(end));
        }
        if (runIndices_.empty()) return;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(runIndices_.size() * 2), runIndices_.data(), GL_STREAM_DRAW);
        drawMeshIndices(it->second, texture, mvp, model, color, streamIbo_, nullptr, uint32_t(runIndices_.size()));
    }

    void drawFlat(TextureId texture, Blend blend, bool depthTest, const Mat4& viewProj, const FlatVertex* v,
                  int vertexCount, const uint16_t* idx, int indexCount) override {
        if (vertexCount <= 0 || indexCount <= 0) return;
        // An opaque image in white (its own colours) is the texel as it is: the
        // flat program's tint and alpha test would change nothing.
        const bool copy = blend == Blend::Opaque &&
                          std::all_of(v, v + vertexCount, [](const FlatVertex& f) {
                              return f.r == 255 && f.g == 255 && f.b == 255 && f.a == 255;
                          });
        glUseProgram(copy ? copy_.program : flatProg_);
        const bool setFar = !depthTest && farDepthUnderFlats_;
        if (depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else if (setFar) {
            // Every depth this draw writes is the far plane's.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthRangef(1.0f, 1.0f);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(setFar ? GL_TRUE : GL_FALSE);
        if (blend == Blend::Opaque) {
            glDisable(GL_BLEND);
        } else if (blend == Blend::Additive) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        glUniformMatrix4fv(copy ? copy_.viewProj : uViewProj_, 1, GL_FALSE, &viewProj[0][0]);
        bindTexture(texture, copy ? copy_.texture : uFlatTex_);
        // Where every pixel centre samples a texel centre, the nearest texel is
        // what the bilinear filter gives, at a third less of the shading.
        if (auto it = textures_.find(texture ? texture : white_); it != textures_.end() && !it->second.uniform)
            setFilter(it->second, quadsShowTexelsOneToAPixel(viewProj, v, vertexCount, idx, indexCount,
                                                             it->second.width, it->second.height, view_));
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(FlatVertex)), v, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * 2), idx, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), (void*)0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), (void*)12);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(FlatVertex), (void*)20);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        if (setFar) glDepthRangef(0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        ++stats_.drawCalls;
        stats_.triangles += indexCount / 3;
    }

    bool setFarDepthUnderFlats(bool on) override {
        farDepthUnderFlats_ = on;
        return true;
    }

    void endFrame() override {
        glDisable(GL_SCISSOR_TEST);
        farDepthUnderFlats_ = false;
    }
    void finish() override { glFinish(); }

    // Paints one window pixel magenta, counted from the bottom left. It leaves the scissor off, so
    // an earlier clip() no longer holds.
    void stain(int x, int y) override {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, 1, 1);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // Reads the area of the current viewport, which beginFrame() sets to the view. glReadPixels
    // waits for the drawing before it to finish, so this is slow in the middle of a frame.
    bool readPixels(ImageRgba& out) override {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        return readRect(vp[0], vp[1], vp[2], vp[3], out);
    }

    bool readWindowPixels(ImageRgba& out) override { return readRect(0, 0, windowW_, windowH_, out); }

    FrameStats frameStats() const override { return stats_; }
    bool isNull() const override { return false; }

private:
    // Framebuffer pixels (origin bottom left) as an image, rows top to bottom.
    bool readRect(int x, int y, int w, int h, ImageRgba& out) {
        if (w <= 0 || h <= 0) return false;
        std::vector<uint8_t> raw(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        out.width = w;
        out.height = h;
        out.pixels.resize(raw.size());
        for (int row = 0; row < h; ++row) {
            const uint8_t* src = &raw[size_t(h - 1 - row) * w * 4];
            uint8_t* dst = &out.pixels[size_t(row) * w * 4];
            for (int i = 0; i < w; ++i) {
                dst[i * 4] = src[i * 4];
                dst[i * 4 + 1] = src[i * 4 + 1];
                dst[i * 4 + 2] = src[i * 4 + 2];
                dst[i * 4 + 3] = 255;
            }
        }
        return true;
    }

    struct GpuTexture {
        GLuint name = 0;
        GLuint framebuffer = 0;  // a view picture's, to blit it back from
        uint32_t version = 0;
        int width = 0, height = 0;
        bool uniform = false;  // one colour: always sampled nearest
        bool nearest = false, filterSet = false;
        std::vector<bool> amidOneColour;  // models' textures: texelsAmidOneColour
    };
    static void release(const GpuTexture& t) {
        if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.name);
    }
    using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    static constexpr GLenum kReadFramebuffer = 0x8CA8;  // GL_READ_FRAMEBUFFER, ES 3
    BlitFramebuffer blitFramebuffer_ = nullptr;
    struct GpuMesh {
        GLuint vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        std::vector<uint16_t> indices;  // for draws of some runs of them
        std::vector<Vec2> pointsSampled;
        // Whether `pointsSampled` all lie in one colour on the texture last drawn with.
        TextureId flatWith = 0;
        uint32_t flatVersion = 0;
        bool flat = false;
    };

    // Whether each triangle of `m` samples `t` amid one colour, as last found
    // for this texture.
    static bool samplesOneColourEach(GpuMesh& m, TextureId id, const GpuTexture& t) {
        if (m.flatWith != id || m.flatVersion != t.version) {
            m.flatWith = id;
            m.flatVersion = t.version;
            m.flat = pointsLieAmidOneColour(m.pointsSampled, t.amidOneColour, t.width, t.height);
        }
        return m.flat;
    }

    void drawMeshIndices(GpuMesh& m, TextureId texture, const Mat4& mvp, const Mat4& model, Vec4 color,
                         GLuint ibo, const void* offset, uint32_t indexCount) {
        glUseProgram(meshProg_);
        // Every model winds its faces counter-clockwise seen from outside, and
        // a face seen from behind always lies behind one seen from the front
        // (solids are closed; roads and decals are only seen from their face).
        // Drawn, it costs its pixels and wins the depth tie along the edge it
        // shares with a face in front: specks of a hidden face's colour. A
        // mirroring transform turns the winding over.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CW : GL_CCW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glUniformMatrix4fv(uMvp_, 1, GL_FALSE, &mvp[0][0]);
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, &normal[0][0]);
        glUniform4f(uColor_, color.r, color.g, color.b, color.a);
        bindTexture(texture, uMeshTex_);
        if (auto it = textures_.find(texture); it != textures_.end() && !it->second.uniform)
            setFilter(it->second, samplesOneColourEach(m, texture, it->second));
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)12);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)24);
        glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, offset);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        ++stats_.drawCalls;
        stats_.triangles += int(indexCount / 3);
    }

    void label(GLenum kind, GLuint object, const std::string& name) {
        if (objectLabel_) objectLabel_(kind, object, GLsizei(name.size()), name.c_str());
    }

    // Nearest or bilinear sampling, for a texture bound to unit 0.
    static void setFilter(GpuTexture& t, bool nearest) {
        // The filter is stored in the texture object, so remembering it per texture is enough to
        // skip calls that would change nothing.
        if (t.filterSet && t.nearest == nearest) return;
        GLint f = nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        t.nearest = nearest;
        t.filterSet = true;
    }

    void bindTexture(TextureId id, GLint uniform) {
        // Id 0 turns into the white texture. An id that is not in the map, such as a destroyed
        // one, binds GL's texture 0 instead.
        auto it = textures_.find(id ? id : white_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, it != textures_.end() ? it->second.name : 0);
        glUniform1i(uniform, 0);
    }

    ObjectLabelFn objectLabel_ = nullptr;
    bool npotRepeat_ = false;
    GLuint meshProg_ = 0, flatProg_ = 0;
    struct {
        GLuint program = 0;
        GLint viewProj = -1, texture = -1;
    } copy_;
    struct {
        GLuint program = 0;
        GLint color = -1;
    } fill_;
    std::vector<uint16_t> runIndices_;
    bool farDepthUnderFlats_ = false;
    std::vector<float> fillVertices_;
    std::vector<uint16_t> fillIndices_;
    GLint uMvp_ = -1, uNormal_ = -1, uColor_ = -1, uMeshTex_ = -1, uViewProj_ = -1, uFlatTex_ = -1;
    GLuint streamVbo_ = 0, streamIbo_ = 0;
    TextureId white_ = 0;
    uint32_t nextId_ = 0;
    std::map<uint32_t, GpuTexture> textures_;
    std::map<uint32_t, GpuMesh> meshes_;
    FrameStats stats_;
    PixelRect view_;
    int windowW_ = 0, windowH_ = 0;
};

}  // namespace

// The GL context must already be current, as the constructor compiles shaders and makes buffers.
std::unique_ptr<Gfx> createGlesGfx() { return std::make_unique<GlesGfx>(); }

}  // namespace eng
