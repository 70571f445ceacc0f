/*
 * Turns a list of captioned pictures into one image and saves images as PNG. A sheet only stores
 * its title and cells as they are added; compose then sizes the canvas from the cell count and the
 * longest caption, shrinks or enlarges each picture to fit its cell, pastes it centred and draws
 * the text over the result. The pixel helpers share one layout, rows of four bytes per pixel with
 * alpha last, and a picture's pixels must match its width and height. Finding the content box and
 * cropping to it are separate steps, so a caller can add a margin in between.
 */
#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace preview {

namespace {

constexpr uint8_t kPaper[3] = {34, 36, 42};
constexpr uint8_t kCellBack[3] = {48, 51, 60};
constexpr int kPad = 10;
constexpr int kCaptionLine = 18;
constexpr int kTitle = 44;

// Clips the rectangle to the image first, so one that hangs over an edge paints only its visible
// part.
void fill(eng::ImageRgba& img, int x, int y, int w, int h, const uint8_t c[3]) {
    for (int j = std::max(0, y); j < std::min(img.height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(img.width, x + w); ++i) {
            uint8_t* p = &img.pixels[(size_t(j) * img.width + i) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
}

// Pictures are opaque renders, so pasting copies colour only.
void paste(eng::ImageRgba& dst, const eng::ImageRgba& src, int x, int y) {
    for (int j = 0; j < src.height; ++j) {
        int dy = y + j;
        if (dy < 0 || dy >= dst.height) continue;
        for (int i = 0; i < src.width; ++i) {
            int dx = x + i;
            if (dx < 0 || dx >= dst.width) continue;
            const uint8_t* s = &src.pixels[(size_t(j) * src.width + i) * 4];
            uint8_t* d = &dst.pixels[(size_t(dy) * dst.width + dx) * 4];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
}

}  // namespace

// The result is at least 1 x 1 whatever size is asked for, and an empty source gives opaque white,
// since every byte starts at 255.
eng::ImageRgba resample(const eng::ImageRgba& src, int w, int h) {
    eng::ImageRgba out;
    out.width = std::max(1, w);
    out.height = std::max(1, h);
    out.pixels.assign(size_t(out.width) * out.height * 4, 255);
    if (src.width <= 0 || src.height <= 0) return out;
    const double sx = double(src.width) / out.width, sy = double(src.height) / out.height;
    // Clamping repeats the border pixels, so the blend below may ask for column -1 or one past the
    // last.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, src.width - 1);
        y = std::clamp(y, 0, src.height - 1);
        return double(src.pixels[(size_t(y) * src.width + x) * 4 + c]);
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            // One shrinking axis is enough to choose averaging for both; an axis that grows then
            // takes at least one source pixel through the max. From 1136 to 300 columns sx is
            // about 3.79, so target 0 averages columns 0 to 3 and target 1 columns 3 to 7: a pixel
            // on the boundary counts fully in both.
            if (sx > 1 || sy > 1) {
                // Shrinking: average the source pixels the target pixel covers.
                int x0 = int(x * sx), x1 = std::max(x0 + 1, int(std::ceil((x + 1) * sx)));
                int y0 = int(y * sy), y1 = std::max(y0 + 1, int(std::ceil((y + 1) * sy)));
                int n = 0;
                for (int j = y0; j < y1; ++j)
                    for (int i = x0; i < x1; ++i, ++n)
                        for (int c = 0; c < 4; ++c) acc[c] += at(i, j, c);
                for (double& a : acc) a /= n;
            } else {
                // Pixel centres lie at half steps. Enlarging 2 columns to 4, target 1 maps to 1.5
                // * 0.5 - 0.5 = 0.25, three parts column 0 and one part column 1. Target 0 maps to
                // -0.25, which needs floor rather than truncation to keep tx within 0 to 1.
                double fx = (x + 0.5) * sx - 0.5, fy = (y + 0.5) * sy - 0.5;
                int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                double tx = fx - ix, ty = fy - iy;
                for (int c = 0; c < 4; ++c)
                    acc[c] = (at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx) * (1 - ty) +
                             (at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx) * ty;
            }
            uint8_t* d = &out.pixels[(size_t(y) * out.width + x) * 4];
            for (int c = 0; c < 4; ++c) d[c] = uint8_t(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    return out;
}

// The origin is clamped before the size, because the room left for the size depends on it; a
// request beyond the image shrinks to what overlaps.
eng::ImageRgba crop(const eng::ImageRgba& src, int x, int y, int w, int h) {
    x = std::clamp(x, 0, src.width);
    y = std::clamp(y, 0, src.height);
    w = std::clamp(w, 0, src.width - x);
    h = std::clamp(h, 0, src.height - y);
    eng::ImageRgba out;
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h * 4);
    for (int j = 0; j < h; ++j)
        std::copy_n(&src.pixels[(size_t(y + j) * src.width + x) * 4], size_t(w) * 4, &out.pixels[size_t(j) * w * 4]);
    return out;
}

// Returns false and leaves the four outputs untouched when no pixel stands out from the
// background.
bool contentBox(const eng::ImageRgba& img, const uint8_t background[3], int& x, int& y, int& w, int& h) {
    int minX = img.width, minY = img.height, maxX = -1, maxY = -1;
    for (int j = 0; j < img.height; ++j)
        for (int i = 0; i < img.width; ++i) {
            const uint8_t* p = &img.pixels[(size_t(j) * img.width + i) * 4];
            int d = std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]);
            // The differences of the three channels are summed, so a pixel 2 off in each still
            // counts as background, and alpha plays no part.
            if (d <= 6) continue;
            minX = std::min(minX, i);
            maxX = std::max(maxX, i);
            minY = std::min(minY, j);
            maxY = std::max(maxY, j);
        }
    if (maxX < 0) return false;
    x = minX;
    y = minY;
    w = maxX - minX + 1;
    h = maxY - minY + 1;
    return true;
}

// At least one column is kept because compose divides by the column count.
ContactSheet::ContactSheet(std::string title, int cellWidth, int cellHeight, int columns)
    : title_(std::move(title)), cellW_(cellWidth), cellH_(cellHeight), columns_(std::max(1, columns)) {}

void ContactSheet::add(eng::ImageRgba picture, std::string caption) {
    cells_.push_back({std::move(picture), std::move(caption)});
}

eng::ImageRgba ContactSheet::compose(const eng::Font* font) const {
    // A sheet with fewer cells than columns is only as wide as its cells. Rows round up: 7 cells
    // in 6 columns give (7 + 5) / 6 = 2.
    const int cols = std::min<int>(columns_, std::max<int>(1, int(cells_.size())));
    const int rows = (int(cells_.size()) + cols - 1) / cols;
    int lines = 1;
    for (const Cell& c : cells_) lines = std::max(lines, 1 + int(std::count(c.caption.begin(), c.caption.end(), '\n')));
    // All rows share the height of the longest caption, which keeps the grid regular. A 300 x 214
    // cell with one caption line has a pitch of 310 x 246.
    const int pitchX = cellW_ + kPad, pitchY = cellH_ + lines * kCaptionLine + 4 + kPad;
    eng::ImageRgba sheet;
    sheet.width = kPad + cols * pitchX;
    sheet.height = kTitle + kPad + rows * pitchY;
    sheet.pixels.resize(size_t(sheet.width) * sheet.height * 4);
    fill(sheet, 0, 0, sheet.width, sheet.height, kPaper);
    if (font) drawText(sheet, *font, title_, 26, kPad, 8, sheet.width - 2 * kPad, 211, 111, 0);
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        int cx = kPad + int(i % cols) * pitchX, cy = kTitle + kPad + int(i / cols) * pitchY;
        fill(sheet, cx, cy, cellW_, cellH_, kCellBack);
        if (c.picture.width > 0 && c.picture.height > 0) {
            // The smaller ratio keeps the proportions and fits both sides. A 1136 x 640 frame in a
            // 300 x 214 cell is limited by its width and comes out 169 high, leaving 22 rows above
            // it.
            double k = std::min(double(cellW_) / c.picture.width, double(cellH_) / c.picture.height);
            int w = std::max(1, int(c.picture.width * k)), h = std::max(1, int(c.picture.height * k));
            eng::ImageRgba fitted = (w == c.picture.width && h == c.picture.height) ? c.picture
                                                                                    : resample(c.picture, w, h);
            paste(sheet, fitted, cx + (cellW_ - w) / 2, cy + (cellH_ - h) / 2);
        }
        if (!font) continue;
        size_t start = 0;
        // When no newline is left, end becomes the caption's length and start moves past it, which
        // ends the loop.
        for (int line = 0; start <= c.caption.size(); ++line) {
            size_t end = std::min(c.caption.find('\n', start), c.caption.size());
            drawText(sheet, *font, c.caption.substr(start, end - start), 15, cx + 2, cy + cellH_ + 3 + line * kCaptionLine,
                     cellW_ - 4, 230, 230, 230);
            start = end + 1;
        }
    }
    return sheet;
}

// Text wider than maxWidth is cut off at that pixel, not wrapped.
void drawText(eng::ImageRgba& dst, const eng::Font& font, const std::string& text, float pixelSize, int x, int y,
              int maxWidth, uint8_t r, uint8_t g, uint8_t b) {
    eng::ImageRgba t = font.render(text, pixelSize);
    const uint8_t tint[3] = {r, g, b};
    for (int j = 0; j < t.height; ++j) {
        int dy = y + j;
        if (dy < 0 || dy >= dst.height) continue;
        for (int i = 0; i < std::min(t.width, maxWidth); ++i) {
            int dx = x + i;
            if (dx < 0 || dx >= dst.width) continue;
            // Only the alpha of the rendered text is used, as coverage for the tint. At alpha 128,
            // a tint of 230 over 34 gives (230 * 128 + 34 * 127) / 255 = 132.
            int a = t.pixels[(size_t(j) * t.width + i) * 4 + 3];
            uint8_t* d = &dst.pixels[(size_t(dy) * dst.width + dx) * 4];
            for (int c = 0; c < 3; ++c) d[c] = uint8_t((tint[c] * a + d[c] * (255 - a)) / 255);
        }
    }
}

// Encoding comes before opening, so a failed encode leaves an existing file at that path as it
// was.
bool writePng(const std::string& path, const eng::ImageRgba& image) {
    std::vector<uint8_t> png;
    if (!eng::Assets::encodePng(image, png)) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(f);
}

}  // namespace preview
