/*
 * Turns sprites, labels and models into quads and meshes on a draw list, and works out the
 * camera's matrix. Textures, fonts and meshes come from the Director's assets. A sprite either
 * holds its texture outright or names a frame of a sheet, whose texture is fetched at the first
 * visible draw and let go when it becomes fully transparent. A label draws its text into a texture
 * at window scale and redoes it when text or outline changes. The camera searches for the distance
 * at which its framing rectangle fits, and keeps the result until its key changes.
 */
#include "engine/nodes.h"

#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/frame_cache.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

Vec4 tint(Color3B c, float opacity) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, opacity}; }

const std::string& noName() {  // never destroyed: see Director::get
    static const std::string& empty = *new std::string;
    return empty;
}

}  // namespace

// --- Sprite ---

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = std::make_shared<Sprite>();
    s->setTexture(file);
    return s;
}

std::shared_ptr<Sprite> Sprite::createWithPart(const std::string& file, const Rect& part, uint8_t shadeOpacity) {
    auto s = std::make_shared<Sprite>();
    auto tex = Director::get().assets().texturePart(file, part, shadeOpacity);
    // The rect starts at (0, 0) because it is relative to the cut-out texture, not to the file
    // that the part came from.
    Rect r{0, 0, float(tex->width), float(tex->height)};
    s->assign(std::move(tex), r);
    return s;
}

std::shared_ptr<Sprite> Sprite::createWithFrame(const std::string& frameName) {
    auto s = std::make_shared<Sprite>();
    s->setFrame(frameName);
    return s;
}

void Sprite::assign(std::shared_ptr<Texture> tex, Rect rect) {
    // Without a sheet, draw uses the texture given here and neither fetches nor drops it.
    sheet_.reset();
    texture_ = std::move(tex);
    rect_ = rect;
    setContentSize({rect.width, rect.height});
}

void Sprite::setTexture(const std::string& file) {
    auto tex = Director::get().assets().texture(file);
    // The size is read before the texture is moved away in the next step.
    Rect r{0, 0, float(tex->width), float(tex->height)};
    assign(std::move(tex), r);
}

// An unknown name shows the placeholder, and a frame with no sheet is used directly. A sheet frame
// only notes where it lies and leaves the loading to draw.
void Sprite::setFrame(const std::string& frameName) {
    const SpriteFrame* f = FrameCache::get().frame(frameName);
    if (!f) {
        SpriteFrame stand = FrameCache::get().frameOrPlaceholder(frameName);
        assign(stand.texture, stand.rect);
        return;
    }
    if (!f->sheet) {
        assign(f->texture, f->rect);
        return;
    }
    // The frame shown until now goes at once, unless it is this one.
    if (f->sheet != sheet_ || f->sheetIndex != sheetIndex_) texture_.reset();
    // Set after the comparison above, which needs the old sheet and index.
    sheet_ = f->sheet;
    sheetIndex_ = f->sheetIndex;
    rect_ = f->rect;
    setContentSize({rect_.width, rect_.height});
}

const std::string& Sprite::textureName() const {
    // The sheet is asked first, as texture_ may be empty until the sprite has been drawn.
    if (sheet_) return sheet_->imageName();
    return texture_ ? texture_->name : noName();
}

void Sprite::draw(DrawList& list, const Mat4& world, float opacity) {
    if (sheet_) {
        if (opacity <= 0) {
            // A faded-out sprite gives up its hold on the sheet's texture; the next visible draw
            // fetches it again.
            texture_.reset();
            return;
        }
        if (!texture_) texture_ = sheet_->texture(sheetIndex_);
    }
    // An empty texture stops here too, before its width is divided by.
    if (!texture_ || texture_->width == 0 || opacity <= 0) return;
    float tw = float(texture_->width), th = float(texture_->height);
    // Pixels become fractions of the texture: x 64 and width 32 in a texture 256 wide give 0.25
    // and 0.375.
    float u0 = rect_.x / tw, u1 = (rect_.x + rect_.width) / tw;
    // Texture rows run top to bottom; v0 is the bottom edge of the rect.
    float vTop = rect_.y / th, vBottom = (rect_.y + rect_.height) / th;
    // Swapping the left and right edges mirrors the image while the quad stays in place.
    if (flipX_) std::swap(u0, u1);
    // Blending an opaque image at full opacity gives the same pixels as
    // writing it.
    bool opaque = blend_ == Blend::Alpha && texture_->opaque && opacity >= 1;
    list.addQuad(texture_->id, opaque ? Blend::Opaque : blend_, world, rect_.width, rect_.height, u0, vBottom, u1, vTop,
                 texture_->tinted(tint(color(), opacity)), DrawList::Pass::Flat, texture_->reach, &texture_->hull);
}

// --- Label ---

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float size) {
    auto l = std::make_shared<Label>();
    l->fontFile_ = fontFile;
    l->size_ = size;
    l->text_ = text;
    l->rebuild();
    return l;
}

void Label::setString(const std::string& text) {
    // The same text is skipped only if a picture of it exists; otherwise building it is tried
    // again.
    if (text == text_ && texture_) return;
    text_ = text;
    rebuild();
}

void Label::enableOutline(Color3B colour, float width) {
    outlineColour_ = colour;
    // A negative width counts as 0, which means no outline.
    outlineWidth_ = std::max(0.0f, width);
    rebuild();
}

namespace {

// The letters (white, alpha = coverage) on an outline of `colour` `r` pixels
// wide, over a shadow of it `r` pixels lower. The label's colour tints the
// whole picture, so an outlined label is best left white.
ImageRgba outlined(const ImageRgba& src, Color3B colour, int r) {
    // The outline needs r pixels on each side, and the shadow r more below. Letters of 20 by 10
    // with r = 2 give a picture of 24 by 16.
    const int pad = r, w = src.width + 2 * pad, h = src.height + 3 * pad;
    // Coverage at a place in the larger picture; outside the letters it is 0, so the loops below
    // may look past the edges.
    auto glyph = [&](int x, int y) -> int {
        x -= pad, y -= pad;
        if (x < 0 || y < 0 || x >= src.width || y >= src.height) return 0;
        return src.pixels[(size_t(y) * src.width + x) * 4 + 3];
    };
    std::vector<uint8_t> ring(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel takes the strongest coverage within a disc around it, which spreads the
            // letters by r. The added r in the test rounds the disc out: with r = 2 the limit is
            // 6, so offset (1, 2) counts with 5 and (2, 2) with 8 does not.
            int most = 0;
            for (int dy = -r; dy <= r && most < 255; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (dx * dx + dy * dy <= r * r + r) most = std::max(most, glyph(x + dx, y + dy));
            ring[size_t(y) * w + x] = uint8_t(most);
        }
    ImageRgba out;
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float g = float(glyph(x, y)) / 255, o = float(ring[size_t(y) * w + x]) / 255;
            // The shadow is the same ring read r rows higher, at 60 percent strength; the top r
            // rows have none.
            const float s = y >= r ? 0.6f * float(ring[size_t(y - r) * w + x]) / 255 : 0.0f;
            const float edge = std::max(o, s);  // outline over its shadow
            // Letter over edge: where the letter covers half and the edge is solid, a = 0.5 + 1 *
            // 0.5 = 1.
            const float a = g + edge * (1 - g);
            uint8_t* p = &out.pixels[(size_t(y) * w + x) * 4];
            // Dividing by a stores the colour without its alpha multiplied in. Fully clear pixels
            // get 0, which avoids dividing by zero.
            auto mixed = [&](uint8_t c) { return a > 0 ? uint8_t(std::lround((255 * g + c * edge * (1 - g)) / a)) : 0; };
            p[0] = mixed(colour.r), p[1] = mixed(colour.g), p[2] = mixed(colour.b);
            p[3] = uint8_t(std::lround(255 * a));
        }
    return out;
}

}  // namespace

// Draws the text anew and sets the content size in layout units. It reads the window's size only
// when called, so a label keeps its old resolution until something rebuilds it.
void Label::rebuild() {
    Director& d = Director::get();
    // Rasterise at the window's scale so text stays crisp on large windows.
    Size px = d.winSizeInPixels();
    Size layout = d.layoutSize();
    // The smaller ratio is the one that fits both ways: 1920 by 1080 pixels over a 960 by 640
    // layout give min(2, 1.6875), then times the view scale. It never drops below 1.
    renderScale_ = layout.width > 0 && layout.height > 0
                       ? std::max(1.0f, std::min(px.width / layout.width, px.height / layout.height) * d.viewScale())
                       : 1.0f;
    Font* font = d.assets().font(fontFile_);
    ImageRgba img;
    if (font) img = font->render(text_, size_ * renderScale_);
    if (img.width > 0 && outlineWidth_ > 0)
        img = outlined(img, outlineColour_, std::max(1, int(std::lround(outlineWidth_ * renderScale_))));
    // Empty text or a missing font leaves nothing to draw. With a font the label still keeps its
    // nominal height, so it has a size to be laid out by.
    if (img.width == 0) {
        texture_.reset();
        setContentSize({0, font ? size_ : 0});
        return;
    }
    // An existing texture is refilled in place; a new one is made only when there is none to
    // reuse.
    if (texture_ && texture_->id && d.gfx()) {
        d.assets().refillTexture(*texture_, img);
    } else {
        texture_ = d.assets().makeTexture(img, "label:" + text_);
    }
    // Undoes the render scale, so the label takes the same room in the layout whatever the
    // window's size.
    setContentSize({img.width / renderScale_, img.height / renderScale_});
}

void Label::draw(DrawList& list, const Mat4& world, float opacity) {
    if (!texture_ || opacity <= 0) return;
    Size cs = contentSize();
    // The v range runs from 1 to 0 because the picture's rows go from top to bottom.
    list.addQuad(texture_->id, Blend::Alpha, world, cs.width, cs.height, 0, 1, 1, 0, tint(color(), opacity));
}

// --- Model ---

Model::Model() = default;

std::shared_ptr<Model> Model::create(const std::string& modelFile) {
    auto m = std::make_shared<Model>();
    m->mesh_ = Director::get().assets().mesh(modelFile);
    return m;
}

std::shared_ptr<Model> Model::create(const std::string& modelFile, const std::string& textureFile) {
    auto m = create(modelFile);
    m->setTexture(textureFile);
    return m;
}

void Model::setTexture(const std::string& file) { texture_ = Director::get().assets().texture(file); }

const std::string& Model::modelName() const { return mesh_ ? mesh_->name : noName(); }
const std::string& Model::textureName() const { return texture_ ? texture_->name : noName(); }

// The extent in the parent's x and y once all eight corners of the mesh's bounds are transformed.
// With no mesh, or only a placeholder, it is an empty box at the node's position.
Rect Model::boundingBox() const {
    if (!mesh_ || mesh_->placeholder) return {position().x, position().y, 0, 0};
    const float* mn = mesh_->boundsMin;
    const float* mx = mesh_->boundsMax;
    Mat4 m = localTransform();
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the low or high side of one axis: i = 5 takes the high x, the low y
        // and the high z.
        Vec4 c = m * Vec4(i & 1 ? mx[0] : mn[0], i & 2 ? mx[1] : mn[1], i & 4 ? mx[2] : mn[2], 1);
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void Model::draw(DrawList& list, const Mat4& world, float opacity) {
    if (!mesh_ || !mesh_->id || opacity <= 0) return;
    // A model whose bounds lie outside the view is left out before any work on its colour or
    // parts.
    if (!list.inView(world, mesh_->boundsMin, mesh_->boundsMax)) return;
    const Vec4 c = tint(color(), opacity);
    list.addModel(mesh_->id, texture_ ? texture_->id : 0, world, texture_ ? texture_->tinted(c) : c, mesh_->boundsMin,
                  mesh_->boundsMax, &mesh_->parts, &mesh_->positions);
}

// --- Camera ---

Camera::Camera() = default;

std::shared_ptr<Camera> Camera::createPerspective(float fov, float aspect, float nearPlane, float farPlane) {
    auto c = std::make_shared<Camera>();
    c->fov_ = fov;
    c->aspect_ = aspect;
    c->near_ = nearPlane;
    c->far_ = farPlane;
    return c;
}

// Builds the matrix with the camera moved along its own axis to d times its distance from the aim.
// An eye at z = 500 looking straight down at z = 0 stands at z = 1000 for d = 2.
Mat4 Camera::viewProjectionWith(float d, Vec2 layerOffset, float windowAspect) const {
    Mat4 rot = rotationMatrix(rotation3D());
    Vec3 forward = Vec3(rot * Vec4(0, 0, -1, 0));
    Vec3 up = Vec3(rot * Vec4(0, 1, 0, 0));
    Vec3 eye0 = position3D();
    // The aim: where the view axis meets z = 0 (straight below when it never does).
    Vec3 aim = eye0;
    // Only a camera that looks downwards meets the plane; the small margin also keeps the division
    // away from zero.
    if (forward.z < -1e-4f) {
        float t = -eye0.z / forward.z;
        aim = eye0 + forward * t;
    } else {
        aim.z = 0;
    }
    (void)layerOffset;
    Vec3 eye = aim + (eye0 - aim) * d;
    Mat4 view = glm::lookAt(eye, eye + forward, up);
    // The near and far planes scale with the distance, so the scene stays between them as the eye
    // moves.
    Mat4 proj = glm::perspective(glm::radians(fov_), windowAspect, near_ * d, far_ * d);
    return proj * view;
}

// Without a framing of positive size, the whole layout is framed.
Rect Camera::framing() const {
    if (framing_.width > 0 && framing_.height > 0) return framing_;
    Size layout = Director::get().layoutSize();
    return {0, 0, layout.width, layout.height};
}

Mat4 Camera::viewProjection(Vec2 layerOffset, float windowAspect) {
    Vec3 r = rotation3D();
    const Rect f = framing();
    // The fit takes many matrix builds, so it is repeated only when this key differs from the last
    // one.
    Vec4 key(fov_, windowAspect, r.x + 1000 * r.y + 1e6f * r.z, f.x + f.width * 7 + f.height * 13);
    if (key != fitKey_) {
        fitKey_ = key;
        // Smallest d that keeps the framing rectangle's corners on screen.
        Vec3 corners[4] = {{f.minX() + layerOffset.x, f.minY() + layerOffset.y, 0},
                           {f.maxX() + layerOffset.x, f.minY() + layerOffset.y, 0},
                           {f.minX() + layerOffset.x, f.maxY() + layerOffset.y, 0},
                           {f.maxX() + layerOffset.x, f.maxY() + layerOffset.y, 0}};
        auto fits = [&](float d) {
            Mat4 vp = viewProjectionWith(d, layerOffset, windowAspect);
            for (auto& c : corners) {
                Vec4 p = vp * Vec4(c, 1);
                // A corner behind the eye would come out mirrored by the division and could pass
                // as on screen.
                if (p.w <= 0) return false;
                if (std::fabs(p.x / p.w) > 1.0f || std::fabs(p.y / p.w) > 1.0f) return false;
            }
            return true;
        };
        float lo = 0.05f, hi = 64.0f;
        // If even the farthest distance fails, the camera stays at its own distance, factor 1.
        if (!fits(hi)) {
            depthUnit_ = 1;
        } else {
            // Halves the range each time, with hi always a distance that fits; this is why hi is
            // the result and not lo. It relies on farther away fitting whenever nearer does.
            for (int i = 0; i < 40; ++i) {
                float mid = 0.5f * (lo + hi);
                (fits(mid) ? hi : lo) = mid;
            }
            depthUnit_ = hi;
        }
    }
    return viewProjectionWith(depthUnit_, layerOffset, windowAspect);
}

}  // namespace eng
