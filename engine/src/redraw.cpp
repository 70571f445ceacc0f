#include "engine/redraw.h"

#include <algorithm>

namespace eng {

PixelRect PixelRect::unite(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Pixels a union of two rectangles covers that neither does.
long long waste(const PixelRect& a, const PixelRect& b) {
    long long covered = a.area() + b.area() - a.intersect(b).area();
    return a.unite(b).area() - covered;
}

// A region costs a little beyond its pixels (a piece of each backdrop cut
// there, clipped draws of what crosses its edge): uniting two rectangles is
// worth it while the union wastes less than this, or a quarter of what they
// cover. Measured on the garage's twinkling stars, where more, tighter
// regions win over fewer and larger ones.
constexpr long long kCheapWaste = 256;

bool cheapToUnite(const PixelRect& a, const PixelRect& b) {
    long long covered = a.area() + b.area() - a.intersect(b).area();
    return waste(a, b) <= std::max(kCheapWaste, covered / 4);
}

// Unites the pair that wastes least, again and again, until `target`
// rectangles are left. Each keeps its cheapest partner, so a step looks at
// every rectangle once rather than at every pair.
void uniteCheapestPairs(std::vector<PixelRect>& rs, size_t target) {
    target = std::max<size_t>(target, 1);
    if (rs.size() <= target) return;
    std::vector<size_t> partner(rs.size());
    std::vector<long long> cost(rs.size());
    auto refresh = [&](size_t i) {
        cost[i] = -1;
        for (size_t j = 0; j < rs.size(); ++j)
            if (long long w = waste(rs[i], rs[j]); j != i && (cost[i] < 0 || w < cost[i])) {
                cost[i] = w;
                partner[i] = j;
            }
    };
    for (size_t i = 0; i < rs.size(); ++i) refresh(i);
    while (rs.size() > target) {
        size_t a = 0;
        for (size_t i = 1; i < rs.size(); ++i)
            if (cost[i] < cost[a]) a = i;
        size_t b = partner[a];
        if (b < a) std::swap(a, b);
        rs[a] = rs[a].unite(rs[b]);
        // The last takes b's place.
        const size_t last = rs.size() - 1;
        rs[b] = rs[last];
        cost[b] = cost[last];
        partner[b] = partner[last];
        rs.pop_back();
        cost.pop_back();
        partner.pop_back();
        for (size_t i = 0; i < rs.size(); ++i) {
            if (partner[i] == last) partner[i] = b;
        }
        refresh(a);
        for (size_t i = 0; i < rs.size(); ++i) {
            if (i == a) continue;
            if (partner[i] == a || partner[i] == b) {
                refresh(i);  // its partner grew, or is gone
            } else if (long long w = waste(rs[i], rs[a]); w < cost[i]) {
                cost[i] = w;
                partner[i] = a;
            }
        }
    }
}

}  // namespace

std::vector<PixelRect> mergeRegions(const std::vector<PixelRect>& rects, int maxRegions) {
    // A bounded working set, halved whenever it fills, keeps this linear in
    // the number of rectangles (snow brings hundreds).
    const size_t working = size_t(std::max(maxRegions, 1)) * 4;
    std::vector<PixelRect> out;
    for (const PixelRect& r : rects) {
        if (r.empty()) continue;
        PixelRect cur = r;
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < out.size(); ++i)
                if (cheapToUnite(out[i], cur)) {
                    cur = cur.unite(out[i]);
                    out.erase(out.begin() + long(i));
                    grew = true;
                    break;
                }
        }
        out.push_back(cur);
        if (out.size() > working) uniteCheapestPairs(out, working / 2);
    }
    uniteCheapestPairs(out, size_t(std::max(maxRegions, 1)));
    return out;
}

namespace {

// The pixels of `r` outside `cut`, as up to four rectangles.
void subtract(const PixelRect& r, const PixelRect& cut, std::vector<PixelRect>& out) {
    if (!r.meets(cut)) {
        out.push_back(r);
        return;
    }
    const int top = r.y + r.h, cutTop = cut.y + cut.h;
    const int y0 = std::max(r.y, cut.y), y1 = std::min(top, cutTop);
    if (cut.y > r.y) out.push_back({r.x, r.y, r.w, cut.y - r.y});
    if (cutTop < top) out.push_back({r.x, cutTop, r.w, top - cutTop});
    if (cut.x > r.x) out.push_back({r.x, y0, cut.x - r.x, y1 - y0});
    if (cut.x + cut.w < r.x + r.w) out.push_back({cut.x + cut.w, y0, r.x + r.w - cut.x - cut.w, y1 - y0});
}

}  // namespace

std::vector<PixelRect> disjointRegions(const std::vector<PixelRect>& rects) {
    std::vector<PixelRect> out, pieces, rest;
    for (const PixelRect& r : rects) {
        if (r.empty()) continue;
        pieces.assign(1, r);
        for (const PixelRect& o : out) {
            rest.clear();
            for (const PixelRect& p : pieces) subtract(p, o, rest);
            pieces.swap(rest);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

void RedrawPlanner::forget() {
    havePrevious_ = false;
    history_.clear();
}

// What changed since the previous frame, as rectangles; false when the change
// cannot be told item by item and the whole picture is new.
bool RedrawPlanner::damage(const FramePicture& frame, std::vector<PixelRect>& out) {
    out.clear();
    if (!havePrevious_ || frame.viewport != previous_.viewport || frame.cameras != previous_.cameras) return false;
    for (size_t i = 1; i < keys_.size(); ++i)
        if (keys_[i].first == keys_[i - 1].first) return false;  // two items one key: no telling them apart

    // Pair this frame's items with the previous frame's by key.
    const size_t n = frame.items.size(), m = previous_.items.size();
    match_.assign(n, -1);
    for (size_t a = 0, b = 0; a < previousKeys_.size() && b < keys_.size();) {
        if (previousKeys_[a].first < keys_[b].first) {
            ++a;
        } else if (keys_[b].first < previousKeys_[a].first) {
            ++b;
        } else {
            match_[keys_[b].second] = int32_t(previousKeys_[a].second);
            ++a;
            ++b;
        }
    }

    seen_.assign(m, 0);
    int32_t lastUnchanged = -1;
    for (size_t i = 0; i < n; ++i) {
        const ItemSignature& now = frame.items[i];
        int32_t j = match_[i];
        if (j < 0) {
            out.push_back(now.box);  // appeared
            continue;
        }
        seen_[size_t(j)] = 1;
        const ItemSignature& before = previous_.items[size_t(j)];
        if (before.hash == now.hash && before.box == now.box) {
            // Two unchanged items that swapped places change their overlap.
            if (j < lastUnchanged) return false;
            lastUnchanged = j;
        } else if (cheapToUnite(before.box, now.box)) {
            out.push_back(before.box.unite(now.box));  // a small move
        } else {
            out.push_back(before.box);
            out.push_back(now.box);
        }
    }
    for (size_t j = 0; j < m; ++j)
        if (!seen_[j]) out.push_back(previous_.items[j].box);  // vanished
    for (PixelRect& r : out) r = r.intersect(frame.viewport);
    return true;
}

bool RedrawPlanner::follow(const FramePicture& frame, std::vector<PixelRect>* changed) {
    keys_.resize(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i) keys_[i] = {frame.items[i].key, uint32_t(i)};
    std::sort(keys_.begin(), keys_.end());
    const bool told = changed && damage(frame, *changed);
    previous_.viewport = frame.viewport;
    previous_.cameras = frame.cameras;
    previous_.items.assign(frame.items.begin(), frame.items.end());
    previousKeys_.swap(keys_);
    havePrevious_ = true;
    return told;
}

RedrawPlan RedrawPlanner::plan(const FramePicture& frame, int bufferAge) {
    Damage now;
    std::vector<PixelRect> rects;
    // A target of unknown age is drawn in full: telling and merging the
    // boxes of what changed (hundreds of snowflakes' take most of a
    // millisecond) would be for nothing. A later frame of known age that
    // reaches back over this one is drawn in full too.
    now.fullFrame = !follow(frame, bufferAge > 0 ? &rects : nullptr);
    if (!now.fullFrame) now.rects = mergeRegions(rects, kMaxRegions);
    history_.push_front(std::move(now));
    while (history_.size() > size_t(kHistory)) history_.pop_back();

    RedrawPlan plan;
    mostChanged_ = false;
    if (bufferAge <= 0 || size_t(bufferAge) > history_.size()) return plan;
    std::vector<PixelRect> all;
    for (int k = 0; k < bufferAge; ++k) {
        if (history_[size_t(k)].fullFrame) return plan;
        all.insert(all.end(), history_[size_t(k)].rects.begin(), history_[size_t(k)].rects.end());
    }
    plan.regions = disjointRegions(bufferAge == 1 ? history_[0].rects : mergeRegions(all, kMaxRegions));
    long long area = 0;
    for (const PixelRect& r : plan.regions) area += r.area();
    // Most of the picture is new: one plain pass is cheaper than several scissored ones.
    if (area * 2 > frame.viewport.area()) {
        plan.regions.clear();
        mostChanged_ = true;
        return plan;
    }
    plan.full = false;
    return plan;
}

}  // namespace eng
