// Named frames of loaded frame atlases (one texture, many named rectangles).
#pragma once

#include "engine/assets.h"
#include "engine/math.h"

#include <map>
#include <memory>
#include <string>

namespace eng {

struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    Rect rect;  // pixels, origin at the texture's top left
};

class FrameCache {
public:
    static FrameCache& get();
    // Loads every frame of an atlas description; false (one warning) on a bad file.
    bool loadAtlas(const std::string& plistFile);
    void addFrame(const std::string& name, SpriteFrame frame) { frames_[name] = std::move(frame); }
    const SpriteFrame* frame(const std::string& name) const;
    void clear() { frames_.clear(); }

private:
    std::map<std::string, SpriteFrame> frames_;
};

}  // namespace eng
