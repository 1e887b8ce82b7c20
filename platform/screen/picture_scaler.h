// Turns the 8-bit picture into the screen's own pixels: each palette index
// looked up once in a table of the screen's pixel values, each source pixel
// written the scale's number of times, each finished row copied to the rows
// that repeat it. Nearest neighbour, also at scales that are not whole numbers.
#pragma once

#include <cstdint>
#include <vector>

class PictureScaler {
  public:
    // A source of sourceWidth x sourceHeight palette indices drawn into a
    // target of target.width x target.height pixels of bytesPerPixel bytes
    // (1 to 4); rows of the source that do not fit are cut.
    void setGeometry(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                     int bytesPerPixel);

    // pixelValues[i] is the screen's pixel value for palette index i, written
    // in the machine's byte order (three-byte pixels: its low three bytes).
    // target points at the rectangle's top-left pixel.
    void draw(const std::uint8_t* source, int sourcePitch, const std::uint32_t pixelValues[256],
              std::uint8_t* target, int targetPitch) const;

  private:
    int sourceWidth_ = 0;
    int bytesPerPixel_ = 0;
    // How many target columns each source column covers, and how many target
    // rows each source row covers.
    std::vector<std::uint16_t> columnRuns_;
    std::vector<std::uint16_t> rowRuns_;
    int wholeScale_ = 0;  // the run of every column when they are all equal, else 0
};
