#include "engine/frame_cache.h"

#include "engine/director.h"
#include "engine/log.h"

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
    logWarning("ATLAS: %s: frame atlases are not readable yet", plistFile.c_str());
    return false;
}

}  // namespace eng
