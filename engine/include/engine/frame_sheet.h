// A frame atlas whose frames reach the GPU one at a time, as they are shown:
// for animations of large frames, which as one texture would hold every frame
// for as long as any one shows.
//
// A worker thread reads the atlas image top to bottom a row at a time and
// cuts each frame out once its last row has come. It keeps at most
// kFramesAhead cut frames waiting to be shown, so an image whose frames run
// down in the order they play is never held whole, neither decoded nor on the
// GPU. A frame's texture is made when the frame is first asked for; when its
// last holder lets go, the next frame of the same size takes over its GPU
// storage and its pixel buffer, so an animation allocates them once. A frame
// asked for again after that, or out of the image's order, starts the reading
// over from the top.
#pragma once

#include "engine/assets.h"
#include "engine/plist.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class ImageRows;

class FrameSheet {
public:
    static constexpr size_t kFramesAhead = 1;

    // `atlas` as parseFrameAtlas gave it; its image is read through `assets`,
    // which must outlive the sheet. Reading starts at once.
    FrameSheet(Assets& assets, FrameAtlas atlas);
    ~FrameSheet();  // stops the worker
    FrameSheet(const FrameSheet&) = delete;
    FrameSheet& operator=(const FrameSheet&) = delete;

    const FrameAtlas& atlas() const { return atlas_; }
    const std::string& imageName() const { return atlas_.texture; }
    // Frame `index` (in the atlas's order) as a texture of the frame's size;
    // from the main thread only. It waits for the worker when that is behind.
    // A frame the image cannot give (damaged, cut short, of another size than
    // the atlas says) is a placeholder texture, after one warning for the sheet.
    // A PNG whose chunks fail their checksums, or that ends before its last
    // chunk, gives none; one whose data goes wrong past its checks gives the
    // frames before the fault.
    std::shared_ptr<Texture> texture(int index);
    // How often the image has been read from the top, the first time included.
    int passes() const { return passes_; }

private:
    void start();
    void stop();
    void read();
    std::unique_ptr<ImageRows> openImage(std::string& error);
    void fail(const std::string& error);
    std::shared_ptr<Texture> placeholder(const std::string& error);
    std::shared_ptr<Texture> upload(const ImageRgba& image);

    // A frame's texture that nobody shows any more, kept for the next frame
    // while more are to come. Its holders' deleters reach it after the sheet.
    struct Spare {
        std::shared_ptr<Texture> texture;
        bool wanted = true;
    };

    Assets& assets_;
    FrameAtlas atlas_;
    std::string path_;
    std::string refused_;          // why no pass can give any frame (empty: none)
    std::vector<int> order_;       // frame indices in the order their last rows come
    std::vector<int> rank_;        // by frame index: its place in order_
    std::vector<std::weak_ptr<Texture>> shown_;  // by frame index
    std::shared_ptr<Texture> placeholder_;
    std::shared_ptr<Spare> spare_ = std::make_shared<Spare>();
    bool warned_ = false;
    int passes_ = 0;

    // Shared with the worker, under the lock. Ranks are places in order_.
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, ImageRgba> ready_;  // cut and waiting, by rank
    std::vector<std::vector<uint8_t>> buffers_;  // pixels uploaded, for the next frames to be cut into
    int keepFrom_ = 0;                // the worker cuts no frame before this rank
    int passed_ = 0;                  // ranks below this one are cut (or skipped) in this pass
    bool failed_ = false;
    bool stopping_ = false;
    std::string error_;
    std::thread worker_;
};

}  // namespace eng
