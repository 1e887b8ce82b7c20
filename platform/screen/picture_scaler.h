// Turns the 8-bit picture into the screen's own pixels: each palette index
// looked up once in a table of the screen's pixel values, each source row
// expanded once into a scratch row at the target's width, and that row written
// to each target row it covers. Nearest neighbour, also at scales that are not
// whole numbers.
#pragma once

#include <cstdint>
#include <vector>

class PictureScaler {
  public:
    // How the target rows are written. Streaming stores pass the caches by,
    // for a target this thread will not read again (a pixmap or window
    // surface another process shows): they neither evict the show's own data
    // nor wait for the target's lines to be fetched first.
    enum class Stores { plain, streaming };

    // drawIndices draws everything again beyond this many indices.
    static constexpr int kMostIndices = 8;

    // A source of sourceWidth x sourceHeight palette indices drawn into a
    // target of target.width x target.height pixels of bytesPerPixel bytes
    // (1 to 4); rows of the source that do not fit are cut.
    void setGeometry(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                     int bytesPerPixel, Stores stores = Stores::plain);

    // pixelValues[i] is the screen's pixel value for palette index i, written
    // in the machine's byte order (three-byte pixels: its low three bytes).
    // target points at the rectangle's top-left pixel.
    void draw(const std::uint8_t* source, int sourcePitch, const std::uint32_t pixelValues[256],
              std::uint8_t* target, int targetPitch);

    // Draws again only the pixels whose palette index is one of `indices`
    // (`count` of them), into a target that holds the same source drawn
    // before: a palette change of a few entries over a picture that stayed.
    // Streaming stores as set, for 32-bit pixels; plain ones for the others.
    void drawIndices(const std::uint8_t* source, int sourcePitch,
                     const std::uint32_t pixelValues[256], const std::uint8_t* indices, int count,
                     std::uint8_t* target, int targetPitch);

  private:
    std::uint8_t* scratchRow();
    template <typename Pixel>
    void redrawIndices(const std::uint8_t* source, int sourcePitch,
                       const std::uint32_t pixelValues[256], const std::uint8_t* indices, int count,
                       std::uint8_t* target, int targetPitch);

    int sourceWidth_ = 0;
    int bytesPerPixel_ = 0;
    std::size_t rowBytes_ = 0;
    Stores stores_ = Stores::plain;
    // How many target columns each source column covers, and how many target
    // rows each source row covers.
    std::vector<std::uint16_t> columnRuns_;
    std::vector<std::uint16_t> rowRuns_;
    int wholeScale_ = 0;  // the run of every column when they are all equal, else 0
    int longestRun_ = 0;
    // One expanded row, with room before it to align it and after it for
    // stores that run past its end.
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint32_t> columnStarts_;
    std::vector<std::uint16_t> hits_;  // the source columns of one row to draw again
};
