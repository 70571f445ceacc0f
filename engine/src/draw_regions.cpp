// A frame drawn in part. The regions are disjoint, so their pixels can be
// cleared and drawn together: an item whose box lies inside the regions is
// drawn as it is, with no clip, and batches with its neighbours anywhere; a
// texel-exact quad is cut into its pieces inside the regions, which show the
// same texels on the same pixels; anything else is drawn once a region it
// meets, clipped to it. Each region sees its items in the full frame's order.
#include "engine/draw_list.h"

#include <algorithm>
#include <cassert>

namespace eng {

void DrawList::submitRegions(Gfx& gfx, const std::vector<PixelRect>& regions, size_t first, size_t last,
                             bool depthFar) {
    assert(described_);
    assert(regions.size() < 65536);
    if (regions.empty()) return;
    last = std::min(last, order_.size());
    findRegionsMet(regions, std::min(first, last), last);
    farDepthUnder_ = false;
    if (first == 0) {
        clearRegions(gfx, regions);
    } else {
        depthDirty_.assign(regions.size(), !depthFar);  // the caller has given them their colour
    }

    // Where depth is still stale, an order with models sets it far where it
    // draws: inside each region, the box round what the order draws there
    // (nothing of the order reads depth outside it).
    size_t k = 0;
    while (k < pass_.size()) {
        const size_t end = orderEnd(k);
        const bool withModels = items_[pass_[k]].pass == Pass::Model;
        if (withModels && farDepthUnder_) {
            gfx.setFarDepthUnderFlats(false);  // the flats over models keep the depth they find
            farDepthUnder_ = false;
        }
        if (withModels) {
            orderBoxes_.assign(regions.size(), PixelRect{});
            for (size_t j = k; j < end; ++j)
                for (const uint16_t* r = beginMet(j); r != endMet(j); ++r)
                    if (depthDirty_[*r])
                        orderBoxes_[*r] = orderBoxes_[*r].unite(boxes_[pass_[j]].intersect(regions[*r]));
            fills_.clear();
            for (size_t r = 0; r < regions.size(); ++r)
                if (!orderBoxes_[r].empty()) {
                    fills_.push_back(orderBoxes_[r]);
                    if (orderBoxes_[r] == regions[r]) depthDirty_[r] = 0;
                }
            gfx.fill(fills_, false, true);
        }
        while (k < end) {
            if (items_[pass_[k]].pass == Pass::Model) {
                drawModelInRegions(gfx, k, regions);
                ++k;
            } else {
                drawBatchInRegions(gfx, k, end, withModels && items_[pass_[k]].pass == Pass::Flat, regions);
            }
        }
    }
    if (farDepthUnder_) gfx.setFarDepthUnderFlats(false);
    gfx.clip(nullptr);
}

void DrawList::findRegionsMet(const std::vector<PixelRect>& regions, size_t first, size_t last) {
    pass_.clear();
    met_.clear();
    metStart_.assign(1, 0);
    inside_.clear();
    for (size_t k = first; k < last; ++k) {
        if (leaveOutOverModels_ && overModels_[k]) continue;
        const uint32_t idx = order_[k];
        const PixelRect& box = boxes_[idx];
        const size_t before = met_.size();
        long long inside = 0;  // the regions are disjoint: no pixel counted twice
        for (size_t r = 0; r < regions.size(); ++r)
            if (box.meets(regions[r])) {
                met_.push_back(uint16_t(r));
                inside += box.intersect(regions[r]).area();
            }
        if (met_.size() == before) continue;
        pass_.push_back(idx);
        metStart_.push_back(uint32_t(met_.size()));
        inside_.push_back(inside == box.area());
    }
}

// An opaque quad in its own colours (drawn by a plain copy, nothing
// discarded) over the whole region: what it draws hides any clear.
bool DrawList::coversOpaquely(const Item& it, const PixelRect& region) const {
    if (it.pass == Pass::Model || it.blend != Blend::Opaque || it.exact.empty()) return false;
    for (uint32_t v = it.firstVertex; v < it.firstVertex + it.vertexCount; ++v) {
        const FlatVertex& f = vertices_[v];
        if (f.r != 255 || f.g != 255 || f.b != 255 || f.a != 255) return false;
    }
    return it.exact.intersect(region) == region;
}

// Paints the background colour where the first item drawn does not cover the
// region anyway; when models are drawn, the same draw sets depth far there.
// Where it does cover the region and comes before the first model, it sets
// depth far itself as it draws, where the backend can: one pass over those
// pixels rather than two.
void DrawList::clearRegions(Gfx& gfx, const std::vector<PixelRect>& regions) {
    firstItem_.assign(regions.size(), -1);
    size_t firstModel = pass_.size();
    for (size_t k = 0; k < pass_.size(); ++k) {
        if (items_[pass_[k]].pass == Pass::Model) firstModel = std::min(firstModel, k);
        for (const uint16_t* r = beginMet(k); r != endMet(k); ++r)
            if (firstItem_[*r] < 0) firstItem_[*r] = int32_t(k);
    }
    const bool anyModel = firstModel < pass_.size();
    farDepthUnder_ = anyModel && firstModel > 0 && gfx.setFarDepthUnderFlats(true);
    depthDirty_.assign(regions.size(), 1);
    fills_.clear();
    for (size_t r = 0; r < regions.size(); ++r) {
        const int32_t k = firstItem_[r];
        if (k >= 0 && coversOpaquely(items_[pass_[size_t(k)]], regions[r])) {
            depthDirty_[r] = !(farDepthUnder_ && size_t(k) < firstModel);
            continue;
        }
        fills_.push_back(regions[r]);
        depthDirty_[r] = !anyModel;
    }
    gfx.fill(fills_, true, anyModel);
}

void DrawList::drawModelInRegions(Gfx& gfx, size_t k, const std::vector<PixelRect>& regions) {
    const Item& it = items_[pass_[k]];
    for (const uint16_t* r = beginMet(k); r != endMet(k); ++r) depthDirty_[*r] = 1;
    if (inside_[k]) {
        gfx.clip(nullptr);
        drawModel(gfx, it, nullptr);
        return;
    }
    for (const uint16_t* r = beginMet(k); r != endMet(k); ++r) {
        gfx.clip(&regions[*r]);
        drawModel(gfx, it, &regions[*r]);
    }
}

// The part of a texel-exact quad inside `region`, as a quad of its own: its
// corners where the region's edges cut the quad, its texture coordinates there.
void DrawList::appendPieces(const Item& it, const PixelRect& region) {
    const PixelRect piece = it.exact.intersect(region);
    if (piece.empty()) return;
    const FlatVertex* c = &vertices_[it.firstVertex];
    // Corner 0 to 1 runs along x on screen, 0 to 2 along y (either way round).
    const Mat4& m = cameras_[size_t(it.camera)];
    auto screenX = [&](const FlatVertex& v) {
        Vec4 p = m * Vec4(v.x, v.y, v.z, 1);
        return float(viewport_.x) + (p.x / p.w * 0.5f + 0.5f) * float(viewport_.w);
    };
    auto screenY = [&](const FlatVertex& v) {
        Vec4 p = m * Vec4(v.x, v.y, v.z, 1);
        return float(viewport_.y) + (p.y / p.w * 0.5f + 0.5f) * float(viewport_.h);
    };
    const float x0 = std::round(screenX(c[0])), x1 = std::round(screenX(c[1]));
    const float y0 = std::round(screenY(c[0])), y2 = std::round(screenY(c[2]));
    const float s[2] = {(float(piece.x) - x0) / (x1 - x0), (float(piece.x + piece.w) - x0) / (x1 - x0)};
    const float t[2] = {(float(piece.y) - y0) / (y2 - y0), (float(piece.y + piece.h) - y0) / (y2 - y0)};
    const uint16_t base = uint16_t(batchVertices_.size());
    for (int k = 0; k < 4; ++k) {
        const float a = s[k & 1], b = t[k >> 1];
        auto at = [&](float FlatVertex::*f) { return c[0].*f + a * (c[1].*f - c[0].*f) + b * (c[2].*f - c[0].*f); };
        FlatVertex v = c[0];
        v.x = at(&FlatVertex::x);
        v.y = at(&FlatVertex::y);
        v.z = at(&FlatVertex::z);
        v.u = at(&FlatVertex::u);
        v.v = at(&FlatVertex::v);
        batchVertices_.push_back(v);
    }
    for (uint16_t i : kQuadIndices) batchIndices_.push_back(uint16_t(base + i));
}

// Consecutive flat items sharing texture, blend, camera and kind, each inside
// the regions or texel-exact, as one unclipped call; a run of others sharing
// them (puffs of smoke across a region's edge) once in each region any of
// them meets, clipped to it, with those that meet it in their order: each
// region sees the same items as one by one. Moves `k` past what it drew.
void DrawList::drawBatchInRegions(Gfx& gfx, size_t& k, size_t end, bool depthTest,
                                  const std::vector<PixelRect>& regions) {
    const Item& it = items_[pass_[k]];
    const Mat4& camera = cameras_[size_t(it.camera)];
    auto sameDraw = [&](const Item& o) {
        return o.pass == it.pass && o.texture == it.texture && o.blend == it.blend && o.camera == it.camera &&
               o.texelExact == it.texelExact;
    };
    auto unclipped = [&](size_t j) { return inside_[j] || !items_[pass_[j]].exact.empty(); };
    auto clipped = [&] {  // item k, and the run after it
        size_t j = k, vertices = 0;
        runRegions_.clear();
        do {
            vertices += drawnVertexCount(items_[pass_[j]]);
            if (j > k && vertices > 65535) break;
            runRegions_.insert(runRegions_.end(), beginMet(j), endMet(j));
        } while (++j < end && !unclipped(j) && sameDraw(items_[pass_[j]]));
        std::sort(runRegions_.begin(), runRegions_.end());
        runRegions_.erase(std::unique(runRegions_.begin(), runRegions_.end()), runRegions_.end());
        for (const uint16_t r : runRegions_) {
            batchVertices_.clear();
            batchIndices_.clear();
            for (size_t i = k; i < j; ++i)
                if (std::find(beginMet(i), endMet(i), r) != endMet(i)) appendDrawn(items_[pass_[i]]);
            gfx.clip(&regions[r]);
            gfx.drawFlat(it.texture, it.blend, depthTest, camera, batchVertices_.data(), int(batchVertices_.size()),
                         batchIndices_.data(), int(batchIndices_.size()));
        }
        k = j;
    };
    if (!unclipped(k)) return clipped();
    batchVertices_.clear();
    batchIndices_.clear();
    size_t j = k;
    for (; j < end && unclipped(j); ++j) {
        const Item& o = items_[pass_[j]];
        if (!sameDraw(o)) break;
        const size_t pieces = inside_[j] ? 1 : size_t(endMet(j) - beginMet(j));
        if (batchVertices_.size() + std::max<size_t>(drawnVertexCount(o), pieces * 4) > 65535) break;
        if (!inside_[j]) {
            for (const uint16_t* r = beginMet(j); r != endMet(j); ++r) appendPieces(o, regions[*r]);
            continue;
        }
        appendDrawn(o);
    }
    if (j == k) return clipped();  // a single item larger than a batch
    gfx.clip(nullptr);
    if (!batchIndices_.empty())
        gfx.drawFlat(it.texture, it.blend, depthTest, camera, batchVertices_.data(), int(batchVertices_.size()),
                     batchIndices_.data(), int(batchIndices_.size()));
    k = j;
}

}  // namespace eng

namespace eng {

void DrawList::coverOverlay(size_t first, std::vector<PixelRect>& regions) {
    assert(described_);
    pass_.clear();
    first = std::min(first, order_.size());
    // Particles move every frame: their boxes are in the regions anyway.
    std::vector<uint32_t> rest;
    for (size_t k = first; k < order_.size(); ++k) {
        const uint32_t idx = order_[k];
        assert(items_[idx].pass != Pass::Model);
        if (items_[idx].pass == Pass::Particles) {
            if (!boxes_[idx].empty()) regions.push_back(boxes_[idx]);
        } else {
            rest.push_back(idx);
        }
    }
    // The few others (the panels over the snow): each that meets the regions
    // joins them whole, which may bring in another.
    std::vector<uint8_t> covered(rest.size(), 0);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            const PixelRect& box = boxes_[rest[i]];
            if (covered[i] || box.empty()) continue;
            if (std::none_of(regions.begin(), regions.end(), [&](const PixelRect& r) { return r.meets(box); }))
                continue;
            covered[i] = 1;
            regions.push_back(box);
            grew = true;
        }
    }
    for (size_t k = first, i = 0; k < order_.size(); ++k) {
        const uint32_t idx = order_[k];
        if (items_[idx].pass == Pass::Particles) {
            if (!boxes_[idx].empty()) pass_.push_back(idx);
        } else if (covered[i++]) {
            pass_.push_back(idx);
        }
    }
}

void DrawList::submitCovered(Gfx& gfx) {
    gfx.clip(nullptr);
    for (size_t i = 0; i < pass_.size();) drawBatch(gfx, i, pass_.size(), false);
}

}  // namespace eng
