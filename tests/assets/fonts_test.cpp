// The generated fonts: well-formed TrueType files that FreeType loads and
// renders, with the glyphs and the metrics the HUD and the panels rely on.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both paths are relative to LAPTAP_ASSET_DIR. The same strings are the keys of FontFaces::bytes_,
// so open() finds a font's bytes only under the exact path that SetUpTestSuite loaded.
const char* const kDotFont = "fonts/Dotmatrx.ttf";
const char* const kDisplayFont = "fonts/vantrifont.ttf";
const char* const kBothFonts[] = {kDotFont, kDisplayFont};

// A file that cannot be opened gives an empty vector, not an error, so a missing font first shows
// up as a failed size check or a failed face load. Binary mode keeps platforms that translate line
// endings from altering the bytes.
std::vector<uint8_t> readAsset(const std::string& rel) {
    std::ifstream in(std::string(LAPTAP_ASSET_DIR) + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// TrueType numbers are big-endian. Each byte is widened before its shift, so a top byte of 0x80 or
// more does not run into the sign bit of an int. Nothing is bounds-checked: at + 3 must lie inside
// b.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Adds up the big-endian 32-bit words of a range, wrapping modulo 2^32 as TrueType checksums do. A
// last partial word is filled with zero bytes on the right: the six bytes 00 00 00 01 00 02 sum to
// 0x00000001 + 0x00020000 = 0x00020001. The caller must make sure that from + length stays inside
// b.
uint32_t wordSum(const std::vector<uint8_t>& b, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        // The test is against length, not the end of the file, so bytes that follow the table
        // never leak into its sum.
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? b[from + i + k] : 0u);
        sum += word;
    }
    return sum;
}

struct TableRecord {
    uint32_t checksum, offset, length;
};

// Reads the table count at byte 4 and then that many 16-byte records of tag, checksum, offset and
// length. Offsets count from the start of the file. If a tag occurs twice, the later record
// replaces the earlier one.
std::map<std::string, TableRecord> tableDirectory(const std::vector<uint8_t>& b) {
    std::map<std::string, TableRecord> tables;
    const unsigned count = be16(b, 4);
    for (unsigned i = 0; i < count; ++i) {
        // The header takes 12 bytes, so record 0 starts at 12, record 1 at 28 and record 2 at 44.
        size_t rec = 12 + 16 * size_t(i);
        std::string tag(b.begin() + long(rec), b.begin() + long(rec) + 4);
        tables[tag] = {be32(b, rec + 4), be32(b, rec + 8), be32(b, rec + 12)};
    }
    return tables;
}

// The table directory, every table's checksum and head's whole-file
// adjustment, the fixed sizes of the fixed-size tables, and head's dates
// (0, so the generator writes the same bytes every run).
TEST(Fonts, FilesAreWellFormedTrueType) {
    const std::map<std::string, uint32_t> fixedSizes = {
        {"head", 54}, {"hhea", 36}, {"maxp", 32}, {"OS/2", 96}, {"post", 32}};
    for (const char* font : kBothFonts) {
        SCOPED_TRACE(font);
        std::vector<uint8_t> b = readAsset(font);
        ASSERT_GT(b.size(), 12u);
        // This version number marks a font with TrueType outlines; one with CFF outlines starts
        // with "OTTO" instead.
        EXPECT_EQ(be32(b, 0), 0x00010000u);
        auto tables = tableDirectory(b);
        for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
            EXPECT_TRUE(tables.count(tag)) << "missing table " << tag;
        // Fatal, unlike the loop above, because tables["head"] further down would otherwise insert
        // an all-zero record and the head checks would read from the start of the file.
        ASSERT_TRUE(tables.count("head"));
        for (const auto& [tag, t] : tables) {
            SCOPED_TRACE(tag);
            // Must stay fatal and come before wordSum, which indexes without a check of its own.
            // One operand is widened to size_t so that, where size_t has 64 bits, two large 32-bit
            // values cannot wrap to a small sum and pass.
            ASSERT_LE(size_t(t.offset) + t.length, b.size());
            EXPECT_EQ(t.offset % 4, 0u);
            uint32_t sum = wordSum(b, t.offset, t.length);
            // Taking the word away gives the same result as summing the table with that field
            // zeroed, because all of this arithmetic is modulo 2^32.
            if (tag == "head") sum -= be32(b, t.offset + 8);  // head's checksum leaves out the adjustment
            EXPECT_EQ(sum, t.checksum);
            if (fixedSizes.count(tag)) {
                EXPECT_EQ(t.length, fixedSizes.at(tag));
            }
        }
        EXPECT_EQ(b.size() % 4, 0u);
        // If the file sums to S with the adjustment field zeroed, the field holds 0xB1B0AFBA - S,
        // so the sum over the finished file comes to this constant. Any changed byte, even in the
        // padding between tables, breaks it.
        EXPECT_EQ(wordSum(b, 0, b.size()), 0xB1B0AFBAu);
        const size_t head = tables["head"].offset;
        // The magic number that the format fixes at byte 12 of head.
        EXPECT_EQ(be32(b, head + 12), 0x5F0F3CF5u);
        // Two 8-byte dates, created at 20 and modified at 28, make up bytes 20 to 35.
        for (size_t date = head + 20; date < head + 36; ++date) EXPECT_EQ(b[date], 0) << "head date byte " << date;
    }
}

// Shares one FreeType library and one copy of the font bytes across the suite, while each test
// opens its own faces. A memory face reads from the caller's buffer for as long as it lives, so
// bytes_ must keep its contents until the faces are closed.
class FontFaces : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
        for (const char* font : kBothFonts) bytes_[font] = readAsset(font);
    }
    static void TearDownTestSuite() {
        FT_Done_FreeType(lib_);
        lib_ = nullptr;
    }
    // Runs after each test, also when an ASSERT ended it early. Faces have to go before
    // TearDownTestSuite frees the library, which destroys whatever faces it still holds; closing
    // one after that would touch freed memory.
    void TearDown() override {
        for (FT_Face f : opened_) FT_Done_Face(f);
    }

    // Records a failure and returns null if the font does not load, so callers assert on the
    // result before using it. The fixture owns the face, and tests must not close it themselves.
    FT_Face open(const char* font) {
        // Must be a reference: FreeType keeps a pointer into these bytes, and a local copy would
        // be gone as soon as open() returns.
        const std::vector<uint8_t>& b = bytes_[font];
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Memory_Face(lib_, b.data(), FT_Long(b.size()), 0, &face), 0) << font;
        if (face) opened_.push_back(face);
        return face;
    }

    static inline FT_Library lib_ = nullptr;
    static inline std::map<std::string, std::vector<uint8_t>> bytes_;
    std::vector<FT_Face> opened_;
};

TEST_F(FontFaces, LoadWithTheirNamesAndMetrics) {
    struct Case {
        const char* font;
        const char* family;
        bool bold, fixedWidth;
    };
    for (const Case& c : {Case{kDotFont, "Dotmatrx", false, true}, Case{kDisplayFont, "Vantrifont", true, false}}) {
        SCOPED_TRACE(c.font);
        FT_Face face = open(c.font);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(FT_IS_SCALABLE(face));
        EXPECT_STREQ(face->family_name, c.family);
        // The flag is a bit with the value 2, so it is turned into a bool before the comparison; a
        // plain 2 would not equal true.
        EXPECT_EQ(bool(face->style_flags & FT_STYLE_FLAG_BOLD), c.bold);
        EXPECT_EQ(bool(FT_IS_FIXED_WIDTH(face)), c.fixedWidth);
        EXPECT_TRUE(face->units_per_EM == 1024 || face->units_per_EM == 2048);
        EXPECT_GT(face->ascender, 0);
        EXPECT_LT(face->descender, 0);
        // The descender is negative, so subtracting it adds its depth: 800 - (-200) = 1000. A line
        // height at least that large keeps stacked lines from overlapping.
        EXPECT_GE(face->height, face->ascender - face->descender);
        // Labels size their box from the line metrics: no glyph may reach outside.
        EXPECT_LE(face->bbox.yMax, face->ascender);
        EXPECT_GE(face->bbox.yMin, face->descender);
    }
}

// Every printable character has its own glyph; space is blank; every other
// outline runs clockwise throughout, since a reversed contour would punch a
// hole where the strokes and dots of a glyph overlap or touch.
TEST_F(FontFaces, PrintableAsciiHasOutlines) {
    for (const char* font : kBothFonts) {
        SCOPED_TRACE(font);
        FT_Face face = open(font);
        ASSERT_NE(face, nullptr);
        std::set<FT_UInt> seen;
        for (FT_ULong ch = 32; ch <= 126; ++ch) {
            SCOPED_TRACE(std::string("character '") + char(ch) + "'");
            FT_UInt index = FT_Get_Char_Index(face, ch);
            // Index 0 is .notdef, the glyph a font falls back to for characters it lacks.
            ASSERT_NE(index, 0u);
            // insert() reports false for an index that is already in the set, which is how two
            // characters sharing one glyph are caught.
            EXPECT_TRUE(seen.insert(index).second);
            // Unscaled loading gives the points in font units, free of hinting and pixel rounding.
            ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), 0);
            const FT_Outline& o = face->glyph->outline;
            EXPECT_GT(face->glyph->metrics.horiAdvance, 0);
            if (ch == ' ') {
                EXPECT_EQ(o.n_contours, 0);
                continue;
            }
            ASSERT_GT(o.n_contours, 0);
            int first = 0;
            // contours[c] holds the index of a contour's last point, and the next contour starts
            // one later. With ends {3, 7}, the contours are points 0 to 3 and 4 to 7.
            for (int c = 0; c < o.n_contours; ++c) {
                // The shoelace sum over the edges is twice the signed area, negative for clockwise
                // with y pointing up. The square (0,0), (0,1), (1,1), (1,0) gives 0 - 1 - 1 + 0 =
                // -2. Off-curve control points count as corners here, which is enough to tell the
                // direction.
                double twiceArea = 0;
                for (int i = first; i <= o.contours[c]; ++i) {
                    const FT_Vector& p = o.points[i];
                    const FT_Vector& q = o.points[i == o.contours[c] ? first : i + 1];
                    twiceArea += double(p.x) * double(q.y) - double(q.x) * double(p.y);
                }
                EXPECT_LT(twiceArea, 0) << "contour " << c << " runs counter-clockwise";
                first = o.contours[c] + 1;
            }
        }
        EXPECT_EQ(FT_Get_Char_Index(face, 0x20AC), 0u) << "a character outside the set maps to .notdef";
    }
}

// A copy of one rendered glyph, with coverage stored row by row from the top and without padding.
// at() does not check its arguments, so callers keep x and y inside width and rows.
struct Rendered {
    int width = 0, rows = 0, left = 0, top = 0;
    long advance = 0;  // 26.6 pixels
    std::vector<uint8_t> coverage;
    uint8_t at(int x, int y) const { return coverage[size_t(y) * size_t(width) + size_t(x)]; }
};

// Everything is copied out because a face has a single glyph slot that the next load overwrites. A
// blank glyph gives no coverage but still has an advance.
Rendered render(FT_Face face, char ch, int pixels) {
    Rendered r;
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)), 0);
    EXPECT_EQ(FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    r.width = int(bm.width);
    r.rows = int(bm.rows);
    r.left = face->glyph->bitmap_left;
    r.top = face->glyph->bitmap_top;
    r.advance = face->glyph->advance.x;
    // Rows in FreeType's buffer lie pitch bytes apart, which can be more than the width, so the
    // copy steps by pitch and drops the padding.
    for (int y = 0; y < r.rows; ++y)
        for (int x = 0; x < r.width; ++x) r.coverage.push_back(bm.buffer[y * bm.pitch + x]);
    return r;
}

int inkedPixels(const Rendered& r) {
    int n = 0;
    for (uint8_t c : r.coverage) n += c > 128;
    return n;
}

// The lap counter draws "00".."99" at 60 px under a ghost "00": every digit
// must show, all on one advance so the two labels line up.
TEST_F(FontFaces, DigitsRenderOnOneAdvance) {
    for (const char* font : kBothFonts) {
        SCOPED_TRACE(font);
        FT_Face face = open(font);
        ASSERT_NE(face, nullptr);
        // -1 means not set yet: the first digit supplies the advance that the others must match.
        long advance = -1;
        for (char ch : std::string("0123456789")) {
            SCOPED_TRACE(std::string("digit ") + ch);
            Rendered r = render(face, ch, 60);
            EXPECT_GT(inkedPixels(r), 40);
            EXPECT_GE(r.rows, 30);
            if (advance < 0) advance = r.advance;
            EXPECT_EQ(r.advance, advance);
        }
    }
}

// Compares in font units, where rounding to pixels cannot hide a small difference. The range
// includes the space, so a blank takes up a full cell too.
TEST_F(FontFaces, DotMatrixCharactersShareOneAdvance) {
    FT_Face face = open(kDotFont);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(FT_Load_Char(face, '0', FT_LOAD_NO_SCALE), 0);
    const FT_Pos advance = face->glyph->metrics.horiAdvance;
    for (FT_ULong ch = 32; ch <= 126; ++ch) {
        ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(face->glyph->metrics.horiAdvance, advance) << "character '" << char(ch) << "'";
    }
}

// The box bounds are inclusive and start inverted, so the first pixel sets all four. cx and cy
// hold running sums while the region is being filled and become its centre at the end.
struct Blob {
    int pixels = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    double cx = 0, cy = 0;
};

// 8-connected regions of pixels over half coverage.
std::vector<Blob> blobs(const Rendered& r) {
    // -1 marks a pixel not yet reached; any other value is the index in found of the region it
    // belongs to.
    std::vector<int> label(r.coverage.size(), -1);
    std::vector<Blob> found;
    for (int sy = 0; sy < r.rows; ++sy)
        for (int sx = 0; sx < r.width; ++sx) {
            if (r.at(sx, sy) <= 128 || label[size_t(sy * r.width + sx)] >= 0) continue;
            Blob b;
            std::vector<std::pair<int, int>> stack{{sx, sy}};
            // Pixels are labelled when pushed, not when popped, so none gets onto the stack twice
            // or is counted twice. found.size() is the index this region receives when it is
            // appended below.
            label[size_t(sy * r.width + sx)] = int(found.size());
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                ++b.pixels;
                // Half a pixel is added to measure at pixel centres: a region of the single column
                // 3 has its centre at 3.5.
                b.cx += x + 0.5;
                b.cy += y + 0.5;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        // Has to come before the label and coverage lookups, as neither checks its
                        // index.
                        if (nx < 0 || ny < 0 || nx >= r.width || ny >= r.rows) continue;
                        int& l = label[size_t(ny * r.width + nx)];
                        if (l >= 0 || r.at(nx, ny) <= 128) continue;
                        l = int(found.size());
                        stack.push_back({nx, ny});
                    }
            }
            b.cx /= b.pixels;
            b.cy /= b.pixels;
            found.push_back(b);
        }
    return found;
}

// A large "8" breaks up into exactly its lit dots: each a separate, round,
// equal blob standing on its cell of the 5 x 7 grid.
TEST_F(FontFaces, DotMatrixEightIsSeparateRoundDots) {
    const std::array<const char*, 7> eight = {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."};
    std::set<std::pair<int, int>> lit;  // (row from the top, column)
    // The pattern has 3 + 2 + 2 + 3 + 2 + 2 + 3 = 17 lit cells.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (eight[size_t(row)][col] == '#') lit.insert({row, col});

    FT_Face face = open(kDotFont);
    ASSERT_NE(face, nullptr);
    const int pixels = 240;
    Rendered r = render(face, '8', pixels);
    std::vector<Blob> dots = blobs(r);
    ASSERT_EQ(dots.size(), lit.size());

    // Five columns and one of spacing make an advance.
    const double pitch = double(r.advance) / 64.0 / 6.0;
    // Bitmap rows count downwards, so the largest y belongs to the bottom dots. The "8" has dots
    // in its first column and in its bottom row, which lets these two extremes anchor the whole
    // grid.
    double minX = 1e9, maxY = -1e9;
    for (const Blob& d : dots) {
        minX = std::min(minX, d.cx);
        maxY = std::max(maxY, d.cy);
    }
    std::set<std::pair<int, int>> found;
    for (const Blob& d : dots) {
        const int w = d.x1 - d.x0 + 1, h = d.y1 - d.y0 + 1;
        EXPECT_LE(std::abs(w - h), 1) << "a dot is as tall as it is wide";
        EXPECT_NEAR(w, dots[0].x1 - dots[0].x0 + 1, 1) << "all dots are the same size";
        EXPECT_LT(w, pitch * 0.9) << "dots leave a gap to their neighbours";
        // A circle fills pi / 4, about 0.785, of its bounding box, a diamond 0.5 and a square 1,
        // so the limits below admit only shapes near a circle.
        const double fill = double(d.pixels) / (w * h);
        EXPECT_GT(fill, 0.70) << "round, not a diamond";
        EXPECT_LT(fill, 0.86) << "round, not a square";
        // And round all the way: inked inside the circle of the blob's own
        // area, clear outside it.
        const double radius = std::sqrt(d.pixels / std::numbers::pi);
        // The one-pixel margin on either side of the radius allows for the jagged edge. A dot of
        // 400 pixels has a radius of about 11.3: it must be inked within 10.3 of its centre and
        // clear beyond 12.3.
        int strays = 0;
        for (int y = d.y0 - 1; y <= d.y1 + 1; ++y)
            for (int x = d.x0 - 1; x <= d.x1 + 1; ++x) {
                const double dist = std::hypot(x + 0.5 - d.cx, y + 0.5 - d.cy);
                // The loop reaches one pixel past the dot's box and so possibly past the bitmap;
                // the bounds tests must come first to keep at() from reading there.
                const bool inked = x >= 0 && y >= 0 && x < r.width && y < r.rows && r.at(x, y) > 128;
                strays += (dist < radius - 1 && !inked) || (dist > radius + 1 && inked);
            }
        EXPECT_EQ(strays, 0) << "dot at (" << d.cx << ", " << d.cy << ") is not round";
        // Columns counted from the "8"'s leftmost dots (column 0), rows up
        // from its bottom dots (row 6).
        const double col = (d.cx - minX) / pitch, rowUp = (maxY - d.cy) / pitch;
        EXPECT_NEAR(col, std::round(col), 0.1);
        EXPECT_NEAR(rowUp, std::round(rowUp), 0.1);
        found.insert({6 - int(std::lround(rowUp)), int(std::lround(col))});
    }
    // Equal sets mean each expected cell has a dot. Since the counts matched above, two dots in
    // one cell would leave another cell empty and fail here.
    EXPECT_EQ(found, lit);
}

TEST_F(FontFaces, PanelTextsRenderInTheDisplayFace) {
    FT_Face face = open(kDisplayFont);
    ASSERT_NE(face, nullptr);
    for (const std::string text : {"GAME PAUSED", "GAME OVER", "HIGH SCORE", "SCORE", "Select Track", "1234"}) {
        SCOPED_TRACE(text);
        long width = 0;
        for (char ch : text) {
            Rendered r = render(face, ch, 80);
            // A space has no ink to check, yet its advance still counts towards the width.
            if (ch != ' ') {
                EXPECT_GT(inkedPixels(r), 100) << ch;
            }
            width += r.advance;
        }
        // Decent spacing: an average character is at least half an em wide.
        EXPECT_GT(width / 64, long(text.size()) * 40);
    }
    // A heavy face: the stem of an "I" at 100 px is well over a tenth of the size.
    Rendered i = render(face, 'I', 100);
    // The bitmap is cropped to the glyph, so its width serves as the measure of the stem.
    EXPECT_GE(i.width, 13);
}

}  // namespace
