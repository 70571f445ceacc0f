// The splash: the logo, the logo broken into pixels, the hammer, the white
// flash, the maker's name and the explosion's 15 frames in one atlas.
#include "images_parts.h"

#include "engine/plist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kLogoScale = 1.3f;  // shown at half size: 390 x 247 points
constexpr int kCell = 12;           // logopixel's tile pitch

// The logo as square tiles: each 12-pixel cell becomes one flat tile of its
// average colour with a 2-pixel gap.
Image pixelate(const Image& src) {
    Image out(src.w, src.h);
    for (int cy = 0; cy < src.h; cy += kCell)
        for (int cx = 0; cx < src.w; cx += kCell) {
            float r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int y = cy; y < std::min(cy + kCell, src.h); ++y)
                for (int x = cx; x < std::min(cx + kCell, src.w); ++x) {
                    Rgba c = src.get(x, y);
                    float al = c.a / 255.0f;
                    r += c.r * al;
                    g += c.g * al;
                    b += c.b * al;
                    a += al;
                    ++n;
                }
            if (a / float(n) < 0.3f) continue;
            Rgba c = rgba(int(r / a), int(g / a), int(b / a), 255);
            Sdf tile = roundRect(float(cx + 1), float(cy + 1), float(cx + kCell - 1), float(cy + kCell - 1), 1.5f);
            fill(out, tile, shade(c, 0.7f));
            fill(out, roundRect(float(cx + 1), float(cy + 1), float(cx + kCell - 2), float(cy + kCell - 2), 1.5f), c);
            fill(out, roundRect(float(cx + 2), float(cy + 2), float(cx + kCell - 3), float(cy + 4), 1), rgba(255, 255, 255, 70));
        }
    return out;
}

// Head up, handle down: the splash turns it 180 degrees so it falls head first.
Image hammer() {
    Image img(300, 400);
    Sdf handle = roundRect(128, 112, 172, 386, 20);
    Sdf head = roundRect(26, 22, 274, 132, 26);
    Sdf faceL = roundRect(14, 34, 44, 120, 10), faceR = roundRect(256, 34, 286, 120, 10);
    Sdf all = unite(unite(handle, head), unite(faceL, faceR));
    drawBold(img, all, solid(pal::ink), 6, 8, 12);
    fill(img, handle, vgradient(112, rgba(214, 140, 70), 386, rgba(150, 84, 36)));
    for (int i = 0; i < 5; ++i) {
        float y = 290 + 18.0f * float(i);
        fill(img, capsule(132, y, 168, y - 8, 4), rgba(60, 30, 20, 200));
    }
    fill(img, unite(faceL, faceR), vgradient(34, rgba(230, 234, 246), 120, rgba(140, 146, 170)));
    fill(img, head, vgradient(22, rgba(255, 110, 96), 132, rgba(196, 30, 36)));
    fill(img, roundRect(40, 32, 260, 52, 10), rgba(255, 255, 255, 90));
    fill(img, roundRect(100, 22, 200, 132, 4), vgradient(22, pal::yellow, 132, pal::orange));
    fill(img, star(150, 78, 30, 13, 5), pal::white);
    return img;
}

Image makerName(const Font& font) {
    Image img(640, 160);
    TextStyle t;
    t.px = 120;
    t.tracking = 8;
    t.fill = vgradient(30, rgba(255, 255, 255), 130, rgba(120, 214, 255));
    t.outlineWidth = 6;
    t.outline = rgba(70, 36, 160);
    t.shadowDy = 6;
    t.shadowBlur = 5;
    t.shadow = rgba(0, 0, 0, 160);
    t.maxWidth = 600;
    drawText(img, font, "ORVENDA", 320, 74, t);
    fill(img, capsule(150, 142, 490, 142, 4), rgba(255, 190, 40));
    fill(img, circle(320, 142, 8), pal::white);
    return img;
}

struct Shard {
    float x, y, vx, vy, size;
    Rgba c;
};
struct Spark {
    float angle, speed;
};

// Shards and sparks thin out towards the frame's sides and top instead of
// stopping at a hard edge; the bottom edge is the logo's, so only a few pixels
// fade there.
void fadeEdges(Image& img) {
    constexpr float kSide = 70, kBottom = 8;
    auto ramp = [](float d, float width) {
        float t = std::clamp(d / width, 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    };
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Rgba c = img.get(x, y);
            if (c.a == 0) continue;
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float k = ramp(fx, kSide) * ramp(float(img.w) - fx, kSide) * ramp(fy, kSide) *
                      ramp(float(img.h) - fy, kBottom);
            c.a = uint8_t(std::lround(float(c.a) * k));
            img.set(x, y, c);
        }
}

// 15 frames of 0.04 s. The frame's bottom edge is the logo's bottom edge;
// the logo (shown at half size) covers the frame's lower part.
std::vector<Image> explosionFrames(const Image& pixels, int fw, int fh) {
    Rng rng(0x5EED0FEull);
    const float logoW = pixels.w * 0.5f, logoH = pixels.h * 0.5f;
    const float lx = (fw - logoW) / 2, ly = fh - logoH;
    const float hitX = fw / 2.0f, hitY = ly + logoH * 0.45f;
    std::vector<Shard> shards;
    for (int tries = 0; shards.size() < 420 && tries < 20000; ++tries) {
        int cx = int(rng.uniform() * float(pixels.w / kCell)) * kCell + kCell / 2;
        int cy = int(rng.uniform() * float(pixels.h / kCell)) * kCell + kCell / 2;
        Rgba c = pixels.get(cx, cy);
        if (c.a < 200) continue;
        float x = lx + cx * 0.5f, y = ly + cy * 0.5f;
        float dx = x - hitX, dy = y - hitY, d = std::max(8.0f, std::hypot(dx, dy));
        float sp = rng.range(160, 520);
        shards.push_back({x, y, dx / d * sp, dy / d * sp - rng.range(80, 260), rng.range(4, 7), c});
    }
    std::vector<Spark> sparks;
    // Up and out: the logo's bottom edge is the frame's, and sparks heading
    // down would end on it in a straight line.
    for (int i = 0; i < 70; ++i) sparks.push_back({rng.range(kPi - 0.35f, 2 * kPi + 0.35f), rng.range(420, 980)});

    std::vector<Image> frames;
    for (int f = 0; f < 15; ++f) {
        Image img(fw, fh);
        float t = (f + 0.5f) * 0.04f;
        float flash = std::max(0.0f, 1 - t / 0.16f);
        if (flash > 0) {
            fill(img, circle(hitX, hitY, 150 * (0.6f + t * 3)), rgba(255, 250, 200, int(140 * flash)), 120);
            fill(img, circle(hitX, hitY, 60 * (0.5f + t * 4)), rgba(255, 255, 255, int(255 * flash)), 30);
        }
        float ringR = 30 + 520 * t, ringA = std::max(0.0f, 1 - t / 0.3f);
        if (ringA > 0) fill(img, ring(hitX, hitY, ringR, 5 + 10 * t), rgba(255, 236, 150, int(200 * ringA)), 6);
        for (const Shard& s : shards) {
            float x = s.x + s.vx * t, y = s.y + s.vy * t + 0.5f * 400 * t * t;
            float life = std::clamp(1 - (t - 0.3f) / 0.3f, 0.0f, 1.0f);
            if (life <= 0) continue;
            float h = s.size * (0.6f + 0.4f * life);
            fill(img, roundRect(x - h, y - h, x + h, y + h, 1.2f), withAlpha(s.c, life));
        }
        for (const Spark& s : sparks) {
            float life = std::clamp(1 - t / 0.4f, 0.0f, 1.0f);
            if (life <= 0) continue;
            float r1 = 20 + s.speed * t, r0 = std::max(10.0f, r1 - s.speed * 0.05f);
            float c = std::cos(s.angle), sn = std::sin(s.angle);
            fill(img, capsule(hitX + c * r0, hitY + sn * r0, hitX + c * r1, hitY + sn * r1, 2.2f),
                 mix(rgba(255, 130, 0), rgba(255, 250, 200), life), 1.5f);
        }
        fadeEdges(img);
        frames.push_back(std::move(img));
    }
    return frames;
}

}  // namespace

void makeSplashImages(ImageSet& set) {
    Image logo(int(std::lround(600 * kLogoScale)), int(std::lround(380 * kLogoScale)));
    drawLogo(logo, set.display(), kLogoScale);
    Image pixels = pixelate(logo);
    set.png("logonormal.png", logo);
    set.png("logopixel.png", pixels);
    set.png("hammer.png", hammer());
    // At scale 20 this covers windows up to 2560 x 1440 points.
    set.png("bar.png", Image(128, 72, pal::white));
    set.png("orvendaLogo.png", makerName(set.display()));

    // Wide and tall enough that the burst thins out before the frame ends.
    // One column, in the order they play: the frames come out of the image
    // one after the other as it is read, and only the one shown need be held.
    const int fw = 640, fh = 440;
    std::vector<Image> frames = explosionFrames(pixels, fw, fh);
    eng::FrameAtlas atlas;
    atlas.texture = "logoExplosion.png";
    atlas.textureWidth = fw;
    atlas.textureHeight = fh * int(frames.size());
    atlas.frameDelay = 0.04f;
    Image sheet(atlas.textureWidth, atlas.textureHeight);
    for (size_t i = 0; i < frames.size(); ++i) {
        int y = int(i) * fh;
        blit(sheet, frames[i], 0, y);
        char name[32];
        std::snprintf(name, sizeof name, "logoExplosion%04d.png", int(i + 1));
        atlas.frames.push_back({name, 0, y, fw, fh});
    }
    set.png("logoExplosion.png", sheet);
    set.text("logoExplosion.plist", eng::writeFrameAtlas(atlas));
}

}  // namespace gen
