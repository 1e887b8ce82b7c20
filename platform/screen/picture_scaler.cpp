#include "platform/screen/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

// Target position t shows source position t * source / target, rounded
// down; so source position i covers the targets from i * target / source,
// rounded up, to the next one's start.
std::vector<std::uint16_t> runsOf(int source, int target) {
    std::vector<std::uint16_t> runs(static_cast<std::size_t>(std::max(source, 0)));
    const auto start = [&](std::int64_t i) { return (i * target + source - 1) / source; };
    for (int i = 0; i < source; ++i) {
        const auto begin = start(i);
        const auto end = start(i + 1);
        runs[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(end - begin);
    }
    return runs;
}

struct Pixel24 {
    std::uint8_t bytes[3];
};

template <typename Pixel>
Pixel pixelOf(std::uint32_t value) {
    if constexpr (sizeof(Pixel) == 3) {
        return Pixel{{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value >> 16)}};
    } else {
        return static_cast<Pixel>(value);
    }
}

template <typename Pixel, int kScale>
void fill(Pixel*& out, Pixel pixel) {
    for (int k = 0; k < kScale; ++k) *out++ = pixel;
}

template <typename Pixel, int kScale>
void expandRowByWholeScale(const std::uint8_t* source, int width, const std::uint32_t* values,
                           std::uint8_t* target) {
    auto* out = reinterpret_cast<Pixel*>(target);
    int x = 0;
    // Four look-ups ahead of their stores, so the loads need not wait behind
    // the stores of the pixel before: about twice as fast as one at a time.
    for (; x + 4 <= width; x += 4) {
        const Pixel a = pixelOf<Pixel>(values[source[x]]);
        const Pixel b = pixelOf<Pixel>(values[source[x + 1]]);
        const Pixel c = pixelOf<Pixel>(values[source[x + 2]]);
        const Pixel d = pixelOf<Pixel>(values[source[x + 3]]);
        fill<Pixel, kScale>(out, a);
        fill<Pixel, kScale>(out, b);
        fill<Pixel, kScale>(out, c);
        fill<Pixel, kScale>(out, d);
    }
    for (; x < width; ++x) fill<Pixel, kScale>(out, pixelOf<Pixel>(values[source[x]]));
}

template <typename Pixel>
void fillRun(Pixel*& out, Pixel pixel, int run) {
    for (; run > 0; --run) *out++ = pixel;
}

template <typename Pixel>
void expandRowByRuns(const std::uint8_t* source, const std::uint16_t* runs, int width,
                     const std::uint32_t* values, std::uint8_t* target) {
    auto* out = reinterpret_cast<Pixel*>(target);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const Pixel a = pixelOf<Pixel>(values[source[x]]);
        const Pixel b = pixelOf<Pixel>(values[source[x + 1]]);
        const Pixel c = pixelOf<Pixel>(values[source[x + 2]]);
        const Pixel d = pixelOf<Pixel>(values[source[x + 3]]);
        fillRun(out, a, runs[x]);
        fillRun(out, b, runs[x + 1]);
        fillRun(out, c, runs[x + 2]);
        fillRun(out, d, runs[x + 3]);
    }
    for (; x < width; ++x) fillRun(out, pixelOf<Pixel>(values[source[x]]), runs[x]);
}

template <typename Pixel>
void expandRow(const std::uint8_t* source, const std::uint16_t* runs, int width, int wholeScale,
               const std::uint32_t* values, std::uint8_t* target) {
    // The common whole-number scales get a loop the compiler can unroll.
    switch (wholeScale) {
        case 1:
            return expandRowByWholeScale<Pixel, 1>(source, width, values, target);
        case 2:
            return expandRowByWholeScale<Pixel, 2>(source, width, values, target);
        case 3:
            return expandRowByWholeScale<Pixel, 3>(source, width, values, target);
        case 4:
            return expandRowByWholeScale<Pixel, 4>(source, width, values, target);
        case 5:
            return expandRowByWholeScale<Pixel, 5>(source, width, values, target);
        case 6:
            return expandRowByWholeScale<Pixel, 6>(source, width, values, target);
        default:
            return expandRowByRuns<Pixel>(source, runs, width, values, target);
    }
}

}  // namespace

void PictureScaler::setGeometry(int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight, int bytesPerPixel) {
    sourceWidth_ = sourceWidth;
    bytesPerPixel_ = bytesPerPixel;
    columnRuns_ = runsOf(sourceWidth, targetWidth);
    rowRuns_ = runsOf(sourceHeight, targetHeight);
    const bool allEqual =
        !columnRuns_.empty() && std::all_of(columnRuns_.begin(), columnRuns_.end(),
                                            [&](std::uint16_t r) { return r == columnRuns_[0]; });
    wholeScale_ = allEqual ? columnRuns_[0] : 0;
}

void PictureScaler::draw(const std::uint8_t* source, int sourcePitch,
                         const std::uint32_t pixelValues[256], std::uint8_t* target,
                         int targetPitch) const {
    std::size_t rowBytes = 0;
    for (std::uint16_t run : columnRuns_) rowBytes += run;
    rowBytes *= static_cast<std::size_t>(bytesPerPixel_);
    for (std::uint16_t rows : rowRuns_) {
        if (rows > 0) {
            const int width = sourceWidth_;
            const std::uint16_t* runs = columnRuns_.data();
            switch (bytesPerPixel_) {
                case 1:
                    expandRow<std::uint8_t>(source, runs, width, wholeScale_, pixelValues, target);
                    break;
                case 2:
                    expandRow<std::uint16_t>(source, runs, width, wholeScale_, pixelValues, target);
                    break;
                case 3:
                    expandRow<Pixel24>(source, runs, width, wholeScale_, pixelValues, target);
                    break;
                default:
                    expandRow<std::uint32_t>(source, runs, width, wholeScale_, pixelValues, target);
                    break;
            }
            // The rows that repeat this one are copies of it, already made.
            for (int r = 1; r < rows; ++r)
                std::memcpy(target + static_cast<std::ptrdiff_t>(r) * targetPitch, target,
                            rowBytes);
            target += static_cast<std::ptrdiff_t>(rows) * targetPitch;
        }
        source += sourcePitch;
    }
}
