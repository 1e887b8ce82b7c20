// The word writer: a proportional 14-row font copied from the font sheet,
// one script word per call, lines continuing where the last word ended.
#include "effects/word_writer.h"

#include "app/frame_buffer.h"
#include "data/FontSheet.h"
#include "data/TextScript.h"

namespace {

constexpr std::uint32_t kSheetWidth = 320;
constexpr std::uint32_t kBand1 = 14 * kSheetWidth;
// The apostrophe reuses the comma's cell from its row 8 on: the comma's mark
// comes out raised to the top of the line.
constexpr std::uint32_t kApostropheOffset = 22 * kSheetWidth + 24;

static_assert(FontSheetWidth == static_cast<int>(kSheetWidth));
// The apostrophe reads down to row 35.
static_assert(FontSheetHeight >= 36);

struct MarkCell {
    char code;
    std::uint16_t column;
    std::uint16_t width;
};

// Band 1: the blanks, marks and digits; column 0 is left blank.
constexpr MarkCell Band1Cells[] = {
    {' ', 0, 12},   {'#', 0, 6},    {'$', 0, 3},    {'*', 0, 3},    {'.', 12, 6},  {',', 24, 6},
    {'1', 36, 6},   {'2', 48, 12},  {'3', 60, 12},  {'4', 72, 12},  {'5', 84, 12}, {'6', 96, 11},
    {'7', 108, 12}, {'8', 120, 12}, {'9', 132, 11}, {'0', 144, 12}, {'!', 156, 6}, {':', 168, 6},
    {';', 180, 6},  {'?', 192, 11}, {'"', 204, 11}, {'-', 216, 8},
};

constexpr std::array<GlyphEntry, 256> makeGlyphTable() {
    std::array<GlyphEntry, 256> table{};
    for (GlyphEntry& entry : table) entry = {12, 0};
    // Letters sit in band 0 at 12 x (code - 65); the bracket follows the same
    // rule, so its cell runs over the sheet's right edge into the next row.
    for (int code = 'A'; code <= '['; ++code)
        table[code] = {12, static_cast<std::uint16_t>(12 * (code - 'A'))};
    table['I'].width = 5;
    for (const MarkCell& cell : Band1Cells)
        table[static_cast<unsigned char>(cell.code)] = {
            cell.width, static_cast<std::uint16_t>(kBand1 + cell.column)};
    table['\''] = {6, kApostropheOffset};
    table[255] = {0, 0};
    return table;
}

}  // namespace

constinit const std::array<GlyphEntry, 256> GlyphTable = makeGlyphTable();

std::uint8_t* textTarget = nullptr;
std::uint32_t wordIndex = 0;
std::int32_t cursorX = kTextLeftMargin;
std::int32_t lineY = 0;

void plotPixel(std::int32_t x, std::int32_t y, std::uint8_t value) {
    // Unsigned compares catch both sides; a glyph past an edge loses those pixels.
    if (static_cast<std::uint32_t>(x) >= kViewportWidth ||
        static_cast<std::uint32_t>(y) >= kViewportHeight)
        return;
    textTarget[y * static_cast<std::int32_t>(kViewportWidth) + x] = value;
}

std::uint32_t drawGlyph(std::uint8_t code, std::int32_t x, std::int32_t y) {
    const GlyphEntry glyph = GlyphTable[code];
    const std::uint8_t* source = FontSheet + glyph.offset;
    for (std::int32_t r = 0; r < kGlyphHeight; ++r, source += kSheetWidth)
        for (std::int32_t k = 0; k < glyph.width; ++k)
            if (source[k] != 0) plotPixel(x + k, y + r, source[k]);
    return glyph.width;
}

void drawWord(const std::uint8_t* word, std::int32_t y) {
    for (; *word != kWordEnd; ++word)
        cursorX += static_cast<std::int32_t>(drawGlyph(*word, cursorX, y));
}

void writeNextWord() {
    const TextScriptEntry& entry = TextScript[wordIndex];
    // Same row: carry on from where the last word ended, whatever the scene
    // did to the picture meanwhile.
    if (entry.y != lineY) {
        lineY = entry.y;
        cursorX = kTextLeftMargin;
    }
    drawWord(entry.word, entry.y);
    wordIndex = wordIndex + 1 == TextScriptLength ? 0 : wordIndex + 1;
}
