// The drawable nodes: images, text, 3D models and cameras.
#pragma once

#include "engine/assets.h"
#include "engine/frame_sheet.h"
#include "engine/node.h"

namespace eng {

// An image from a file, or from a named frame of a loaded frame atlas.
// Default anchor: the centre. Its content size is the image's size in pixels.
// A frame of a sheet (FrameCache::loadSheet) takes its texture when the
// sprite first draws it and lets it go when the sprite draws it at opacity 0
// or shows another image.
class Sprite : public Node {
public:
    Sprite();
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> createWithFrame(const std::string& frameName);
    // A rectangle of an image (pixels, rows from the top), uploaded alone: for
    // an image a screen only ever shows a part of (Assets::texturePart), as
    // it shows under black at `shadeOpacity` if that is given.
    static std::shared_ptr<Sprite> createWithPart(const std::string& file, const Rect& part, uint8_t shadeOpacity = 0);
    void setTexture(const std::string& file);
    void setFrame(const std::string& frameName);
    // Mirrors the image left to right (the node's transform is unchanged).
    void setFlippedX(bool on) { flipX_ = on; }
    bool isFlippedX() const { return flipX_; }
    const std::string& textureName() const;
    void setBlend(Blend b) { blend_ = b; }
    void draw(DrawList& list, const Mat4& world, float opacity) override;

private:
    void assign(std::shared_ptr<Texture> tex, Rect rect);
    std::shared_ptr<Texture> texture_;
    Rect rect_;  // pixels within the texture
    std::shared_ptr<FrameSheet> sheet_;  // the sheet of the frame shown, if any
    int sheetIndex_ = 0;
    bool flipX_ = false;
    Blend blend_ = Blend::Alpha;
};

// One line of TrueType text. Default anchor: the centre; colour tints the text.
class Label : public Node {
public:
    Label();
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float size);
    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    float fontSize() const { return size_; }
    // A solid outline `width` layout units wide round the letters, with a
    // drop shadow of the same colour under them (the game's bold lettering).
    // The label's colour tints it all, so such a label is best left white.
    // 0: none.
    void enableOutline(Color3B colour, float width);
    void draw(DrawList& list, const Mat4& world, float opacity) override;

private:
    void rebuild();
    std::string text_;
    std::string fontFile_;
    float size_ = 12;
    float renderScale_ = 1;
    Color3B outlineColour_{};
    float outlineWidth_ = 0;
    std::shared_ptr<Texture> texture_;
};

// A textured, lit, flat-shaded mesh from a ".c3b" file. Its colour multiplies
// the texture: white shows it as it is, black draws a silhouette.
class Model : public Node {
public:
    Model();
    static std::shared_ptr<Model> create(const std::string& modelFile);
    static std::shared_ptr<Model> create(const std::string& modelFile, const std::string& textureFile);
    void setTexture(const std::string& file);
    const std::string& modelName() const;
    const std::string& textureName() const;
    const Mesh* mesh() const { return mesh_.get(); }
    // The mesh's box transformed into the parent's space, x and y only.
    Rect boundingBox() const override;
    void draw(DrawList& list, const Mat4& world, float opacity) override;
    bool isModel() const override { return true; }

private:
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Texture> texture_;
};

// A perspective camera. Added to a layer, it draws that layer's content
// (overlays excepted) instead of the scene's default camera.
//
// Framing convention: the camera frames its layer's layout space. Its position
// and rotation are read in layout units of the layer's parent, so the layer's
// own offset is already in the camera's position (a race layer moved to x = 100
// has its camera at circuit x + 100), and the layer's scale never stretches what
// the camera shows: models keep their proportions on every window. The camera
// looks along its rotated -z axis; the point where that axis meets the plane
// z = 0 is its aim. One unit of camera depth is d layout units: the eye, near and
// far planes are taken d times as far from the aim, with the smallest d that puts
// the whole framing rectangle (layout units, default the director's layout
// size at the origin, widened by `setFraming`) inside the window at the camera's field of view and
// the window's aspect. So the stated height and tilt set the slant and the aim;
// the window sets how far back the eye stands. d is worked out again only when
// the window, field of view, rotation or framing change, never as it moves.
class Camera : public Node {
public:
    Camera();
    // fieldOfView: vertical, degrees; aspect: width / height.
    static std::shared_ptr<Camera> createPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
    float fieldOfView() const { return fov_; }
    float aspect() const { return aspect_; }
    float nearPlane() const { return near_; }
    float farPlane() const { return far_; }
    void setFraming(Rect layoutRect) { framing_ = layoutRect; fitKey_ = {}; }
    Rect framing() const;
    // The fitted depth unit d for the window it was last drawn in (1 before).
    float depthUnit() const { return depthUnit_; }
    // View-projection for the given layer offset (layout units) and window aspect.
    Mat4 viewProjection(Vec2 layerOffset, float windowAspect);
    Camera* asCamera() override { return this; }

private:
    Mat4 viewProjectionWith(float d, Vec2 layerOffset, float windowAspect) const;
    float fov_ = 60, aspect_ = 1, near_ = 1, far_ = 1000;
    Rect framing_{};  // empty: the layout
    float depthUnit_ = 1;
    Vec4 fitKey_{};
};

}  // namespace eng
