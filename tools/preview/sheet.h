// Contact sheets: a titled grid of pictures, each fitted into its cell with a
// caption under it, composed on the CPU and written as one PNG.
#pragma once

#include "engine/assets.h"

#include <string>
#include <vector>

namespace preview {

// Scales `src` to exactly w x h: area average when shrinking, bilinear when growing.
eng::ImageRgba resample(const eng::ImageRgba& src, int w, int h);

// The part of `src` inside the rectangle (pixels, top-left origin), clamped to the image.
eng::ImageRgba crop(const eng::ImageRgba& src, int x, int y, int w, int h);

// The smallest rectangle holding every pixel that differs from `background`
// by more than a little; false when there is none.
bool contentBox(const eng::ImageRgba& img, const uint8_t background[3], int& x, int& y, int& w, int& h);

class ContactSheet {
public:
    // Cells are cellWidth x cellHeight pixels of picture plus a caption line.
    ContactSheet(std::string title, int cellWidth, int cellHeight, int columns);

    // The picture keeps its proportions and is centred in its cell; '\n' breaks the caption.
    void add(eng::ImageRgba picture, std::string caption);
    size_t size() const { return cells_.size(); }
    const eng::ImageRgba& picture(size_t i) const { return cells_[i].picture; }

    // `font` writes the title and captions; nullptr leaves them out.
    eng::ImageRgba compose(const eng::Font* font) const;

private:
    struct Cell {
        eng::ImageRgba picture;
        std::string caption;
    };
    std::string title_;
    int cellW_, cellH_, columns_;
    std::vector<Cell> cells_;
};

// Draws white text tinted by (r, g, b) with its top-left corner at (x, y), clipped to `maxWidth`.
void drawText(eng::ImageRgba& dst, const eng::Font& font, const std::string& text, float pixelSize, int x, int y,
              int maxWidth, uint8_t r, uint8_t g, uint8_t b);

bool writePng(const std::string& path, const eng::ImageRgba& image);

}  // namespace preview
