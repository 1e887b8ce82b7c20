#include "tools/assets/font_art.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 36;
constexpr int kBandHeight = 14;
// The strokes fill rows 2-12 of a cell: row 0 stays blank, rows 1 and 13
// take the outline above and below.
constexpr int kStrokeRows = 11;
constexpr int kStrokeTop = 2;

constexpr std::uint8_t kBlank = 0;
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kShading = 2;
constexpr std::uint8_t kBody = 4;

// One glyph: where its cell lies and its strokes, 'X' for a body pixel.
// A mask is three columns narrower than the glyph's advance: one outline
// column on each side and one blank column that keeps neighbours apart.
struct GlyphArt {
    int band;
    int column;
    std::array<const char*, kStrokeRows> strokes;
};

// clang-format off
const GlyphArt Glyphs[] = {
    // Band 0: the letters, A at column 0, each 12 columns on.
    {0, 0, {"..XXXXX..", ".XXXXXXX.", "XXX...XXX", "XX.....XX", "XX.....XX", "XXXXXXXXX",
            "XXXXXXXXX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX"}},
    {0, 12, {"XXXXXXX..", "XXXXXXXX.", "XX....XXX", "XX.....XX", "XXXXXXXX.", "XXXXXXXX.",
             "XX....XXX", "XX.....XX", "XX....XXX", "XXXXXXXX.", "XXXXXXX.."}},
    {0, 24, {"..XXXXXX.", ".XXXXXXXX", "XXX......", "XX.......", "XX.......", "XX.......",
             "XX.......", "XX.......", "XXX......", ".XXXXXXXX", "..XXXXXX."}},
    {0, 36, {"XXXXXX...", "XXXXXXXX.", "XX....XXX", "XX.....XX", "XX.....XX", "XX.....XX",
             "XX.....XX", "XX.....XX", "XX....XXX", "XXXXXXXX.", "XXXXXX..."}},
    {0, 48, {"XXXXXXXXX", "XXXXXXXXX", "XX.......", "XX.......", "XXXXXXX..", "XXXXXXX..",
             "XX.......", "XX.......", "XX.......", "XXXXXXXXX", "XXXXXXXXX"}},
    {0, 60, {"XXXXXXXXX", "XXXXXXXXX", "XX.......", "XX.......", "XXXXXXX..", "XXXXXXX..",
             "XX.......", "XX.......", "XX.......", "XX.......", "XX......."}},
    {0, 72, {"..XXXXXX.", ".XXXXXXXX", "XXX......", "XX.......", "XX.......", "XX...XXXX",
             "XX...XXXX", "XX.....XX", "XXX....XX", ".XXXXXXXX", "..XXXXXX."}},
    {0, 84, {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XXXXXXXXX", "XXXXXXXXX",
             "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX"}},
    {0, 96, {"XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX"}},
    {0, 108, {".......XX", ".......XX", ".......XX", ".......XX", ".......XX", ".......XX",
              ".......XX", "XX.....XX", "XXX...XXX", ".XXXXXXX.", "..XXXXX.."}},
    {0, 120, {"XX....XXX", "XX...XXX.", "XX..XXX..", "XX.XXX...", "XXXXX....", "XXXX.....",
              "XXXXX....", "XX.XXX...", "XX..XXX..", "XX...XXX.", "XX....XXX"}},
    {0, 132, {"XX.......", "XX.......", "XX.......", "XX.......", "XX.......", "XX.......",
              "XX.......", "XX.......", "XX.......", "XXXXXXXXX", "XXXXXXXXX"}},
    {0, 144, {"XX.....XX", "XXX...XXX", "XXXX.XXXX", "XX.XXX.XX", "XX..X..XX", "XX.....XX",
              "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX"}},
    {0, 156, {"XX.....XX", "XXX....XX", "XXXX...XX", "XX.XX..XX", "XX.XX..XX", "XX..XX.XX",
              "XX..XX.XX", "XX...XXXX", "XX...XXXX", "XX....XXX", "XX.....XX"}},
    {0, 168, {"..XXXXX..", ".XXXXXXX.", "XXX...XXX", "XX.....XX", "XX.....XX", "XX.....XX",
              "XX.....XX", "XX.....XX", "XXX...XXX", ".XXXXXXX.", "..XXXXX.."}},
    {0, 180, {"XXXXXXX..", "XXXXXXXX.", "XX....XXX", "XX.....XX", "XX....XXX", "XXXXXXXX.",
              "XXXXXXX..", "XX.......", "XX.......", "XX.......", "XX......."}},
    {0, 192, {"..XXXXX..", ".XXXXXXX.", "XXX...XXX", "XX.....XX", "XX.....XX", "XX.....XX",
              "XX..X..XX", "XX..XX.XX", "XXX..XXXX", ".XXXXXXX.", "..XXXX.XX"}},
    {0, 204, {"XXXXXXX..", "XXXXXXXX.", "XX....XXX", "XX.....XX", "XX....XXX", "XXXXXXXX.",
              "XXXXXXX..", "XX..XXX..", "XX...XXX.", "XX....XXX", "XX.....XX"}},
    {0, 216, {"..XXXXXX.", ".XXXXXXXX", "XXX......", "XX.......", "XXXXXXX..", ".XXXXXXX.",
              "......XXX", ".......XX", "......XXX", "XXXXXXXX.", ".XXXXXX.."}},
    {0, 228, {"XXXXXXXXX", "XXXXXXXXX", "...XXX...", "...XXX...", "...XXX...", "...XXX...",
              "...XXX...", "...XXX...", "...XXX...", "...XXX...", "...XXX..."}},
    {0, 240, {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX",
              "XX.....XX", "XX.....XX", "XXX...XXX", ".XXXXXXX.", "..XXXXX.."}},
    {0, 252, {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XXX...XXX", ".XX...XX.",
              ".XXX.XXX.", "..XX.XX..", "..XXXXX..", "...XXX...", "....X...."}},
    {0, 264, {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX",
              "XX..X..XX", "XX.XXX.XX", "XXXX.XXXX", "XXX...XXX", "XX.....XX"}},
    {0, 276, {"XX.....XX", "XXX...XXX", ".XXX.XXX.", "..XXXXX..", "...XXX...", "...XXX...",
              "...XXX...", "..XXXXX..", ".XXX.XXX.", "XXX...XXX", "XX.....XX"}},
    {0, 288, {"XX.....XX", "XXX...XXX", ".XXX.XXX.", "..XXXXX..", "...XXX...", "...XXX...",
              "...XXX...", "...XXX...", "...XXX...", "...XXX...", "...XXX..."}},
    {0, 300, {"XXXXXXXXX", "XXXXXXXXX", "......XXX", ".....XXX.", "....XXX..", "...XXX...",
              "..XXX....", ".XXX.....", "XXX......", "XXXXXXXXX", "XXXXXXXXX"}},
    // The opening bracket sits in the last letter cell; its cell runs past the
    // sheet's edge, so the glyph keeps to the eight columns that exist.
    {0, 312, {"XXXX", "XXXX", "XX..", "XX..", "XX..", "XX..", "XX..", "XX..", "XX..", "XXXX",
              "XXXX"}},

    // Band 1: column 0 stays blank for the space and the narrow blanks.
    // Full stop.
    {1, 12, {"...", "...", "...", "...", "...", "...", "...", "...", "...", "XX.", "XX."}},
    // Comma: a stem three rows long with a foot that turns left, so that it does
    // not read as a full stop; kept to cell rows 8-13, which the apostrophe
    // shows raised.
    {1, 24, {"...", "...", "...", "...", "...", "...", "...", ".XX", ".XX", ".XX", "XX."}},
    // Digits 1 to 0.
    {1, 36, {".XX", "XXX", ".XX", ".XX", ".XX", ".XX", ".XX", ".XX", ".XX", ".XX", ".XX"}},
    {1, 48, {".XXXXXXX.", "XXXXXXXXX", "XX.....XX", ".......XX", "......XXX", "..XXXXXX.",
             ".XXXXXX..", "XXX......", "XX.......", "XXXXXXXXX", "XXXXXXXXX"}},
    {1, 60, {"XXXXXXXX.", "XXXXXXXXX", ".......XX", ".......XX", "..XXXXXX.", "..XXXXXX.",
             ".......XX", ".......XX", ".......XX", "XXXXXXXXX", "XXXXXXXX."}},
    {1, 72, {".....XXX.", "....XXXX.", "...XX.XX.", "..XX..XX.", ".XX...XX.", "XX....XX.",
             "XXXXXXXXX", "XXXXXXXXX", "......XX.", "......XX.", "......XX."}},
    {1, 84, {"XXXXXXXXX", "XXXXXXXXX", "XX.......", "XX.......", "XXXXXXXX.", "XXXXXXXXX",
             ".......XX", ".......XX", "XX....XXX", "XXXXXXXX.", ".XXXXXX.."}},
    {1, 96, {"..XXXXX.", ".XXXXXX.", "XXX.....", "XX......", "XXXXXXX.", "XXXXXXXX",
             "XX....XX", "XX....XX", "XXX..XXX", ".XXXXXX.", "..XXXX.."}},
    {1, 108, {"XXXXXXXXX", "XXXXXXXXX", "......XXX", ".....XXX.", "....XXX..", "...XXX...",
              "...XX....", "..XXX....", "..XX.....", "..XX.....", "..XX....."}},
    {1, 120, {".XXXXXXX.", "XXXXXXXXX", "XX.....XX", "XX.....XX", ".XXXXXXX.", ".XXXXXXX.",
              "XX.....XX", "XX.....XX", "XX.....XX", "XXXXXXXXX", ".XXXXXXX."}},
    {1, 132, {"..XXXX..", ".XXXXXX.", "XXX..XXX", "XX....XX", "XX....XX", "XXXXXXXX",
              ".XXXXXXX", "......XX", ".....XXX", ".XXXXXX.", ".XXXXX.."}},
    {1, 144, {"..XXXXX..", ".XXXXXXX.", "XXX...XXX", "XX....XXX", "XX...XXXX", "XX..XX.XX",
              "XX.XX..XX", "XXXX...XX", "XXX...XXX", ".XXXXXXX.", "..XXXXX.."}},
    // ! : ; ? and the double quotation mark.
    {1, 156, {"XX.", "XX.", "XX.", "XX.", "XX.", "XX.", "XX.", "...", "...", "XX.", "XX."}},
    {1, 168, {"...", "...", "...", "XX.", "XX.", "...", "...", "...", "...", "XX.", "XX."}},
    {1, 180, {"...", "...", "...", ".XX", ".XX", "...", "...", ".XX", ".XX", ".XX", "XX."}},
    {1, 192, {".XXXXXX.", "XXXXXXXX", "XX....XX", "......XX", "....XXXX", "...XXXX.",
              "...XX...", "...XX...", "........", "...XX...", "...XX..."}},
    {1, 204, {"XXX..XXX", "XXX..XXX", ".XX...XX", ".X....X.", "........", "........",
              "........", "........", "........", "........", "........"}},
    // The hyphen, eight columns wide.
    {1, 216, {".....", ".....", ".....", ".....", ".....", "XXXXX", "XXXXX", ".....", ".....",
              ".....", "....."}},
};
// clang-format on

}  // namespace

IndexedImage makeFontSheet() {
    IndexedImage sheet;
    sheet.width = kSheetWidth;
    sheet.height = kSheetHeight;
    sheet.indices.assign(kSheetWidth * kSheetHeight, kBlank);
    auto at = [&](int x, int y) -> std::uint8_t& { return sheet.indices[y * kSheetWidth + x]; };

    for (const GlyphArt& glyph : Glyphs) {
        const int maskWidth = static_cast<int>(std::strlen(glyph.strokes[0]));
        const int top = glyph.band * kBandHeight;
        // The cell as the glyph's strokes see it: body or not, with a blank
        // border all round for the outline.
        auto isBody = [&](int col, int row) {
            const int mc = col - 1, mr = row - kStrokeTop;
            if (mc < 0 || mc >= maskWidth || mr < 0 || mr >= kStrokeRows) return false;
            if (static_cast<int>(std::strlen(glyph.strokes[mr])) != maskWidth)
                throw std::logic_error("glyph at column " + std::to_string(glyph.column) +
                                       ": ragged strokes");
            return glyph.strokes[mr][mc] == 'X';
        };
        for (int row = 0; row < kBandHeight; ++row) {
            for (int col = 0; col < maskWidth + 2; ++col) {
                std::uint8_t value = kBlank;
                if (isBody(col, row)) {
                    // The lower and right edge of every stroke is shaded, which
                    // lifts the letters off the moving bands.
                    value = isBody(col + 1, row) && isBody(col, row + 1) ? kBody : kShading;
                } else {
                    for (int dy = -1; dy <= 1 && value == kBlank; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (isBody(col + dx, row + dy)) value = kOutline;
                }
                const int x = glyph.column + col;
                if (x >= kSheetWidth) throw std::logic_error("glyph runs past the sheet");
                at(x, top + row) = value;
            }
        }
    }

    // Entry 0 is the spiral's dark green, so the black outline shows when the
    // sheet is looked at; 1-4 are the text colours (6-bit values times 4).
    const std::array<std::array<std::uint8_t, 3>, 5> colours = {{
        {40, 100, 60},
        {0, 0, 0},
        {176, 208, 176},
        {252, 0, 0},
        {232, 232, 232},
    }};
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) sheet.palette[3 * i + c] = colours[i][c];
    sheet.paletteCount = static_cast<int>(colours.size());
    return sheet;
}
