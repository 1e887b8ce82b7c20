// Compares a screenshot of the program drawing with GDI against the frames the
// capture tool writes: the picture must sit where it was placed, black around
// it, each of its pixels a uniform block of scale x scale screen pixels, and,
// reduced by the scale, equal one captured frame expanded through its palette.
#pragma once

#include <cstdint>
#include <vector>

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What one screenshot holds against the frames offered so far.
struct ScreenMatch {
    long nonBlackOutside = 0;   // screen pixels outside the picture that are not black
    long nonUniformBlocks = 0;  // blocks of the picture holding more than one colour
    long bestFrame = -1;        // the frame of fewest differing pixels, -1 before any
    long bestDifferences = -1;  // pixels of the reduced picture differing from that frame
    // A screenshot taken while the window was being drawn: rows 0 to tornAtRow - 1 of
    // the reduced picture equal frame tornAbove, the rest the frame offered next to it,
    // tornBelow. -1 when no two neighbouring frames make the picture so. The tear may run
    // through row tornAtRow - 1's blocks, at any point along a screen row: its screen
    // pixels before that point, row by row (in either direction along the rows), hold
    // tornAbove's colours, the pixels after it tornBelow's.
    long tornAbove = -1, tornBelow = -1;
    int tornAtRow = -1;
};

class ScreenMatcher {
  public:
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 240;

    // rgb: the screen's rows of red, green, blue bytes, width * height pixels. The
    // picture's size must be a whole multiple of the frame's, the same both ways.
    ScreenMatcher(const std::vector<std::uint8_t>& rgb, int width, int height, ScreenRect picture);

    // Offers frame number `index`: 320x240 palette indices and 256 8-bit RGB entries.
    void offer(long index, const std::uint8_t* indices, const std::uint8_t* palette);

    const ScreenMatch& result() const { return result_; }
    // Black outside, uniform blocks, and the picture one frame, or two neighbouring
    // frames split at a row: the screenshot is not taken in step with the drawing,
    // which the window system does in bands.
    bool matches() const {
        return result_.nonBlackOutside == 0 &&
               (result_.nonUniformBlocks == 0 || result_.tornAtRow >= 0) &&
               (result_.bestDifferences == 0 || result_.tornAtRow >= 0);
    }

  private:
    // Rows of the reduced picture equal to the frame's, counted from the top and from the
    // bottom, and the frame's colours in the row of blocks a tear runs through.
    struct EqualRows {
        long index = -1;
        int fromTop = 0, fromBottom = 0;
        std::vector<std::uint32_t> tearRowColours;
    };
    EqualRows equalRows(long index, const std::uint32_t* colours,
                        const std::uint8_t* indices) const;
    void lookForTear(const EqualRows& above, const EqualRows& below);
    // Whether the screen pixels of the tear's row of blocks are `above`'s colours up to
    // one point and `below`'s after it, reading the rows left to right or right to left.
    bool tornAlongARow(const std::vector<std::uint32_t>& above,
                       const std::vector<std::uint32_t>& below, bool leftToRight) const;

    ScreenMatch result_;
    EqualRows previous_;
    std::vector<std::uint32_t> reduced_;  // one pixel of each block, 320x240, red in the low byte
    int scale_ = 1;
    // The row of blocks where every block that is not one colour lies: -1 with every block
    // uniform, -2 when they lie in more than one row (no one tear makes that). Its screen
    // pixels, scale rows of 320 * scale, are kept while it is known.
    int tearRow_ = -1;
    std::vector<std::uint32_t> tearRowPixels_;
};
