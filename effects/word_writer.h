// Writes the show's text, one word per beat, onto the spiral scenes.
#pragma once

#include <array>
#include <cstdint>

// One character of the font: how many sheet columns it covers (and how far the
// cursor moves after it), and where its top-left pixel lies on the font sheet,
// in bytes from the sheet's start (row x 320 + column).
struct GlyphEntry {
    std::uint16_t width;
    std::uint16_t offset;
};

// Indexed by character code. Codes the font lacks draw the A; 255 draws nothing.
extern const std::array<GlyphEntry, 256> GlyphTable;

// The column a word on a new line starts at.
constexpr std::int32_t kTextLeftMargin = 4;
// Every glyph is 14 rows high; a word ends at this code, which is not drawn.
constexpr std::int32_t kGlyphHeight = 14;
constexpr std::uint8_t kWordEnd = 13;

// The pixel area the writer draws into, 320 bytes per row; the viewport.
extern std::uint8_t* textTarget;
// The script entry drawn next, the column the next glyph starts at, and the
// row of the line written last. Never reset: each text scene continues.
extern std::uint32_t wordIndex;
extern std::int32_t cursorX;
extern std::int32_t lineY;

// Draws the next word of the text script.
void writeNextWord();
// Draws the word (ended by code 13) on row y from cursorX on, advancing cursorX.
void drawWord(const std::uint8_t* word, std::int32_t y);
// Draws one glyph with its top-left corner at (x, y); returns its width.
std::uint32_t drawGlyph(std::uint8_t code, std::int32_t x, std::int32_t y);
// Writes one value into textTarget; pixels outside the 320x200 area are dropped.
void plotPixel(std::int32_t x, std::int32_t y, std::uint8_t value);
