// Images read a row at a time, top to bottom: a tall sheet of frames can be
// cut into its frames without the whole picture ever held in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace eng {

// Opens an asset file at `path` for reading: false, with the reason in
// `error`, for anything but a regular file (a FIFO would block) or a file past
// kMaxAssetBytes. `bytes` is its size when opened.
std::FILE* openAssetFile(const std::string& path, unsigned long& bytes, std::string& error);

// Whether a decoder may allocate for an image of this size (kind: "PNG", ...).
bool imageSizeAllowed(uint64_t width, uint64_t height, const char* kind, std::string& error);

class ImageRows {
public:
    virtual ~ImageRows() = default;
    // A PNG that is not interlaced is decoded as its rows are asked for, once
    // every chunk's checksum has been found right and its last chunk there
    // (its rows would otherwise show before a fault is found); any other image
    // (a JPEG, an interlaced PNG) is decoded whole when opened.
    // Null, with the reason in `error`, for a file that cannot be read or is
    // no image within the size limits.
    static std::unique_ptr<ImageRows> open(const std::string& path, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    // The next row as straight RGBA, width() * 4 bytes; false, with the
    // decoder's reason in `error`, where the data is damaged or ends early.
    virtual bool next(uint8_t* rgba, std::string& error) = 0;

protected:
    int width_ = 0, height_ = 0;
};

}  // namespace eng
