// Every 2D image of the game, the particle descriptions and the splash's
// frame atlas. Set LAPTAP_CONTACT_SHEET=FILE.png to also get one picture of
// all images with their names, for looking them over.
#include "images_parts.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace gen {

ImageSet::ImageSet(AssetOut& out)
    : out_(out), display_(out.root() + "/fonts/vantrifont.ttf"), dots_(out.root() + "/fonts/Dotmatrx.ttf") {}

void ImageSet::png(const std::string& name, const Image& img) {
    out_.write(name, encodePng(img));
    made_.emplace_back(name, img);
}

void ImageSet::jpg(const std::string& name, const Image& img, int quality) {
    out_.write(name, encodeJpeg(img, quality));
    made_.emplace_back(name, img);
}

namespace {

// All images in a grid of cells, each shrunk to fit, on a checker so
// transparency shows, with the file name and pixel size under it.
Image contactSheet(const ImageSet& set) {
    const int cell = 260, label = 34, cols = 8;
    int n = int(set.made().size());
    int rows = (n + cols - 1) / cols;
    Image sheet(cols * cell, rows * (cell + label), rgba(60, 60, 70));
    TextStyle ts;
    ts.px = 13;
    ts.fill = solid(pal::white);
    for (int i = 0; i < n; ++i) {
        const auto& [name, img] = set.made()[i];
        int ox = (i % cols) * cell, oy = (i / cols) * (cell + label);
        for (int y = 4; y < cell - 4; ++y)
            for (int x = 4; x < cell - 4; ++x)
                sheet.set(ox + x, oy + y, ((x / 12 + y / 12) % 2) ? rgba(150, 150, 160) : rgba(110, 110, 122));
        int fit = cell - 12;
        float k = std::min(1.0f, float(fit) / float(std::max(img.w, img.h)));
        int w = std::max(1, int(img.w * k)), h = std::max(1, int(img.h * k));
        int bx = ox + (cell - w) / 2, by = oy + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba c = img.get(std::min(img.w - 1, int((x + 0.5f) / k)), std::min(img.h - 1, int((y + 0.5f) / k)));
                sheet.blend(bx + x, by + y, c);
            }
        drawText(sheet, set.display(), name, ox + cell / 2.0f, oy + cell + 9.0f, ts);
        drawText(sheet, set.display(), std::to_string(img.w) + " x " + std::to_string(img.h), ox + cell / 2.0f,
                 oy + cell + 26.0f, ts);
    }
    return sheet;
}

}  // namespace

void genImages(AssetOut& out) {
    ImageSet set(out);
    makeRaceImages(set);
    makeGarageImages(set);
    makeMenuImages(set);
    makeSplashImages(set);
    makeParticles(set);
    makeDesktopIcons(set);
    if (const char* sheet = std::getenv("LAPTAP_CONTACT_SHEET")) {
        std::vector<uint8_t> bytes = encodePng(contactSheet(set));
        std::ofstream(sheet, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

}  // namespace gen
