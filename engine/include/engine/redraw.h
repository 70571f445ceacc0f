// Redrawing only what changed. Each frame the draw list describes every item
// it draws: who drew it (its key), a hash of everything that decides its pixels,
// and a conservative box of the pixels it may touch. The planner compares that
// with the frame the target still shows and names the regions to clear and
// draw again, or asks for a full redraw: on the first frame, a new viewport, a
// moved camera, two unchanged items drawn in another order, a target of unknown
// age, or when most of the picture would be redrawn anyway.
//
// Pixel rectangles are in framebuffer pixels, origin bottom left (GL's).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace eng {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : (long long)w * h; }
    bool meets(const PixelRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    PixelRect unite(const PixelRect& o) const;
    PixelRect intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// Who drew an item: the node, and the item's place among that node's items.
struct ItemKey {
    uintptr_t source = 0;
    uint32_t index = 0;
    bool operator==(const ItemKey&) const = default;
    bool operator<(const ItemKey& o) const { return source != o.source ? source < o.source : index < o.index; }
};

struct ItemSignature {
    ItemKey key;
    uint64_t hash = 0;
    PixelRect box;  // empty when the item draws nowhere on screen
};

// One frame's picture, items in draw order.
struct FramePicture {
    PixelRect viewport;        // where the frame draws
    uint64_t cameras = 0;      // hash of every camera's matrix
    std::vector<ItemSignature> items;
};

struct RedrawPlan {
    bool full = true;
    std::vector<PixelRect> regions;  // when not full: clear and redraw these, disjoint (may be none)
};

class RedrawPlanner {
public:
    static constexpr int kMaxRegions = 32;
    // Frames of damage kept, for targets that hand back older buffers.
    static constexpr int kHistory = 4;

    // `bufferAge`: how many frames ago the target's pixels were drawn (1: the
    // last frame; 0: unknown, so everything is drawn).
    RedrawPlan plan(const FramePicture& frame, int bufferAge);
    // The boxes of what changed, appeared or vanished since the frame given
    // before, unmerged (an item's two boxes as one where it moved little);
    // false when that cannot be told item by item (or `changed` is null).
    // Follows `frame` as `plan` does, keeping no history: for a caller that
    // draws what changed in every frame it gives here.
    bool follow(const FramePicture& frame, std::vector<PixelRect>* changed);
    // The next frame is drawn in full (the target lost its pixels).
    void forget();
    // Whether the last plan was a full redraw because most of the picture
    // changed (not for want of a picture to build on).
    bool mostChanged() const { return mostChanged_; }

private:
    bool damage(const FramePicture& frame, std::vector<PixelRect>& out);

    bool havePrevious_ = false;
    bool mostChanged_ = false;
    FramePicture previous_;
    std::vector<std::pair<ItemKey, uint32_t>> previousKeys_;  // sorted, with draw-order index
    // The damage of each recent frame against the one before it, newest first;
    // an entry of "full" is marked by `fullFrame`.
    struct Damage {
        bool fullFrame = true;
        std::vector<PixelRect> rects;
    };
    std::deque<Damage> history_;
    std::vector<std::pair<ItemKey, uint32_t>> keys_;
    std::vector<int32_t> match_;
    std::vector<uint8_t> seen_;
};

// Merges rectangles into at most `maxRegions`, uniting those whose union wastes
// little; the result covers every input rectangle.
std::vector<PixelRect> mergeRegions(const std::vector<PixelRect>& rects, int maxRegions);

// The same pixels as `rects`, each counted once: every rectangle less the
// earlier ones, cut into at most four pieces for each it overlaps.
std::vector<PixelRect> disjointRegions(const std::vector<PixelRect>& rects);

}  // namespace eng
