/*
 * Maps sprite frame names to where their pixels come from. Both loaders parse a plist through
 * read() and then add its frames to one shared map, so a name loaded again replaces the earlier
 * entry. Lookups give null or a checker placeholder for an unknown name.
 */
#include "engine/frame_cache.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/plist.h"

namespace eng {

FrameCache& FrameCache::get() {
    static FrameCache& cache = *new FrameCache;  // never destroyed: see Director::get
    return cache;
}

// The pointer leads into the map itself, so a later load of the same name changes what it shows.
const SpriteFrame* FrameCache::frame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : &it->second;
}

SpriteFrame FrameCache::frameOrPlaceholder(const std::string& name) {
    if (const SpriteFrame* f = frame(name)) return *f;
    // Quiet once a load has failed, as that failure may explain the missing name.
    if (failedLoads_ == 0) logWarning("IMAGE: sprite frame \"%s\" is not in any loaded atlas", name.c_str());
    Assets& assets = Director::get().assets();
    // Made again when its texture has lost its owner or belongs to another graphics device.
    if (!placeholder_ || !placeholder_->owner || placeholder_->owner->gfx != assets.gfx())
        placeholder_ = assets.makeTexture(Assets::checker(), "missing sprite frame (placeholder)", false);
    placeholder_->placeholder = true;
    return {placeholder_, Rect{0, 0, float(placeholder_->width), float(placeholder_->height)}, nullptr, 0};
}

bool FrameCache::read(const std::string& plistFile, FrameAtlas& atlas) {
    Assets& assets = Director::get().assets();
    std::vector<uint8_t> bytes;
    // Counted up front so that both early returns leave it raised; success takes back only its own
    // count.
    ++failedLoads_;  // until it has loaded
    if (!assets.readFile(plistFile, bytes)) return false;
    std::string error;
    if (!parseFrameAtlas(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), atlas, error)) {
        logWarning("ATLAS: %s: %s", assets.pathOf(plistFile).c_str(), error.c_str());
        return false;
    }
    --failedLoads_;
    return true;
}

bool FrameCache::loadAtlas(const std::string& plistFile) {
    FrameAtlas atlas;
    if (!read(plistFile, atlas)) return false;
    std::shared_ptr<Texture> tex = Director::get().assets().texture(atlas.texture);
    for (const AtlasFrame& f : atlas.frames)
        frames_[f.name] = {tex, Rect{float(f.x), float(f.y), float(f.width), float(f.height)}, nullptr, 0};
    return true;
}

bool FrameCache::loadSheet(const std::string& plistFile) {
    FrameAtlas atlas;
    if (!read(plistFile, atlas)) return false;
    auto sheet = std::make_shared<FrameSheet>(Director::get().assets(), std::move(atlas));
    const std::vector<AtlasFrame>& frames = sheet->atlas().frames;
    // Each frame gets its own texture from the sheet, so its rectangle starts at 0,0: a 16x16
    // frame at 64,32 is {0,0,16,16} here, but {64,32,16,16} in loadAtlas.
    for (size_t i = 0; i < frames.size(); ++i)
        frames_[frames[i].name] = {nullptr, Rect{0, 0, float(frames[i].width), float(frames[i].height)}, sheet, int(i)};
    return true;
}

}  // namespace eng
