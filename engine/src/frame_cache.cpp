#include "engine/frame_cache.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/plist.h"

namespace eng {

FrameCache& FrameCache::get() {
    static FrameCache cache;
    return cache;
}

const SpriteFrame* FrameCache::frame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : &it->second;
}

bool FrameCache::loadAtlas(const std::string& plistFile) {
    Assets& assets = Director::get().assets();
    std::vector<uint8_t> bytes;
    if (!assets.readFile(plistFile, bytes)) return false;
    FrameAtlas atlas;
    std::string error;
    if (!parseFrameAtlas(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), atlas, error)) {
        logWarning("ATLAS: %s: %s", assets.pathOf(plistFile).c_str(), error.c_str());
        return false;
    }
    std::shared_ptr<Texture> tex = assets.texture(atlas.texture);
    for (const AtlasFrame& f : atlas.frames)
        frames_[f.name] = {tex, Rect{float(f.x), float(f.y), float(f.width), float(f.height)}};
    return true;
}

}  // namespace eng
