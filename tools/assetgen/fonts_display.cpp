// The display face for titles and numbers: heavy strokes of an octagonal pen
// along faceted skeletons, so bowls are flat-sided octagons and every stroke
// end is chamfered, in the game's low-poly look.
//
// Each glyph is a few polylines on a small design grid. A stroke is the
// sweep of the pen along one segment, which is the convex hull of the pen at
// the segment's two ends; a glyph is the union of its strokes (overlapping
// contours, all clockwise, filled non-zero).
#include "fonts_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace gen {
namespace {

// At 40 pixels per em, a 720-unit capital comes out about 28 pixels high.
constexpr int kEm = 1024;
constexpr int kStemX = 152;   // width of vertical stems
constexpr int kStemY = 124;   // thickness of horizontal bars: lighter, to open small counters
// Must stay below half of both stem sizes (76 and 62), or the pen's corners would pass each other.
// At 34 the pen keeps flat edges of 84 units across and 56 up.
constexpr int kChamfer = 34;  // the pen's cut corners
constexpr int kSide = 60;     // side bearing each side
// Close to the vertical step of a capital, 596 / 6 or about 99 units, so a diagonal of one grid
// unit each way is drawn at nearly 45 degrees.
constexpr double kUnitX = 100;  // font units per grid unit across

// These heights are where the ink ends, not where the pen centre runs; mapY insets them by half a
// bar.
constexpr int kCapHeight = 720;
constexpr int kXHeight = 550;
constexpr int kDescender = -210;

// Vertical grids. Capitals, digits and punctuation: 0 baseline .. 6 cap
// height. Lower case: 0 baseline .. 4 x-height .. 6 ascender, -2 descender.
// The values are the centre line of the pen.
enum class Zone { Cap, Lower };

// Turns a grid height into the pen centre's height in font units. Centres run from 62 for the
// baseline to 488 for the x-height and 658 for the cap height, so the ink, 62 units further out,
// ends exactly at 0, 550 and 720.
double mapY(Zone zone, double v) {
    const double base = kStemY / 2.0;
    const double xTop = kXHeight - kStemY / 2.0;
    const double capTop = kCapHeight - kStemY / 2.0;
    const double descent = kDescender + kStemY / 2.0;
    // One straight scale, also used outside 0..6: a bracket's 6.5 lands near 708 and its -0.5 near
    // 12.
    if (zone == Zone::Cap) return base + v * (capTop - base) / 6;
    // The lower-case scale has three slopes that meet at 0 and 4, so strokes crossing those
    // heights stay unbroken. Here -2 gives 62 - 2 * 105 = -148, and the ink ends at -210.
    if (v < 0) return base + v * (base - descent) / 2;
    if (v <= 4) return base + v * (xTop - base) / 4;
    return xTop + (v - 4) * (capTop - xTop) / 2;
}

struct StrokeGlyph {
    char ch;
    Zone zone;
    // Sets the advance directly, so it must follow any change to the points. The '1' only spans
    // 0.6 to 3.4 but is given 4, which centres it and keeps its advance equal to the other
    // digits'.
    double width;  // grid units between the leftmost and rightmost pen centres
    // Polylines separated by '|', points "x,y" separated by spaces, a
    // closing "z" joins the last point to the first. A lone point is a dot.
    const char* strokes;
};

constexpr Zone C = Zone::Cap;
constexpr Zone L = Zone::Lower;

// clang-format off
constexpr StrokeGlyph kGlyphs[] = {
    {'!', C, 0, "0,6 0,1.9|0,0"},
    {'"', C, 1.5, "0,6 0,4.3|1.5,6 1.5,4.3"},
    {'#', C, 4.4, "1.1,0.3 1.1,5.7|3.3,0.3 3.3,5.7|0,1.9 4.4,1.9|0,4.1 4.4,4.1"},
    {'$', C, 4, "4,4.9 3.1,5.6 0.9,5.6 0,4.9 0,3.9 0.9,3 3.1,3 4,2.1 4,1.1 3.1,0.4 0.9,0.4 0,1.1|2,6.5 2,-0.5"},
    {'%', C, 4.4, "0,4.4 0.8,4.4 0.8,6 0,6 z|3.6,0 4.4,0 4.4,1.6 3.6,1.6 z|0.2,0 4.2,6"},
    {'&', C, 4.4, "4.4,0 1,4.1 1,5.2 1.8,6 2.8,6 3.4,5.2 3.4,4.5 0,2.3 0,0.9 0.9,0 2.6,0 4.4,2.2"},
    {'\'', C, 0, "0,6 0,4.3"},
    {'(', C, 1.4, "1.4,6.5 0,5 0,1 1.4,-0.5"},
    {')', C, 1.4, "0,6.5 1.4,5 1.4,1 0,-0.5"},
    {'*', C, 3, "1.5,6 1.5,3.4|0,5.3 3,4.1|0,4.1 3,5.3"},
    {'+', C, 3.6, "0,2.7 3.6,2.7|1.8,0.9 1.8,4.5"},
    {',', C, 0.6, "0.6,0.5 0.6,-0.2 0,-1.1"},
    {'-', C, 2.4, "0,2.7 2.4,2.7"},
    {'.', C, 0, "0,0"},
    {'/', C, 3, "0,-0.5 3,6.5"},
    {'0', C, 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 z"},
    {'1', C, 4, "0.8,4.9 2,6 2,0|0.6,0 3.4,0"},
    {'2', C, 4, "0,5 1,6 3,6 4,5 4,4 3,3 1,3 0,2 0,0 4,0"},
    {'3', C, 4, "0,5 1,6 3,6 4,5 4,4 3,3 1.3,3|3,3 4,2 4,1 3,0 1,0 0,1"},
    {'4', C, 4, "3,0 3,6 0,2 0,1.7 4,1.7"},
    {'5', C, 4, "4,6 0,6 0,3.3 3,3.3 4,2.3 4,1 3,0 1,0 0,1"},
    {'6', C, 4, "3.9,5.2 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,2.3 3,3.3 0,3.3"},
    {'7', C, 4, "0,6 4,6 4,5 1.6,0"},
    {'8', C, 4, "1,3.2 0,4.2 0,5 1,6 3,6 4,5 4,4.2 3,3.2 z|1,3.2 0,2.2 0,1 1,0 3,0 4,1 4,2.2 3,3.2 z"},
    {'9', C, 4, "0.1,0.8 1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,3.7 1,2.7 4,2.7"},
    {':', C, 0, "0,0|0,3.6"},
    {';', C, 0.6, "0.6,3.6|0.6,0.5 0.6,-0.2 0,-1.1"},
    {'<', C, 3.2, "3.2,5 0,2.7 3.2,0.4"},
    {'=', C, 3.6, "0,1.7 3.6,1.7|0,3.7 3.6,3.7"},
    {'>', C, 3.2, "0,5 3.2,2.7 0,0.4"},
    {'?', C, 4, "0,5 1,6 3,6 4,5 4,3.9 3,3 2,3 2,1.8|2,0"},
    {'@', C, 6, "4.2,1.5 4.2,4.3 2,4.3 1.6,3.8 1.6,2 2,1.5 5.2,1.5 6,2.3 6,5 5,6 1,6 0,5 0,1 1,0 5,0"},
    {'A', C, 4, "0,0 0,5 1,6 3,6 4,5 4,0|0,2.6 4,2.6"},
    {'B', C, 4, "0,0 0,6 3,6 3.9,5.1 3.9,4.1 3,3.2 0,3.2|3,3.2 4,2.2 4,1 3,0 0,0"},
    {'C', C, 4, "4,4.9 2.9,6 1,6 0,5 0,1 1,0 2.9,0 4,1.1"},
    {'D', C, 4, "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 z"},
    {'E', C, 3.8, "3.8,6 0,6 0,0 3.8,0|0,3 3.2,3"},
    {'F', C, 3.8, "3.8,6 0,6 0,0|0,3 3.2,3"},
    {'G', C, 4, "4,4.9 2.9,6 1,6 0,5 0,1 1,0 3,0 4,1 4,2.8 2.2,2.8"},
    {'H', C, 4, "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', C, 0, "0,0 0,6"},
    {'J', C, 3.6, "3.6,6 3.6,1 2.6,0 1,0 0,1 0,1.8"},
    {'K', C, 4, "0,0 0,6|0,2.9 1.2,2.9 4,6|1.2,2.9 4,0"},
    {'L', C, 3.6, "0,6 0,0 3.6,0"},
    {'M', C, 5, "0,0 0,6 2.5,2.6 5,6 5,0"},
    {'N', C, 4, "0,0 0,6 4,0 4,6"},
    {'O', C, 4.4, "1.1,0 3.3,0 4.4,1.1 4.4,4.9 3.3,6 1.1,6 0,4.9 0,1.1 z"},
    {'P', C, 4, "0,0 0,6 3,6 4,5 4,3.6 3,2.6 0,2.6"},
    {'Q', C, 4.4, "1.1,0 3.3,0 4.4,1.1 4.4,4.9 3.3,6 1.1,6 0,4.9 0,1.1 z|2.6,1.6 4.4,-0.3"},
    {'R', C, 4, "0,0 0,6 3,6 4,5 4,3.6 3,2.6 0,2.6|2.4,2.6 4,0"},
    {'S', C, 4, "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1"},
    {'T', C, 4, "0,6 4,6|2,6 2,0"},
    {'U', C, 4, "0,6 0,1 1,0 3,0 4,1 4,6"},
    {'V', C, 4.2, "0,6 2.1,0 4.2,6"},
    {'W', C, 5.6, "0,6 1.2,0 2.8,4.2 4.4,0 5.6,6"},
    {'X', C, 4, "0,6 4,0|0,0 4,6"},
    {'Y', C, 4, "0,6 2,3|4,6 2,3 2,0"},
    {'Z', C, 4, "0,6 4,6 0,0 4,0"},
    {'[', C, 1.4, "1.4,6.5 0,6.5 0,-0.5 1.4,-0.5"},
    {'\\', C, 3, "0,6.5 3,-0.5"},
    {']', C, 1.4, "0,6.5 1.4,6.5 1.4,-0.5 0,-0.5"},
    {'^', C, 3.2, "0,3.8 1.6,6 3.2,3.8"},
    {'_', C, 4, "0,-1 4,-1"},
    {'`', C, 1, "0,6.5 1,5.5"},
    {'{', C, 2, "2,6.5 1.3,6.5 0.7,5.9 0.7,3.4 0,3 0.7,2.6 0.7,0.1 1.3,-0.5 2,-0.5"},
    {'|', C, 0, "0,6.7 0,-1.2"},
    {'}', C, 2, "0,6.5 0.7,6.5 1.3,5.9 1.3,3.4 2,3 1.3,2.6 1.3,0.1 0.7,-0.5 0,-0.5"},
    {'~', C, 4, "0,2.3 0.9,3.2 1.6,3.2 2.4,2.4 3.1,2.4 4,3.3"},
    {'a', L, 3.5, "0.3,4 2.7,4 3.5,3.2 3.5,0|3.5,2.4 0.8,2.4 0,1.6 0,0.8 0.8,0 3.5,0"},
    {'b', L, 3.5, "0,6 0,0 2.7,0 3.5,0.8 3.5,3.2 2.7,4 0,4"},
    {'c', L, 3.4, "3.4,3.2 2.6,4 0.8,4 0,3.2 0,0.8 0.8,0 2.6,0 3.4,0.8"},
    {'d', L, 3.5, "3.5,6 3.5,0 0.8,0 0,0.8 0,3.2 0.8,4 3.5,4"},
    {'e', L, 3.5, "0,1.9 3.5,1.9 3.5,3.2 2.7,4 0.8,4 0,3.2 0,0.8 0.8,0 3.3,0"},
    {'f', L, 2.6, "2.6,6 1.4,6 0.8,5.3 0.8,0|0,4 2.4,4"},
    {'g', L, 3.5, "3.5,4 3.5,-1.2 2.7,-2 0.3,-2|3.5,4 0.8,4 0,3.2 0,0.8 0.8,0 3.5,0"},
    {'h', L, 3.5, "0,6 0,0|0,4 2.7,4 3.5,3.2 3.5,0"},
    {'i', L, 0, "0,0 0,4|0,6.1"},
    {'j', L, 1.2, "1.2,4 1.2,-1.2 0.4,-2 0,-2|1.2,6.1"},
    {'k', L, 3.4, "0,6 0,0|0,1.8 1,1.8 3.3,4|1,1.8 3.4,0"},
    {'l', L, 0, "0,6 0,0"},
    {'m', L, 5, "0,0 0,4 4.2,4 5,3.2 5,0|2.5,4 2.5,0"},
    {'n', L, 3.5, "0,0 0,4 2.7,4 3.5,3.2 3.5,0"},
    {'o', L, 3.5, "0.8,0 2.7,0 3.5,0.8 3.5,3.2 2.7,4 0.8,4 0,3.2 0,0.8 z"},
    {'p', L, 3.5, "0,-2 0,4 2.7,4 3.5,3.2 3.5,0.8 2.7,0 0,0"},
    {'q', L, 3.5, "3.5,-2 3.5,4 0.8,4 0,3.2 0,0.8 0.8,0 3.5,0"},
    {'r', L, 2.6, "0,0 0,4|0,3.1 0.9,4 2.6,4"},
    {'s', L, 3.4, "3.4,3.4 2.8,4 0.6,4 0,3.4 0,2.6 0.6,2 2.8,2 3.4,1.4 3.4,0.6 2.8,0 0.6,0 0,0.6"},
    {'t', L, 2.6, "0.8,5.5 0.8,0.7 1.5,0 2.6,0|0,4 2.6,4"},
    {'u', L, 3.5, "0,4 0,0.8 0.8,0 3.5,0 3.5,4"},
    {'v', L, 3.6, "0,4 1.8,0 3.6,4"},
    {'w', L, 5.2, "0,4 1.1,0 2.6,3 4.1,0 5.2,4"},
    {'x', L, 3.5, "0,4 3.5,0|0,0 3.5,4"},
    {'y', L, 3.6, "0,4 1.8,0|3.6,4 1.1,-2"},
    {'z', L, 3.4, "0,4 3.4,4 0,0 3.4,0"},
};
// clang-format on

struct P {
    // Whole font units, rounded before the hull is built, so cross products are exact and the
    // collinear test can compare with zero.
    long x, y;
};

// Positive when the path o, a, b turns left with y up, negative when it turns right, zero when the
// three points are in line.
long cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain; returns the hull clockwise, without collinear points.
std::vector<P> hullClockwise(std::vector<P> pts) {
    // The chain needs points ordered by x, then y. Sorting also puts equal points side by side for
    // unique to drop: a dot passes the same pen twice, and 16 points become 8.
    std::sort(pts.begin(), pts.end(), [](P a, P b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    pts.erase(std::unique(pts.begin(), pts.end(), [](P a, P b) { return a.x == b.x && a.y == b.y; }), pts.end());
    std::vector<P> h(pts.size() * 2);
    size_t k = 0;
    // First pass, left to right: dropping every point that does not make a right turn leaves the
    // upper edge.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) >= 0) --k;
        h[k++] = pts[i];
    }
    // Second pass, right to left, for the lower edge. It starts at the point before the last, as
    // the last is already on the stack, and the limit k + 1 keeps it from popping the finished
    // upper edge.
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) >= 0) --k;
        h[k++] = pts[i];
    }
    // The second pass ends on the starting point again; contours close by themselves, so that
    // repeat is cut.
    h.resize(k - 1);
    return h;
}

// The pen: a chamfered rectangle, wider than tall.
std::vector<P> pen(P at) {
    // Integer halves: keep both stem sizes even, or the pen would come out narrower than the
    // spacing and mapY assume, since those divide by 2.0.
    const long hx = kStemX / 2, hy = kStemY / 2, c = kChamfer;
    return {{at.x - hx + c, at.y + hy}, {at.x + hx - c, at.y + hy}, {at.x + hx, at.y + hy - c}, {at.x + hx, at.y - hy + c},
            {at.x + hx - c, at.y - hy}, {at.x - hx + c, at.y - hy}, {at.x - hx, at.y - hy + c}, {at.x - hx, at.y + hy - c}};
}

// The pen is convex, so the hull of its two end positions is exactly the area it covers on a
// straight move. A level bar from (136, 62) to (536, 62) becomes an octagon from x 60 to 612 and y
// 0 to 124.
ttf::Contour sweep(P a, P b) {
    std::vector<P> pts = pen(a);
    std::vector<P> atB = pen(b);
    pts.insert(pts.end(), atB.begin(), atB.end());
    ttf::Contour c;
    for (P p : hullClockwise(pts)) c.push_back({int(p.x), int(p.y), true});
    return c;
}

// Parses the stroke string and emits one contour per segment, not one per polyline. Neighbouring
// segments share the whole pen shape at their joint, which gives corners their chamfer without any
// join logic.
ttf::Glyph strokeGlyph(const StrokeGlyph& s) {
    ttf::Glyph g;
    // For a digit, 120 + 152 + 4 * 100 = 672; for 'I', whose width is 0, 272.
    g.advance = int(std::lround(2 * kSide + kStemX + s.width * kUnitX));
    const std::string text = s.strokes;
    size_t start = 0;
    // The last polyline has no '|' after it, so its end is taken as the text's length; start then
    // becomes length + 1 and the loop stops.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        std::vector<P> line;
        bool closed = false;
        size_t i = start;
        while (i < bar) {
            if (text[i] == ' ') {
                ++i;
            } else if (text[i] == 'z') {
                closed = true;
                ++i;
            } else {
                char* end = nullptr;
                // strtod follows the C locale and the table needs a decimal point: with a decimal
                // comma, "0,6" would be read as the single number 0.6.
                double x = std::strtod(text.c_str() + i, &end);
                if (*end != ',') throw std::runtime_error(std::string("display face: bad point in glyph ") + s.ch);
                double y = std::strtod(end + 1, &end);
                // x = 0 puts the pen centre at 136, so the ink starts at 60, right after the side
                // bearing.
                line.push_back({std::lround(kSide + kStemX / 2.0 + x * kUnitX), std::lround(mapY(s.zone, y))});
                i = size_t(end - text.c_str());
            }
        }
        // Repeating the first point lets the segment loop draw the closing stroke: the eight
        // points of '0' become nine and give eight strokes. A 'z' needs a point before it.
        if (closed) line.push_back(line.front());
        // A lone point has no segment for the loop below, so it is swept onto itself and leaves
        // one pen-shaped dot.
        if (line.size() == 1) g.contours.push_back(sweep(line[0], line[0]));
        for (size_t k = 1; k < line.size(); ++k) g.contours.push_back(sweep(line[k - 1], line[k]));
        start = bar + 1;
    }
    return g;
}

// .notdef: an empty box the size of a capital.
ttf::Glyph notdefGlyph() {
    // With these numbers the box runs from x 60 to 540 and the advance is 600.
    const int x0 = kSide, x1 = kSide + 480, y0 = 0, y1 = kCapHeight, t = 70;
    ttf::Glyph g;
    g.advance = x1 + kSide;
    g.contours.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    // Runs counterclockwise, against the outer box, so the windings cancel to zero and the middle
    // stays empty under the non-zero rule.
    g.contours.push_back({{x0 + t, y0 + t}, {x1 - t, y0 + t}, {x1 - t, y1 - t}, {x0 + t, y1 - t}});
    return g;
}

}  // namespace

ttf::Face makeDisplayFace() {
    ttf::Face face;
    ttf::FaceInfo& info = face.info;
    info.family = "Vantrifont";
    info.style = "Bold";
    info.weight = 700;
    info.copyright = "Lap Tap display face, generated by the Lap Tap asset generator";
    info.unitsPerEm = kEm;
    info.capHeight = kCapHeight;
    info.xHeight = kXHeight;
    // The line metrics enclose all the ink: the tallest glyph, '|', reaches about 790, and the
    // lower-case descenders go down to -210.
    info.ascender = 880;
    info.descender = -240;
    info.lineGap = 60;
    // Strokes are left as separate overlapping contours and not merged into one outline.
    info.overlapping = true;

    face.notdef = notdefGlyph();
    // The space has no strokes, so it is added by hand with an advance only, slightly less than
    // the 272 of 'I'.
    face.glyphs[U' '] = ttf::Glyph{260, {}};
    // The character is used directly as the code point, which holds for ASCII; keep the table's
    // keys within it.
    for (const StrokeGlyph& s : kGlyphs) face.glyphs[char32_t(s.ch)] = strokeGlyph(s);
    return face;
}

}  // namespace gen
