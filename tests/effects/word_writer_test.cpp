/*
 * Checks how scripted words are drawn glyph by glyph into a 320 by 200 picture, and pins the
 * tables behind that drawing. Data runs from TextScript through the widths and offsets of
 * GlyphTable to the pixels of FontSheet, and ends in the fixture's buffer. The writer works on
 * four globals (target, entry index, cursor column and row), which the fixture saves, resets and
 * restores around each test. Within a test they carry over, so a second writeNextWord depends on
 * what the first one left. Layout tests work from the tables alone, while drawing tests compare
 * real pixels with the same expectations.
 */
#include "effects/word_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_buffer.h"
#include "data/FontSheet.h"
#include "data/TextScript.h"
#include "tools/assets/font_art.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A viewport-sized target with guard rows above and below, so a stray write
// past any edge shows up.
class WordWriterTest : public ::testing::Test {
  protected:
    static constexpr int kGuardRows = 16;
    // Must differ from the pixel values the sheet holds (0, 1, 2 and 4) and from the fill values
    // used here, or a stray write could leave a guard byte looking untouched.
    static constexpr std::uint8_t kGuard = 0xA5;

    // The writer's state is global, so each test starts from entry 0 with the cursor at the
    // margin. Row 0 differs from entry 0's row 6, which makes the first word begin a new row.
    void SetUp() override {
        // The values go in by position, so their order has to match the members of Saved.
        saved_ = {textTarget, wordIndex, cursorX, lineY};
        buffer_.assign(kWidth * (kHeight + 2 * kGuardRows), kGuard);
        fill(0);
        textTarget = viewport();
        wordIndex = 0;
        cursorX = kTextLeftMargin;
        lineY = 0;
    }
    // Puts the old target back before the buffer is destroyed with the fixture; otherwise
    // textTarget would go on pointing into freed memory.
    void TearDown() override {
        textTarget = saved_.target;
        wordIndex = saved_.index;
        cursorX = saved_.x;
        lineY = saved_.y;
    }

    // The first 16 * 320 = 5120 bytes are the upper guard, so row 0 of the picture starts right
    // after them.
    std::uint8_t* viewport() { return buffer_.data() + kGuardRows * kWidth; }
    std::uint8_t& pixel(int x, int y) { return viewport()[y * kWidth + x]; }
    void fill(std::uint8_t value) { std::memset(viewport(), value, kWidth * kHeight); }
    // Sees only writes above row 0 or below row 199. A write past the right edge lands in the next
    // picture row instead, which takes a pixel by pixel comparison to notice.
    bool guardsIntact() const {
        const auto end = buffer_.end();
        return std::all_of(buffer_.begin(), buffer_.begin() + kGuardRows * kWidth,
                           [](std::uint8_t b) { return b == kGuard; }) &&
               std::all_of(end - kGuardRows * kWidth, end,
                           [](std::uint8_t b) { return b == kGuard; });
    }
    // The columns written with anything but `background`, or {-1, -1}.
    std::pair<int, int> paintedColumns(std::uint8_t background) {
        // Columns are scanned from left to right, so the first hit fixes `first` and each later
        // one moves `last`. Both ends are inclusive. A pixel painted in the background value goes
        // unseen, so the background should be a value the drawing does not use.
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (pixel(x, y) != background) {
                    if (first < 0) first = x;
                    last = x;
                }
        return {first, last};
    }

  private:
    // The globals as they were before the test, kept so that TearDown can restore them.
    struct Saved {
        std::uint8_t* target;
        std::uint32_t index;
        std::int32_t x, y;
    } saved_{};
    std::vector<std::uint8_t> buffer_;
};

// Copies the characters up to kWordEnd and leaves the terminator out, so size() is the number of
// glyphs drawn or skipped. An entry without a terminator would be read past its end.
std::string wordOf(std::uint32_t entry) {
    std::string word;
    for (const unsigned char* c = TextScript[entry].word; *c != kWordEnd; ++c)
        word += static_cast<char>(*c);
    return word;
}

// Sums the advances the cursor should make, blanks included. The cast matters where char is
// signed: a code above 127 would otherwise index the table with a negative number.
int widthOf(const std::string& text) {
    int width = 0;
    for (const char c : text) width += GlyphTable[static_cast<unsigned char>(c)].width;
    return width;
}

// These four codes share one empty cell in the sheet and differ only in how far they advance: 12,
// 6, 3 and 3 pixels.
bool isBlank(char c) {
    return c == ' ' || c == '#' || c == '$' || c == '*';
}

// `first` and `last` are inclusive and count the blanks too. Entry 0 covers 4 to 104, which is 101
// pixels, 36 of them leading blanks, so the next word on that row starts at 105.
struct ShownEntry {
    int y, characters, leadingBlanks, leadingPixels, trailingBlanks, trailingPixels, first, last;
};

// Entries 0-79 as the show lays them out: row, characters, blanks at either
// end with their widths, and the columns the word covers.
const ShownEntry ShownLayout[80] = {
    {6, 9, 3, 36, 1, 12, 4, 104},       // 0
    {6, 6, 0, 0, 1, 12, 105, 169},      // 1
    {6, 7, 0, 0, 1, 12, 170, 246},      // 2
    {6, 3, 0, 0, 1, 12, 247, 282},      // 3
    {31, 19, 8, 90, 0, 0, 4, 209},      // 4
    {56, 7, 1, 3, 1, 12, 4, 78},        // 5
    {56, 3, 0, 0, 1, 12, 79, 107},      // 6
    {56, 7, 0, 0, 1, 12, 108, 185},     // 7
    {56, 4, 0, 0, 1, 12, 186, 232},     // 8
    {56, 7, 0, 0, 1, 12, 233, 316},     // 9
    {81, 8, 3, 30, 1, 12, 4, 93},       // 10
    {81, 4, 0, 0, 1, 12, 94, 141},      // 11
    {81, 7, 0, 0, 1, 12, 142, 225},     // 12
    {81, 6, 0, 0, 0, 0, 226, 291},      // 13
    {106, 13, 2, 18, 1, 12, 4, 146},    // 14
    {106, 2, 0, 0, 1, 12, 147, 170},    // 15
    {106, 6, 0, 0, 1, 12, 171, 242},    // 16
    {106, 5, 0, 0, 1, 12, 243, 302},    // 17
    {131, 7, 2, 18, 1, 12, 4, 74},      // 18
    {131, 8, 0, 0, 1, 12, 75, 164},     // 19
    {131, 7, 0, 0, 1, 12, 165, 235},    // 20
    {131, 6, 0, 0, 1, 12, 236, 300},    // 21
    {156, 5, 1, 6, 1, 12, 4, 57},       // 22
    {156, 6, 0, 0, 1, 12, 58, 122},     // 23
    {156, 4, 0, 0, 1, 12, 123, 170},    // 24
    {156, 8, 0, 0, 1, 12, 171, 266},    // 25
    {156, 4, 0, 0, 1, 12, 267, 314},    // 26
    {181, 5, 0, 0, 1, 12, 4, 56},       // 27
    {181, 6, 0, 0, 1, 12, 57, 128},     // 28
    {181, 5, 0, 0, 1, 12, 129, 181},    // 29
    {181, 7, 0, 0, 1, 12, 182, 265},    // 30
    {181, 5, 0, 0, 0, 0, 266, 319},     // 31
    {3, 14, 5, 60, 0, 0, 4, 164},       // 32
    {33, 4, 2, 24, 0, 0, 4, 51},        // 33
    {73, 15, 13, 156, 0, 0, 4, 183},    // 34
    {113, 7, 3, 36, 0, 0, 4, 87},       // 35
    {83, 16, 8, 96, 0, 0, 4, 195},      // 36
    {153, 25, 17, 204, 0, 0, 4, 303},   // 37
    {93, 19, 12, 144, 0, 0, 4, 231},    // 38
    {57, 13, 2, 24, 0, 0, 4, 159},      // 39
    {73, 22, 15, 180, 0, 0, 4, 267},    // 40
    {143, 13, 3, 36, 0, 0, 4, 152},     // 41
    {63, 12, 0, 0, 0, 0, 4, 133},       // 42
    {69, 24, 11, 132, 0, 0, 4, 277},    // 43
    {113, 11, 0, 0, 0, 0, 4, 135},      // 44
    {163, 11, 6, 72, 0, 0, 4, 129},     // 45
    {53, 20, 14, 168, 0, 0, 4, 230},    // 46
    {123, 16, 8, 96, 0, 0, 4, 181},     // 47
    {83, 9, 3, 36, 0, 0, 4, 105},       // 48
    {103, 23, 11, 132, 0, 0, 4, 265},   // 49
    {133, 6, 1, 12, 0, 0, 4, 75},       // 50
    {23, 12, 2, 24, 0, 0, 4, 147},      // 51
    {73, 9, 0, 0, 0, 0, 4, 111},        // 52
    {173, 23, 14, 168, 0, 0, 4, 272},   // 53
    {33, 7, 1, 12, 0, 0, 4, 81},        // 54
    {43, 14, 8, 96, 0, 0, 4, 171},      // 55
    {143, 10, 1, 12, 0, 0, 4, 123},     // 56
    {163, 6, 0, 0, 0, 0, 4, 61},        // 57
    {63, 20, 14, 168, 0, 0, 4, 243},    // 58
    {66, 22, 2, 24, 0, 0, 4, 253},      // 59
    {83, 20, 9, 108, 0, 0, 4, 243},     // 60
    {183, 13, 10, 120, 0, 0, 4, 159},   // 61
    {13, 11, 3, 36, 0, 0, 4, 135},      // 62
    {153, 20, 15, 180, 0, 0, 4, 243},   // 63
    {6, 10, 0, 0, 1, 12, 4, 117},       // 64
    {6, 5, 0, 0, 0, 0, 118, 177},       // 65
    {31, 11, 0, 0, 1, 12, 4, 116},      // 66
    {31, 3, 0, 0, 0, 0, 117, 145},      // 67
    {56, 10, 0, 0, 1, 12, 4, 117},      // 68
    {56, 4, 0, 0, 0, 0, 118, 165},      // 69
    {81, 10, 0, 0, 1, 12, 4, 117},      // 70
    {81, 5, 0, 0, 0, 0, 118, 177},      // 71
    {106, 10, 0, 0, 1, 12, 4, 117},     // 72
    {106, 7, 0, 0, 0, 0, 118, 194},     // 73
    {131, 11, 0, 0, 1, 12, 4, 116},     // 74
    {131, 11, 0, 0, 0, 0, 117, 241},    // 75
    {156, 10, 0, 0, 1, 12, 4, 117},     // 76
    {156, 4, 0, 0, 0, 0, 118, 165},     // 77
    {181, 13, 10, 120, 1, 12, 4, 159},  // 78
    {181, 2, 0, 0, 0, 0, 160, 181},     // 79
};

TEST_F(WordWriterTest, ShownEntriesKeepTheirRowsLengthsAndBlanks) {
    for (std::uint32_t i = 0; i < 80; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const ShownEntry& expected = ShownLayout[i];
        const std::string word = wordOf(i);
        EXPECT_EQ(TextScript[i].y, expected.y);
        EXPECT_EQ(static_cast<int>(word.size()), expected.characters);
        // Counts from the front to the first character that is not a blank; the next statement
        // does the same from the back using reverse iterators.
        const std::size_t lead = std::find_if_not(word.begin(), word.end(), isBlank) - word.begin();
        const std::size_t trail =
            std::find_if_not(word.rbegin(), word.rend(), isBlank) - word.rbegin();
        // With nothing but blanks, both counts would cover the same characters and the comparisons
        // below would mean nothing, so the test stops here.
        ASSERT_LT(lead, word.size()) << "a word of blanks only";
        EXPECT_EQ(static_cast<int>(lead), expected.leadingBlanks);
        EXPECT_EQ(widthOf(word.substr(0, lead)), expected.leadingPixels);
        EXPECT_EQ(static_cast<int>(trail), expected.trailingBlanks);
        // With no trailing blanks, substr starts at size(), which is allowed and gives an empty
        // string of width 0.
        EXPECT_EQ(widthOf(word.substr(word.size() - trail)), expected.trailingPixels);
    }
}

// Checks the table against itself, without drawing: if this fails, the script, the widths or the
// expected columns changed, not the writer.
TEST_F(WordWriterTest, ShownEntriesCoverTheirColumnsByGlyphWidthsAndCursorRules) {
    // Worked out from the glyph widths alone: a new row starts at x 4, the
    // same row continues after the previous word.
    int previousY = 0, next = kTextLeftMargin;
    // `next` is one past the word's last column. Entry 3 ends at 282 and leaves 283, but entry 4
    // moves from row 6 to row 31 and so goes back to 4.
    for (std::uint32_t i = 0; i < 80; ++i) {
        const int first = TextScript[i].y == previousY ? next : kTextLeftMargin;
        next = first + widthOf(wordOf(i));
        previousY = TextScript[i].y;
        EXPECT_EQ(first, ShownLayout[i].first) << "entry " << i;
        EXPECT_EQ(next - 1, ShownLayout[i].last) << "entry " << i;
    }
}

// Runs the writer through the entries in order without resetting its state, so an error in one
// cursor position also shows in the words that follow on the same row.
TEST_F(WordWriterTest, WriterDrawsEachShownEntryInsideItsColumnsAndRows) {
    for (std::uint32_t i = 0; i < 80; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Clears the previous word, so that the painted columns belong to this entry alone.
        fill(0);
        writeNextWord();
        EXPECT_EQ(lineY, ShownLayout[i].y);
        EXPECT_EQ(cursorX, ShownLayout[i].last + 1);
        const auto [first, last] = paintedColumns(0);
        ASSERT_GE(first, 0) << "nothing drawn";
        // A bound and not an equality, because leading blanks move the cursor without painting:
        // entry 0 covers columns from 4 but its ink starts at 40.
        EXPECT_GE(first, ShownLayout[i].first);
        EXPECT_LE(last, ShownLayout[i].last);
        for (int y = 0; y < kHeight; ++y) {
            // Rows the glyphs may touch are skipped; every pixel in the other rows has to be still
            // 0.
            if (y >= ShownLayout[i].y && y < ShownLayout[i].y + kGlyphHeight) continue;
            for (int x = 0; x < kWidth; ++x) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(guardsIntact());
}

TEST_F(WordWriterTest, ScriptUsesOnlyCharactersTheScriptMayUse) {
    // Narrower than what GlyphTable can draw: 'Z', '0', '2' and '$', for example, have entries
    // there but are not accepted in the script.
    const std::string allowed = " #*!\",.:14679ABCDEFGHIJKLMNOPQRSTUVWXY";
    for (std::uint32_t i = 0; i < TextScriptLength; ++i)
        for (const char c : wordOf(i))
            EXPECT_NE(allowed.find(c), std::string::npos) << "entry " << i << ": '" << c << "'";
}

// Covers the whole script, including the entries that ShownLayout has no row for.
TEST_F(WordWriterTest, EveryEntryFitsTheViewport) {
    int previousY = 0, next = kTextLeftMargin;
    for (std::uint32_t i = 0; i < TextScriptLength; ++i) {
        const int first = TextScript[i].y == previousY ? next : kTextLeftMargin;
        next = first + widthOf(wordOf(i));
        previousY = TextScript[i].y;
        // `next` is exclusive, so 320 is still allowed: entry 31 ends at column 319 and leaves
        // exactly that.
        EXPECT_LE(next, kWidth) << "entry " << i;
        EXPECT_GE(TextScript[i].y, 0) << "entry " << i;
        EXPECT_LE(TextScript[i].y + kGlyphHeight, kHeight) << "entry " << i;
    }
}

TEST_F(WordWriterTest, UnshownEntriesSitOnTheirLinesAndShareStoredWords) {
    // The ranges below end at entry 102, so a script of another length has to stop the test before
    // they are used as indexes.
    ASSERT_EQ(TextScriptLength, 103u);
    const struct {
        std::uint32_t first, last;
        int y;
    } lines[] = {{80, 82, 81}, {83, 87, 106}, {88, 92, 131}, {93, 97, 156}, {98, 102, 181}};
    for (const auto& line : lines)
        for (std::uint32_t i = line.first; i <= line.last; ++i)
            EXPECT_EQ(TextScript[i].y, line.y) << "entry " << i;
    // Pairs of an entry and the earlier entry whose word it reuses. Pointers are compared, so an
    // equal copy of the text stored elsewhere would fail.
    const std::pair<int, int> shared[] = {{71, 65}, {81, 67}, {82, 68}, {85, 80}};
    for (const auto& [entry, original] : shared)
        EXPECT_EQ(TextScript[entry].word, TextScript[original].word) << "entry " << entry;
    // Every other entry has a word of its own.
    for (std::uint32_t i = 1; i < TextScriptLength; ++i)
        if (i != 71 && i != 81 && i != 82 && i != 85) {
            // Words are stored in entry order, so their addresses rise. An entry after a shared
            // one is compared with the reused, earlier address: 72 only has to lie above the word
            // of 65.
            EXPECT_GT(TextScript[i].word, TextScript[i - 1].word) << "entry " << i;
        }
}

TEST_F(WordWriterTest, GlyphTableHoldsTheFontsCells) {
    // Offsets count pixels in a sheet 320 wide, as row * 320 + column. The second band of glyphs
    // starts at row 14, so '.' at band1 + 12 is row 14, column 12.
    constexpr int band1 = 14 * 320;
    // Cells lie 12 columns apart even where the advance is smaller: 'I' at 96 advances by 5, yet
    // 'J' begins at 108. The apostrophe starts at row 22 in the comma's columns, 8 rows below the
    // top of the comma's cell.
    const struct {
        int code, width, offset;
    } cases[] = {
        {'A', 12, 0},
        {'B', 12, 12},
        {'H', 12, 84},
        {'I', 5, 96},
        {'J', 12, 108},
        {'Y', 12, 288},
        {'Z', 12, 300},
        {'[', 12, 312},
        {' ', 12, band1},
        {'#', 6, band1},
        {'$', 3, band1},
        {'*', 3, band1},
        {'.', 6, band1 + 12},
        {',', 6, band1 + 24},
        {'1', 6, band1 + 36},
        {'2', 12, band1 + 48},
        {'3', 12, band1 + 60},
        {'4', 12, band1 + 72},
        {'5', 12, band1 + 84},
        {'6', 11, band1 + 96},
        {'7', 12, band1 + 108},
        {'8', 12, band1 + 120},
        {'9', 11, band1 + 132},
        {'0', 12, band1 + 144},
        {'!', 6, band1 + 156},
        {':', 6, band1 + 168},
        {';', 6, band1 + 180},
        {'?', 11, band1 + 192},
        {'"', 11, band1 + 204},
        {'\'', 6, 22 * 320 + 24},
        // Codes without a glyph of their own draw the A; 255 draws nothing.
        {0, 12, 0},
        {13, 12, 0},
        {'a', 12, 0},
        {'\\', 12, 0},
        {200, 12, 0},
        {254, 12, 0},
        {255, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlyphTable[c.code].width, c.width) << "code " << c.code;
        EXPECT_EQ(GlyphTable[c.code].offset, c.offset) << "code " << c.code;
    }
}

// The cell of '[' starts at column 312, so only 8 of its 12 columns fit on the sheet row. Offsets
// are linear, and column 8 becomes 312 + 8 = 320, the first pixel of the row below.
TEST_F(WordWriterTest, BracketReadsPastTheSheetEdgeIntoTheNextRow) {
    drawGlyph('[', 100, 50);
    // Its last four columns are the first four of the sheet's next row.
    for (int r = 0; r < kGlyphHeight; ++r)
        for (int k = 8; k < 12; ++k) {
            const std::uint8_t sheet = FontSheet[(r + 1) * 320 + (k - 8)];
            // Zero pixels are skipped, as they are transparent and tell nothing about where the
            // glyph was read.
            if (sheet != 0) {
                EXPECT_EQ(pixel(100 + k, 50 + r), sheet) << r << "," << k;
            }
        }
}

TEST_F(WordWriterTest, FontSheetIsBlankWhereTheGlyphsNeedIt) {
    ASSERT_EQ(FontSheetWidth, 320);
    // Rows up to 35 are read below, so a shorter sheet has to stop the test first.
    ASSERT_GE(FontSheetHeight, 36);
    auto at = [](int x, int y) { return FontSheet[y * 320 + x]; };
    // Below the comma's cell, where the apostrophe reads on.
    for (int y = 28; y < 36; ++y)
        for (int x = 24; x < 30; ++x) EXPECT_EQ(at(x, y), 0) << x << "," << y;
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(at(x, 0), 0) << "band 0 top row, column " << x;
        EXPECT_EQ(at(x, 14), 0) << "band 1 top row, column " << x;
    }
    // The drawing tests rely on this set: 3, 7 and 9 are absent from it and can serve as
    // backgrounds that glyph pixels never match.
    for (int i = 0; i < FontSheetWidth * FontSheetHeight; ++i)
        EXPECT_TRUE(FontSheet[i] == 0 || FontSheet[i] == 1 || FontSheet[i] == 2 ||
                    FontSheet[i] == 4)
            << "pixel " << i << " holds " << int(FontSheet[i]);
}

TEST_F(WordWriterTest, GlyphsStayInsideTheirWidthAndBlanksAreEmpty) {
    // A glyph narrower than its cell leaves the rest of the cell blank, and a
    // blank draws nothing at all.
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ .,1234567890!:;?\"#$*")) {
        const GlyphEntry glyph = GlyphTable[static_cast<unsigned char>(c)];
        // Keeps the check on the glyph's own sheet row. 'Z' at column 300 has 20 columns left, so
        // its cell still ends at 12.
        const int cellEnd = std::min<int>(12, 320 - glyph.offset % 320);
        // A blank is checked from column 0, since its width is only an advance; other glyphs are
        // checked from the width on, which for 'I' means columns 5 to 11.
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int k = isBlank(c) ? 0 : glyph.width; k < cellEnd; ++k)
                EXPECT_EQ(FontSheet[glyph.offset + r * 320 + k], 0)
                    << "'" << c << "' " << r << "," << k;
    }
}

TEST_F(WordWriterTest, SheetPixelZeroIsTransparentAndOthersOverwrite) {
    fill(9);
    for (const char c : std::string("AW6?\"")) {
        const std::uint8_t code = static_cast<std::uint8_t>(c);
        const GlyphEntry glyph = GlyphTable[code];
        // 9 does not occur in the sheet, so a pixel still holding it was left alone, and one
        // holding 0 would mean that transparency failed.
        fill(9);
        EXPECT_EQ(drawGlyph(code, 40, 60), glyph.width);
        // Records which sheet values the glyph really contains. Without a 0, a 1 and a 4 in it,
        // the pixel comparison would pass without having tried those cases.
        bool seen[5] = {};
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int k = 0; k < glyph.width; ++k) {
                const std::uint8_t sheet = FontSheet[glyph.offset + r * 320 + k];
                EXPECT_EQ(pixel(40 + k, 60 + r), sheet == 0 ? 9 : sheet);
                if (sheet < 5) seen[sheet] = true;
            }
        EXPECT_TRUE(seen[0] && seen[1] && seen[4]) << "'" << c << "'";
        const auto [first, last] = paintedColumns(9);
        // These five glyphs have ink in their leftmost column, so painting has to begin exactly at
        // x.
        EXPECT_EQ(first, 40) << "'" << c << "'";
        EXPECT_LE(last, 40 + glyph.width - 1) << "'" << c << "'";
    }
}

TEST_F(WordWriterTest, ShadingOverwritesToo) {
    const GlyphEntry glyph = GlyphTable['A'];
    // Makes sure the 'A' contains the value 2 at all; otherwise the loop at the end would check
    // nothing and still pass.
    bool shaded = false;
    for (int r = 0; r < kGlyphHeight; ++r)
        for (int k = 0; k < glyph.width; ++k) shaded |= FontSheet[glyph.offset + r * 320 + k] == 2;
    ASSERT_TRUE(shaded);
    fill(7);
    drawGlyph('A', 0, 0);
    for (int r = 0; r < kGlyphHeight; ++r)
        for (int k = 0; k < glyph.width; ++k)
            if (FontSheet[glyph.offset + r * 320 + k] == 2) {
                EXPECT_EQ(pixel(k, r), 2);
            }
}

// Two glyphs of 12 pixels take the cursor from 10 to 34. A 'C' drawn by mistake would start at
// column 34, so ink beyond 33 means the terminator was ignored.
TEST_F(WordWriterTest, CarriageReturnEndsTheWord) {
    const std::uint8_t word[] = {'A', 'B', kWordEnd, 'C', 'D', kWordEnd};
    cursorX = 10;
    drawWord(word, 30);
    EXPECT_EQ(cursorX, 34);
    // The B starts at column 22; nothing follows it.
    EXPECT_GE(paintedColumns(0).second, 22);
    EXPECT_LE(paintedColumns(0).second, 33);

    // A word that starts with its terminator draws nothing and leaves the cursor alone, even with
    // a letter behind it.
    const std::uint8_t empty[] = {kWordEnd, 'A', kWordEnd};
    fill(0);
    cursorX = 50;
    drawWord(empty, 30);
    EXPECT_EQ(cursorX, 50);
    EXPECT_EQ(paintedColumns(0).first, -1);
}

TEST_F(WordWriterTest, BlanksAdvanceWithoutDrawing) {
    const std::pair<char, std::uint32_t> blanks[] = {{' ', 12}, {'#', 6}, {'$', 3}, {'*', 3}};
    for (const auto& [code, width] : blanks) {
        EXPECT_EQ(drawGlyph(static_cast<std::uint8_t>(code), 100, 100), width)
            << "'" << code << "'";
        EXPECT_EQ(paintedColumns(0).first, -1) << "'" << code << "'";
    }
    // Code 255 is the one checked here that does not advance at all.
    EXPECT_EQ(drawGlyph(255, 100, 100), 0u);
    EXPECT_EQ(paintedColumns(0).first, -1);
}

TEST_F(WordWriterTest, FirstWordStartsAtTheLeftMargin) {
    writeNextWord();
    EXPECT_EQ(lineY, 6);
    // "   A BIG ": three blanks, then the A's outline in column 40.
    EXPECT_EQ(paintedColumns(0).first, kTextLeftMargin + 36);
    // Writing a word also steps the index, so the next call takes the next entry.
    EXPECT_EQ(wordIndex, 1u);
}

TEST_F(WordWriterTest, SameRowContinuesAfterThePreviousWordEvenOnAFreshPicture) {
    writeNextWord();
    ASSERT_EQ(cursorX, 105);
    // The scene recopies its picture between beats; the line carries on.
    fill(3);
    writeNextWord();
    EXPECT_EQ(cursorX, 170);
    const auto [first, last] = paintedColumns(3);
    EXPECT_GE(first, 105);
    EXPECT_LE(last, 169);
}

// Entry 4 is on row 31 while lineY says 6, so the cursor's 283 is dropped: 4 plus the word's 206
// pixels gives 210.
TEST_F(WordWriterTest, NewRowStartsAtTheMarginWhereverTheCursorWas) {
    wordIndex = 4;  // row 31, after row 6
    lineY = 6;
    cursorX = 283;
    writeNextWord();
    EXPECT_EQ(lineY, 31);
    EXPECT_EQ(cursorX, 210);
}

// The writer compares the entry's row with lineY, not with the entry before it. Entry 65 is on row
// 6 as well, so it starts at 200 instead of the 118 it has when entry 64 comes first.
TEST_F(WordWriterTest, ContinuingRowKeepsACursorLeftByAnEarlierScene) {
    wordIndex = 65;
    lineY = 6;
    cursorX = 200;
    writeNextWord();
    EXPECT_EQ(cursorX, 200 + widthOf(wordOf(65)));
    EXPECT_GE(paintedColumns(0).first, 200);
}

// Writes entries 0 to 31. The last one fills column 319, so the cursor ends one past the picture
// without anything being drawn there.
TEST_F(WordWriterTest, OpeningAnnouncementEndsAtTheRightEdge) {
    for (int i = 0; i < 32; ++i) writeNextWord();
    EXPECT_EQ(lineY, 181);
    EXPECT_EQ(cursorX, kWidth);
    EXPECT_TRUE(guardsIntact());
}

// Entry 102 is the last of 103, so the index returns to 0. Entry 0 is on row 6 and not on 181, so
// it starts at the margin again and ends at 105.
TEST_F(WordWriterTest, AfterTheLastEntryComesTheFirst) {
    wordIndex = 102;
    writeNextWord();
    EXPECT_EQ(wordIndex, 0u);
    writeNextWord();
    EXPECT_EQ(wordIndex, 1u);
    EXPECT_EQ(lineY, 6);
    EXPECT_EQ(cursorX, 105);
}

TEST_F(WordWriterTest, GlyphsPastAnEdgeAreClippedNotWrapped) {
    // Includes glyphs cut by one edge or by a corner, and some wholly outside: at x 315 five
    // columns remain, at x -12 none.
    const struct {
        int x, y;
    } places[] = {{315, 100}, {100, 193}, {-7, 100}, {100, -9}, {314, 194},
                  {-6, -6},   {320, 50},  {50, 200}, {-12, 50}, {5000, 5000}};
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place.x) + "," + std::to_string(place.y));
        fill(0);
        // The full advance comes back even when nothing is visible, so clipping does not change
        // where the next glyph goes.
        EXPECT_EQ(drawGlyph('W', place.x, place.y), 12u);
        EXPECT_TRUE(guardsIntact());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Turns the screen position into glyph coordinates. With x at 315, screen column
                // 319 is glyph column 4; a glyph column 5 wrapped to column 0 of the next row
                // would be found here, because 0 is expected there.
                const int k = x - place.x, r = y - place.y;
                const bool inGlyph = k >= 0 && k < 12 && r >= 0 && r < kGlyphHeight;
                const std::uint8_t sheet =
                    inGlyph ? FontSheet[GlyphTable['W'].offset + r * 320 + k] : 0;
                ASSERT_EQ(pixel(x, y), sheet) << x << "," << y;
            }
    }
}

// The length comes from the generated image alone, so FontSheet must hold at least that many
// pixels, and extra ones at its end would not be noticed.
TEST(FontSheetAsset, TheBuiltInSheetIsTheMakersSheet) {
    const IndexedImage made = makeFontSheet();
    EXPECT_TRUE(std::equal(made.indices.begin(), made.indices.end(), FontSheet))
        << "the built-in sheet is the committed one";
}

}  // namespace
