// A small TrueType writer: glyph outlines in, a .ttf file out.
//
// A face is a list of glyphs made of contours of points in font units (y up,
// baseline at 0). Points on the curve are joined by straight lines; a point
// off the curve is the control point of a quadratic curve, and two off-curve
// points in a row imply an on-curve point halfway between them. Outer
// contours run clockwise, holes counter-clockwise.
//
// The file carries the tables FreeType and every other rasteriser needs
// (OS/2, cmap format 4, glyf, head, hhea, hmtx, loca, maxp, name, post), no
// hinting, correct checksums, and head's dates at 0: the same face gives the
// same bytes on every run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gen::ttf {

struct Point {
    int x = 0, y = 0;
    bool onCurve = true;
};
using Contour = std::vector<Point>;

struct Glyph {
    int advance = 0;                // font units
    std::vector<Contour> contours;  // empty for a blank glyph such as space
};

struct FaceInfo {
    std::string family;             // "Dotmatrx"
    std::string style = "Regular";  // "Regular" or "Bold"
    std::string version = "Version 1.000";
    std::string copyright;
    int unitsPerEm = 1024;
    // Line metrics in font units: ascender above the baseline (positive),
    // descender below it (negative), extra gap between lines.
    int ascender = 0, descender = 0, lineGap = 0;
    int capHeight = 0, xHeight = 0;
    int weight = 400;  // 400 regular, 700 bold
    bool monospaced = false;
    // The outlines are unions of overlapping contours (non-zero fill); the
    // glyphs are flagged so rasterisers antialias the overlaps correctly.
    bool overlapping = false;
};

struct Face {
    FaceInfo info;
    Glyph notdef;                      // glyph 0, shown for missing characters
    std::map<char32_t, Glyph> glyphs;  // by code point, in the Basic Multilingual Plane
};

// Throws std::runtime_error for a face that cannot be written (a coordinate
// outside 16 bits, a code point outside the BMP, an empty contour).
std::vector<uint8_t> writeTtf(const Face& face);

}  // namespace gen::ttf
