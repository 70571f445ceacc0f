#include "ttf_writer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace gen::ttf {
namespace {

// Big-endian byte buffer, the byte order of every TrueType table.
struct Bytes {
    std::vector<uint8_t> b;

    void u8(unsigned v) { b.push_back(uint8_t(v)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v);
    }
    void i16(int v) { u16(unsigned(uint16_t(int16_t(v)))); }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(uint8_t(t[i]));
    }
    void pad4() {
        while (b.size() % 4) u8(0);
    }
    void append(const std::vector<uint8_t>& other) { b.insert(b.end(), other.begin(), other.end()); }
    void put32(size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24);
        b[at + 1] = uint8_t(v >> 16);
        b[at + 2] = uint8_t(v >> 8);
        b[at + 3] = uint8_t(v);
    }
};

// Sum of big-endian 32-bit words, the data zero-padded to a multiple of four.
uint32_t checksum(const std::vector<uint8_t>& data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
        sum += word;
    }
    return sum;
}

int checked16(int v, const char* what) {
    if (v < INT16_MIN || v > INT16_MAX) throw std::runtime_error(std::string("ttf: ") + what + " outside 16 bits");
    return v;
}

struct Box {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct Metrics {
    Box box;
    bool empty = true;
    size_t points = 0;
};

Metrics measure(const Glyph& g) {
    Metrics m;
    m.box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Contour& c : g.contours) {
        if (c.empty()) throw std::runtime_error("ttf: empty contour");
        for (const Point& p : c) {
            m.box.xMin = std::min(m.box.xMin, p.x);
            m.box.yMin = std::min(m.box.yMin, p.y);
            m.box.xMax = std::max(m.box.xMax, p.x);
            m.box.yMax = std::max(m.box.yMax, p.y);
            checked16(p.x, "x coordinate");
            checked16(p.y, "y coordinate");
        }
        m.points += c.size();
        m.empty = false;
    }
    if (m.empty) m.box = {};
    return m;
}

// One simple glyph in glyf's packed form: deltas of one byte where they fit,
// repeated flags run-length coded. A blank glyph has no bytes at all.
std::vector<uint8_t> encodeGlyph(const Glyph& g, const Metrics& m, bool overlapping) {
    enum : uint8_t {
        kOnCurve = 0x01,
        kXShort = 0x02,
        kYShort = 0x04,
        kRepeat = 0x08,
        kXSameOrPositive = 0x10,
        kYSameOrPositive = 0x20,
        kOverlapSimple = 0x40,
    };
    Bytes out;
    if (m.empty) return out.b;
    out.i16(int(g.contours.size()));
    out.i16(m.box.xMin);
    out.i16(m.box.yMin);
    out.i16(m.box.xMax);
    out.i16(m.box.yMax);
    size_t end = 0;
    for (const Contour& c : g.contours) {
        end += c.size();
        out.u16(unsigned(end - 1));
    }
    out.u16(0);  // no instructions

    std::vector<uint8_t> flags;
    Bytes xs, ys;
    int px = 0, py = 0;
    for (const Contour& c : g.contours) {
        for (const Point& p : c) {
            uint8_t f = p.onCurve ? kOnCurve : 0;
            auto delta = [&f](int d, uint8_t shortBit, uint8_t sameBit, Bytes& to) {
                if (d == 0) {
                    f |= sameBit;
                } else if (d > -256 && d < 256) {
                    f |= shortBit;
                    if (d > 0) f |= sameBit;
                    to.u8(unsigned(d < 0 ? -d : d));
                } else {
                    to.i16(checked16(d, "coordinate step"));
                }
            };
            delta(p.x - px, kXShort, kXSameOrPositive, xs);
            delta(p.y - py, kYShort, kYSameOrPositive, ys);
            px = p.x;
            py = p.y;
            flags.push_back(f);
        }
    }
    if (overlapping) flags[0] |= kOverlapSimple;

    for (size_t i = 0; i < flags.size();) {
        size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run > 1) {
            out.u8(flags[i] | kRepeat);
            out.u8(unsigned(run - 1));
        } else {
            out.u8(flags[i]);
        }
        i += run;
    }
    out.append(xs.b);
    out.append(ys.b);
    return out.b;
}

struct Table {
    const char* tag;
    std::vector<uint8_t> data;
};

// A run of code points mapped to a run of consecutive glyph ids.
struct Segment {
    unsigned start, end;
    int delta;
};

std::vector<uint8_t> cmapTable(const std::vector<char32_t>& codes) {
    // Glyph i + 1 is codes[i] (glyph 0 is .notdef).
    std::vector<Segment> segs;
    for (size_t i = 0; i < codes.size(); ++i) {
        unsigned code = unsigned(codes[i]);
        int delta = int(i + 1) - int(code);
        if (!segs.empty() && segs.back().end + 1 == code && segs.back().delta == delta)
            segs.back().end = code;
        else
            segs.push_back({code, code, delta});
    }
    segs.push_back({0xFFFF, 0xFFFF, 1});  // the closing segment every format 4 table needs

    unsigned segCount = unsigned(segs.size());
    unsigned searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= segCount * 2) {
        searchRange *= 2;
        ++entrySelector;
    }

    Bytes sub;
    sub.u16(4);
    sub.u16(unsigned(16 + 8 * segCount));
    sub.u16(0);  // language
    sub.u16(segCount * 2);
    sub.u16(searchRange);
    sub.u16(entrySelector);
    sub.u16(segCount * 2 - searchRange);
    for (const Segment& s : segs) sub.u16(s.end);
    sub.u16(0);  // reserved pad
    for (const Segment& s : segs) sub.u16(s.start);
    for (const Segment& s : segs) sub.u16(unsigned(uint16_t(s.delta)));
    for (size_t i = 0; i < segs.size(); ++i) sub.u16(0);  // idRangeOffset: deltas only

    Bytes t;
    t.u16(0);  // version
    t.u16(2);  // two encoding records share the one subtable
    t.u16(0);  // Unicode, BMP
    t.u16(3);
    t.u32(20);
    t.u16(3);  // Windows, Unicode BMP
    t.u16(1);
    t.u32(20);
    t.append(sub.b);
    return t.b;
}

std::vector<uint8_t> nameTable(const FaceInfo& info) {
    std::string psName;
    for (char c : info.family)
        if (c != ' ') psName += c;
    psName += "-" + info.style;
    const std::string full = info.style == "Regular" ? info.family : info.family + " " + info.style;
    const std::array<std::string, 7> names = {
        info.copyright, info.family, info.style, "LapTap: " + full + ": " + info.version, full, info.version, psName,
    };

    Bytes records, strings;
    unsigned count = 0;
    for (size_t id = 0; id < names.size(); ++id) {
        if (names[id].empty()) continue;
        records.u16(3);       // Windows
        records.u16(1);       // Unicode BMP
        records.u16(0x0409);  // English (United States)
        records.u16(unsigned(id));
        records.u16(unsigned(names[id].size() * 2));
        records.u16(unsigned(strings.b.size()));
        for (unsigned char c : names[id]) strings.u16(c);  // ASCII as UTF-16BE
        ++count;
    }
    Bytes t;
    t.u16(0);
    t.u16(count);
    t.u16(6 + 12 * count);
    t.append(records.b);
    t.append(strings.b);
    return t.b;
}

}  // namespace

std::vector<uint8_t> writeTtf(const Face& face) {
    const FaceInfo& info = face.info;
    const bool bold = info.weight >= 600;

    std::vector<const Glyph*> glyphs{&face.notdef};
    std::vector<char32_t> codes;
    for (const auto& [code, glyph] : face.glyphs) {
        if (code > 0xFFFE) throw std::runtime_error("ttf: code point outside the BMP");
        codes.push_back(code);
        glyphs.push_back(&glyph);
    }
    const unsigned numGlyphs = unsigned(glyphs.size());

    // glyf and loca, and the figures head, hhea, maxp and OS/2 need.
    Bytes glyf, loca;
    Box fontBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int maxAdvance = 0, minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
    size_t maxPoints = 0, maxContours = 0;
    long advanceSum = 0, advanceCount = 0;
    for (const Glyph* g : glyphs) {
        loca.u32(uint32_t(glyf.b.size()));
        Metrics m = measure(*g);
        glyf.append(encodeGlyph(*g, m, info.overlapping && g->contours.size() > 1));
        glyf.pad4();
        maxAdvance = std::max(maxAdvance, g->advance);
        if (g->advance > 0) {
            advanceSum += g->advance;
            ++advanceCount;
        }
        if (m.empty) continue;
        fontBox.xMin = std::min(fontBox.xMin, m.box.xMin);
        fontBox.yMin = std::min(fontBox.yMin, m.box.yMin);
        fontBox.xMax = std::max(fontBox.xMax, m.box.xMax);
        fontBox.yMax = std::max(fontBox.yMax, m.box.yMax);
        minLsb = std::min(minLsb, m.box.xMin);
        minRsb = std::min(minRsb, g->advance - m.box.xMax);
        maxExtent = std::max(maxExtent, m.box.xMax);
        maxPoints = std::max(maxPoints, m.points);
        maxContours = std::max(maxContours, g->contours.size());
    }
    loca.u32(uint32_t(glyf.b.size()));
    if (maxPoints == 0) throw std::runtime_error("ttf: a face needs at least one outline");

    Bytes head;
    head.u32(0x00010000);  // version
    head.u32(0x00010000);  // font revision 1.0
    head.u32(0);           // checkSumAdjustment, filled in last
    head.u32(0x5F0F3CF5);  // magic
    head.u16(0x000B);      // baseline at y 0, lsb at x 0, integer ppem scaling
    head.u16(unsigned(info.unitsPerEm));
    head.zeros(16);  // created and modified: 0, so every run writes the same bytes
    head.i16(fontBox.xMin);
    head.i16(fontBox.yMin);
    head.i16(fontBox.xMax);
    head.i16(fontBox.yMax);
    head.u16(bold ? 1 : 0);  // macStyle
    head.u16(8);             // smallest readable size in pixels
    head.i16(2);             // font direction hint
    head.i16(1);             // long loca offsets
    head.i16(0);             // glyph data format

    Bytes hhea;
    hhea.u32(0x00010000);
    hhea.i16(info.ascender);
    hhea.i16(info.descender);
    hhea.i16(info.lineGap);
    hhea.u16(unsigned(maxAdvance));
    hhea.i16(minLsb);
    hhea.i16(minRsb);
    hhea.i16(maxExtent);
    hhea.i16(1);  // caret slope rise: upright
    hhea.i16(0);  // caret slope run
    hhea.i16(0);  // caret offset
    hhea.zeros(8);
    hhea.i16(0);  // metric data format
    hhea.u16(numGlyphs);

    Bytes maxp;
    maxp.u32(0x00010000);
    maxp.u16(numGlyphs);
    maxp.u16(unsigned(maxPoints));
    maxp.u16(unsigned(maxContours));
    maxp.u16(0);  // composite points
    maxp.u16(0);  // composite contours
    maxp.u16(2);  // zones
    maxp.zeros(16);  // twilight points, storage, functions, instructions, stack, components: no hinting

    const int em = info.unitsPerEm;
    Bytes os2;
    os2.u16(4);
    os2.i16(int(advanceSum / std::max(1L, advanceCount)));
    os2.u16(unsigned(info.weight));
    os2.u16(5);  // medium width
    os2.u16(0);  // installable embedding
    os2.i16(em * 65 / 100);  // subscript x size
    os2.i16(em * 60 / 100);  // subscript y size
    os2.i16(0);
    os2.i16(em * 7 / 100);   // subscript y offset
    os2.i16(em * 65 / 100);  // superscript x size
    os2.i16(em * 60 / 100);  // superscript y size
    os2.i16(0);
    os2.i16(em * 35 / 100);  // superscript y offset
    os2.i16(em * 5 / 100);   // strikeout size
    os2.i16(info.xHeight / 2 + em * 3 / 100);
    os2.i16(0);  // family class
    // PANOSE: Latin text; weight; proportion 9 = monospaced.
    const std::array<uint8_t, 10> panose = {2, 0, uint8_t(bold ? 8 : 6), uint8_t(info.monospaced ? 9 : 0), 0, 0, 0, 0, 0, 0};
    for (uint8_t v : panose) os2.u8(v);
    os2.u32(1);  // Unicode ranges: Basic Latin
    os2.zeros(12);
    os2.tag("LTAP");
    os2.u16((bold ? 0x20 : 0x40) | 0x80);  // bold or regular; use the typo metrics for line spacing
    os2.u16(codes.empty() ? 0 : unsigned(codes.front()));
    os2.u16(codes.empty() ? 0 : unsigned(codes.back()));
    os2.i16(info.ascender);
    os2.i16(info.descender);
    os2.i16(info.lineGap);
    os2.u16(unsigned(std::max(info.ascender, fontBox.yMax)));
    os2.u16(unsigned(std::max(-info.descender, -fontBox.yMin)));
    os2.u32(1);  // code pages: Latin 1
    os2.u32(0);
    os2.i16(info.xHeight);
    os2.i16(info.capHeight);
    os2.u16(0);   // default character: .notdef
    os2.u16(32);  // break character: space
    os2.u16(0);   // no layout features

    Bytes hmtx;
    for (const Glyph* g : glyphs) {
        hmtx.u16(unsigned(checked16(g->advance, "advance")));
        hmtx.i16(measure(*g).box.xMin);
    }

    Bytes post;
    post.u32(0x00030000);  // no glyph names
    post.u32(0);           // italic angle
    post.i16(-em / 10);    // underline position
    post.i16(em / 20);     // underline thickness
    post.u32(info.monospaced ? 1 : 0);
    post.zeros(16);

    // Sorted by tag, as the table directory requires.
    std::vector<Table> tables = {
        {"OS/2", os2.b},  {"cmap", cmapTable(codes)}, {"glyf", glyf.b}, {"head", head.b},         {"hhea", hhea.b},
        {"hmtx", hmtx.b}, {"loca", loca.b},           {"maxp", maxp.b}, {"name", nameTable(info)}, {"post", post.b},
    };

    const unsigned numTables = unsigned(tables.size());
    unsigned searchRange = 16, entrySelector = 0;
    while (searchRange * 2 <= numTables * 16) {
        searchRange *= 2;
        ++entrySelector;
    }
    Bytes file;
    file.u32(0x00010000);  // TrueType outlines
    file.u16(numTables);
    file.u16(searchRange);
    file.u16(entrySelector);
    file.u16(numTables * 16 - searchRange);
    size_t offset = 12 + 16 * tables.size();
    size_t headOffset = 0;
    for (const Table& t : tables) {
        file.tag(t.tag);
        file.u32(checksum(t.data));
        file.u32(uint32_t(offset));
        file.u32(uint32_t(t.data.size()));
        if (std::string(t.tag) == "head") headOffset = offset;
        offset += (t.data.size() + 3) & ~size_t(3);
    }
    for (const Table& t : tables) {
        file.append(t.data);
        file.pad4();
    }
    // The whole file, head's adjustment included, sums to this magic number.
    file.put32(headOffset + 8, 0xB1B0AFBAu - checksum(file.b));
    return file.b;
}

}  // namespace gen::ttf
