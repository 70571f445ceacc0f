#include "engine/frame_sheet.h"

#include "engine/log.h"
#include "image_rows.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

namespace eng {

FrameSheet::FrameSheet(Assets& assets, FrameAtlas atlas) : assets_(assets), atlas_(std::move(atlas)) {
    const int count = int(atlas_.frames.size());
    order_.resize(size_t(count));
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) {
        const AtlasFrame &fa = atlas_.frames[size_t(a)], &fb = atlas_.frames[size_t(b)];
        return fa.y + fa.height < fb.y + fb.height;
    });
    rank_.resize(size_t(count));
    for (int r = 0; r < count; ++r) rank_[size_t(order_[size_t(r)])] = r;
    shown_.resize(size_t(count));
    path_ = assets_.pathOf(atlas_.texture);
    // Frames being cut at once are at most all of them: within the image's
    // size unless they overlap, which a sheet's never need to.
    uint64_t framePixels = 0;
    for (const AtlasFrame& f : atlas_.frames) framePixels += uint64_t(f.width) * uint64_t(f.height);
    if (!Assets::validName(atlas_.texture))
        refused_ = "not a valid asset name";
    else if (framePixels > uint64_t(atlas_.textureWidth) * uint64_t(atlas_.textureHeight))
        refused_ = "its frames cover more pixels than the image holds";
    if (refused_.empty()) start();
}

FrameSheet::~FrameSheet() {
    stop();
    spare_->wanted = false;
    spare_->texture.reset();
}

void FrameSheet::start() {
    ++passes_;
    worker_ = std::thread([this] { read(); });
}

void FrameSheet::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void FrameSheet::fail(const std::string& error) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        failed_ = true;
        error_ = error;
    }
    changed_.notify_all();
}

std::unique_ptr<ImageRows> FrameSheet::openImage(std::string& error) {
    std::unique_ptr<ImageRows> rows = ImageRows::open(path_, error);
    if (rows && (rows->width() != atlas_.textureWidth || rows->height() != atlas_.textureHeight)) {
        error = "the image is " + std::to_string(rows->width()) + "x" + std::to_string(rows->height()) +
                " pixels, its atlas says " + std::to_string(atlas_.textureWidth) + "x" +
                std::to_string(atlas_.textureHeight);
        rows.reset();
    }
    return rows;
}

// One pass over the image, on the worker.
void FrameSheet::read() {
    std::string error;
    std::unique_ptr<ImageRows> rows = openImage(error);
    if (!rows) return fail(error);
    const int count = int(order_.size());
    auto frameAt = [this](int rank) -> const AtlasFrame& { return atlas_.frames[size_t(order_[size_t(rank)])]; };
    std::vector<uint8_t> row(size_t(rows->width()) * 4);
    std::map<int, ImageRgba> cutting;  // by rank
    int next = 0;                      // the rank whose last row comes next
    for (int y = 0; y < rows->height() && next < count; ++y) {
        int keepFrom = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return stopping_ || ready_.size() < kFramesAhead; });
            if (stopping_) return;
            keepFrom = keepFrom_;
        }
        if (!rows->next(row.data(), error)) return fail(error);
        for (int r = std::max(next, keepFrom); r < count; ++r) {
            const AtlasFrame& f = frameAt(r);
            if (y < f.y || y >= f.y + f.height) continue;
            ImageRgba& img = cutting[r];
            if (img.pixels.empty()) {
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    if (!buffers_.empty()) {
                        img.pixels = std::move(buffers_.back());
                        buffers_.pop_back();
                    }
                }
                img.width = f.width;
                img.height = f.height;
                img.pixels.resize(size_t(f.width) * size_t(f.height) * 4);
            }
            std::memcpy(&img.pixels[size_t(y - f.y) * size_t(f.width) * 4], &row[size_t(f.x) * 4], size_t(f.width) * 4);
        }
        bool cut = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (; next < count && frameAt(next).y + frameAt(next).height <= y + 1; ++next) {
                auto it = cutting.find(next);
                if (it == cutting.end()) continue;
                if (next >= keepFrom_) {
                    ready_[next] = std::move(it->second);
                    cut = true;
                }
                cutting.erase(it);
            }
            passed_ = next;
        }
        if (cut) changed_.notify_all();
    }
}

std::shared_ptr<Texture> FrameSheet::texture(int index) {
    assert(index >= 0 && index < int(shown_.size()));
    if (auto shown = shown_[size_t(index)].lock()) return shown;
    if (!refused_.empty()) return placeholder(refused_);
    const int rank = rank_[size_t(index)];
    ImageRgba* frame = nullptr;
    std::string error;
    // Once the last frame is out, nothing is kept for the frames to come.
    const bool more = rank + 1 < int(order_.size());
    spare_->wanted = more;
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!ready_.count(rank) && rank < passed_) {
            // Its rows have gone by: read the image again, from the top.
            hold.unlock();
            stop();
            ready_.clear();
            keepFrom_ = rank;
            passed_ = 0;
            failed_ = stopping_ = false;
            start();
            hold.lock();
        }
        if (!ready_.count(rank)) {
            // Frames before it that are still waiting are passed over: the
            // worker must not wait on them.
            ready_.erase(ready_.begin(), ready_.lower_bound(rank));
            keepFrom_ = std::max(keepFrom_, rank);
            changed_.notify_all();
            changed_.wait(hold, [&] { return ready_.count(rank) || failed_; });
        }
        if (auto it = ready_.find(rank); it != ready_.end()) frame = &it->second;
        else error = error_;
    }
    if (!frame) return placeholder(error);
    // Uploaded from where it waits, so the worker, held up while it waits,
    // cuts the next frame into the same buffer: frames it adds meanwhile (a
    // row that ends several) leave this one where it is.
    std::shared_ptr<Texture> texture = upload(*frame);
    shown_[size_t(index)] = texture;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!more) buffers_.clear();
        else if (buffers_.size() < kFramesAhead) buffers_.push_back(std::move(frame->pixels));
        ready_.erase(rank);
    }
    changed_.notify_all();
    return texture;
}

std::shared_ptr<Texture> FrameSheet::upload(const ImageRgba& image) {
    std::shared_ptr<Texture> made = std::move(spare_->texture);
    if (made && made->width == image.width && made->height == image.height)
        assets_.refillTexture(*made, image);
    else
        made = assets_.makeTexture(image, atlas_.texture + " (a frame)");
    // What its last holder lets go of is the spare for the next frame; the
    // deleter drops its own hold at once, for the frames' weak references
    // keep it alive.
    Texture* raw = made.get();
    return std::shared_ptr<Texture>(raw, [made = std::move(made), spare = spare_](Texture*) mutable {
        if (spare->wanted && !spare->texture) spare->texture = std::move(made);
        made.reset();
    });
}

std::shared_ptr<Texture> FrameSheet::placeholder(const std::string& error) {
    if (!warned_) logWarning("IMAGE: %s: %s", path_.c_str(), error.c_str());
    warned_ = true;
    if (!placeholder_) {
        placeholder_ = assets_.makeTexture(Assets::checker(), atlas_.texture + " (placeholder)", true);
        placeholder_->placeholder = true;
    }
    return placeholder_;
}

}  // namespace eng
