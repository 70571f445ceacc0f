// Named frames of loaded frame atlases: one texture and many named rectangles,
// or a sheet whose frames come to the GPU one at a time as they are shown.
#pragma once

#include "engine/assets.h"
#include "engine/frame_sheet.h"
#include "engine/math.h"

#include <map>
#include <memory>
#include <string>

namespace eng {

struct SpriteFrame {
    std::shared_ptr<Texture> texture;   // the atlas's texture; null for a frame of a sheet
    Rect rect;                          // pixels, origin at the texture's top left
    std::shared_ptr<FrameSheet> sheet;  // a sheet's frame: its texture comes from there
    int sheetIndex = 0;
};

class FrameCache {
public:
    static FrameCache& get();
    // Loads every frame of an atlas description into one texture; false (one
    // warning) on a bad file.
    bool loadAtlas(const std::string& plistFile);
    // The same atlas as a FrameSheet: nothing of its image is on the GPU until
    // a sprite draws one of its frames, and only the frames being shown are.
    bool loadSheet(const std::string& plistFile);
    void addFrame(const std::string& name, SpriteFrame frame) { frames_[name] = std::move(frame); }
    const SpriteFrame* frame(const std::string& name) const;
    // The frame `name`, or for one no loaded atlas has a placeholder (the
    // checker) and one warning; none when an atlas failed to load, which has
    // said so already (its frames are the ones missing: one fault, one warning).
    SpriteFrame frameOrPlaceholder(const std::string& name);
    void clear() {
        frames_.clear();
        failedLoads_ = 0;
        placeholder_.reset();
    }

private:
    bool read(const std::string& plistFile, FrameAtlas& atlas);
    std::map<std::string, SpriteFrame> frames_;
    int failedLoads_ = 0;  // atlases whose load failed since the last clear()
    std::shared_ptr<Texture> placeholder_;
};

}  // namespace eng
