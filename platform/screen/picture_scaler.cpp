#include "platform/screen/picture_scaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define DEMO_SCALER_SSE2 1
#endif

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

#if DEMO_SCALER_SSE2
// Four 32-bit pixels at a whole scale up to 4: the four looked up into one
// register and spread by shuffles, a 16-byte store for every four target
// pixels instead of one store each.
template <int kScale>
void expandWhole32(const std::uint8_t* source, int width, const std::uint32_t* values,
                   std::uint8_t* target) {
    auto* out = reinterpret_cast<__m128i*>(target);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_set_epi32(
            static_cast<int>(values[source[x + 3]]), static_cast<int>(values[source[x + 2]]),
            static_cast<int>(values[source[x + 1]]), static_cast<int>(values[source[x]]));
        if constexpr (kScale == 1) {
            _mm_storeu_si128(out++, v);
        } else if constexpr (kScale == 2) {
            _mm_storeu_si128(out++, _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(out++, _mm_unpackhi_epi32(v, v));
        } else if constexpr (kScale == 3) {
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            static_assert(kScale == 4);
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_storeu_si128(out++, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    expandRowByWholeScale<std::uint32_t, kScale>(source + x, width - x, values,
                                                 reinterpret_cast<std::uint8_t*>(out));
}

// 32-bit pixels at any runs up to 4 * kVectors: each pixel stored whole
// kVectors registers wide and the next one started where its run ends, so
// it overwrites what ran over. The row needs 16 * kVectors bytes of room
// after its end.
template <int kVectors>
void expandRuns32(const std::uint8_t* source, const std::uint16_t* runs, int width,
                  const std::uint32_t* values, std::uint8_t* target) {
    auto* out = reinterpret_cast<std::uint32_t*>(target);
    const auto put = [&out](std::uint32_t value, int run) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        for (int k = 0; k < kVectors; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + k, v);
        out += run;
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const std::uint32_t a = values[source[x]], b = values[source[x + 1]],
                            c = values[source[x + 2]], d = values[source[x + 3]];
        put(a, runs[x]);
        put(b, runs[x + 1]);
        put(c, runs[x + 2]);
        put(d, runs[x + 3]);
    }
    for (; x < width; ++x) put(values[source[x]], runs[x]);
}

// Writes a finished row past the caches: plain stores up to the target's
// first 16-byte boundary and after its last, streaming ones between.
void streamRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
    head = std::min(head, bytes);
    std::memcpy(to, from, head);
    to += head;
    from += head;
    bytes -= head;
    auto* out = reinterpret_cast<__m128i*>(to);
    const auto* in = reinterpret_cast<const __m128i*>(from);
    for (; bytes >= 64; bytes -= 64, out += 4, in += 4) {
        _mm_stream_si128(out, _mm_loadu_si128(in));
        _mm_stream_si128(out + 1, _mm_loadu_si128(in + 1));
        _mm_stream_si128(out + 2, _mm_loadu_si128(in + 2));
        _mm_stream_si128(out + 3, _mm_loadu_si128(in + 3));
    }
    for (; bytes >= 16; bytes -= 16) _mm_stream_si128(out++, _mm_loadu_si128(in++));
    std::memcpy(out, in, bytes);
}
#endif

// The longest run the register-wide expansion takes (four registers).
constexpr int kLongestWideRun = 16;
// Room after a scratch row for the register-wide stores, and before it to align it.
constexpr std::size_t kScratchOverrun = 4 * kLongestWideRun;
constexpr std::size_t kScratchAlignment = 64;

void expandRow32(const std::uint8_t* source, const std::uint16_t* runs, int width, int wholeScale,
                 int longestRun, const std::uint32_t* values, std::uint8_t* target) {
#if DEMO_SCALER_SSE2
    switch (wholeScale) {
        case 1:
            return expandWhole32<1>(source, width, values, target);
        case 2:
            return expandWhole32<2>(source, width, values, target);
        case 3:
            return expandWhole32<3>(source, width, values, target);
        case 4:
            return expandWhole32<4>(source, width, values, target);
        default:
            break;
    }
    if (longestRun <= 4) return expandRuns32<1>(source, runs, width, values, target);
    if (longestRun <= 8) return expandRuns32<2>(source, runs, width, values, target);
    if (longestRun <= kLongestWideRun) return expandRuns32<4>(source, runs, width, values, target);
#else
    (void)longestRun;
#endif
    expandRow<std::uint32_t>(source, runs, width, wholeScale, values, target);
}

}  // namespace

void PictureScaler::setGeometry(int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight, int bytesPerPixel, Stores stores) {
    sourceWidth_ = sourceWidth;
    bytesPerPixel_ = bytesPerPixel;
    stores_ = stores;
    columnRuns_ = runsOf(sourceWidth, targetWidth);
    rowRuns_ = runsOf(sourceHeight, targetHeight);
    const bool allEqual =
        !columnRuns_.empty() && std::all_of(columnRuns_.begin(), columnRuns_.end(),
                                            [&](std::uint16_t r) { return r == columnRuns_[0]; });
    wholeScale_ = allEqual ? columnRuns_[0] : 0;
    longestRun_ =
        columnRuns_.empty() ? 0 : *std::max_element(columnRuns_.begin(), columnRuns_.end());
    rowBytes_ = 0;
    for (std::uint16_t run : columnRuns_) rowBytes_ += run;
    rowBytes_ *= static_cast<std::size_t>(bytesPerPixel_);
    scratch_.assign(kScratchAlignment + rowBytes_ + kScratchOverrun, 0);
}

std::uint8_t* PictureScaler::scratchRow() {
    const auto start = reinterpret_cast<std::uintptr_t>(scratch_.data());
    return scratch_.data() + ((kScratchAlignment - start % kScratchAlignment) % kScratchAlignment);
}

void PictureScaler::draw(const std::uint8_t* source, int sourcePitch,
                         const std::uint32_t pixelValues[256], std::uint8_t* target,
                         int targetPitch) {
    std::uint8_t* const row = scratchRow();
    const int width = sourceWidth_;
    const std::uint16_t* runs = columnRuns_.data();
    for (std::uint16_t rows : rowRuns_) {
        if (rows > 0) {
            switch (bytesPerPixel_) {
                case 1:
                    expandRow<std::uint8_t>(source, runs, width, wholeScale_, pixelValues, row);
                    break;
                case 2:
                    expandRow<std::uint16_t>(source, runs, width, wholeScale_, pixelValues, row);
                    break;
                case 3:
                    expandRow<Pixel24>(source, runs, width, wholeScale_, pixelValues, row);
                    break;
                default:
                    expandRow32(source, runs, width, wholeScale_, longestRun_, pixelValues, row);
                    break;
            }
            // Each target row written once, from the row in the cache; never
            // read back from the target, whose lines are cold.
            for (int r = 0; r < rows; ++r) {
#if DEMO_SCALER_SSE2
                if (stores_ == Stores::streaming) {
                    streamRow(target, row, rowBytes_);
                } else {
                    std::memcpy(target, row, rowBytes_);
                }
#else
                std::memcpy(target, row, rowBytes_);
#endif
                target += targetPitch;
            }
        }
        source += sourcePitch;
    }
#if DEMO_SCALER_SSE2
    // The streamed rows reach memory before whoever is told next reads them.
    if (stores_ == Stores::streaming) _mm_sfence();
#endif
}

namespace {

// The positions in `row` (of `width` bytes) whose byte is one of the
// `count` indices, handed to `at` in order.
template <typename At>
void forEachIndexIn(const std::uint8_t* row, int width, const std::uint8_t* indices, int count,
                    const bool* marked, At at) {
    int x = 0;
#if DEMO_SCALER_SSE2
    __m128i wanted[PictureScaler::kMostIndices];
    for (int i = 0; i < count; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(indices[i]));
    for (; x + 16 <= width; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        __m128i hit = _mm_cmpeq_epi8(bytes, wanted[0]);
        for (int i = 1; i < count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, wanted[i]));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1)
            at(x + __builtin_ctz(mask));
    }
#else
    (void)indices;
    (void)count;
#endif
    for (; x < width; ++x)
        if (marked[row[x]]) at(x);
}

}  // namespace

void PictureScaler::drawIndices(const std::uint8_t* source, int sourcePitch,
                                const std::uint32_t pixelValues[256], const std::uint8_t* indices,
                                int count, std::uint8_t* target, int targetPitch) {
    if (count <= 0) return;
    if (count > kMostIndices) return draw(source, sourcePitch, pixelValues, target, targetPitch);
    switch (bytesPerPixel_) {
        case 1:
            return redrawIndices<std::uint8_t>(source, sourcePitch, pixelValues, indices, count,
                                               target, targetPitch);
        case 2:
            return redrawIndices<std::uint16_t>(source, sourcePitch, pixelValues, indices, count,
                                                target, targetPitch);
        case 3:
            return redrawIndices<Pixel24>(source, sourcePitch, pixelValues, indices, count, target,
                                          targetPitch);
        default:
            return redrawIndices<std::uint32_t>(source, sourcePitch, pixelValues, indices, count,
                                                target, targetPitch);
    }
}

template <typename Pixel>
void PictureScaler::redrawIndices(const std::uint8_t* source, int sourcePitch,
                                  const std::uint32_t pixelValues[256], const std::uint8_t* indices,
                                  int count, std::uint8_t* target, int targetPitch) {
    bool marked[256] = {};
    for (int i = 0; i < count; ++i) marked[indices[i]] = true;
    // Where each source column starts in a target row, in bytes.
    columnStarts_.resize(columnRuns_.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < columnRuns_.size(); ++i) {
        columnStarts_[i] = static_cast<std::uint32_t>(start);
        start += columnRuns_[i] * sizeof(Pixel);
    }
    hits_.resize(static_cast<std::size_t>(sourceWidth_));
    // Four-byte pixels at four-byte addresses, as in a pixmap, pass the caches by.
    [[maybe_unused]] const bool stream =
        stores_ == Stores::streaming && sizeof(Pixel) == 4 &&
        (reinterpret_cast<std::uintptr_t>(target) | static_cast<unsigned>(targetPitch)) % 4 == 0;
    for (std::uint16_t rows : rowRuns_) {
        std::size_t found = 0;
        if (rows > 0)
            forEachIndexIn(source, sourceWidth_, indices, count, marked,
                           [&](int x) { hits_[found++] = static_cast<std::uint16_t>(x); });
        // Target row by target row, left to right, as the lines lie in memory.
        std::uint8_t* line = target;
        for (int r = 0; found && r < rows; ++r, line += targetPitch)
            for (std::size_t h = 0; h < found; ++h) {
                const std::size_t x = hits_[h];
                const Pixel pixel = pixelOf<Pixel>(pixelValues[source[x]]);
                std::uint8_t* out = line + columnStarts_[x];
                for (int c = 0; c < columnRuns_[x]; ++c, out += sizeof(Pixel)) {
#if DEMO_SCALER_SSE2
                    // Four bytes at a time past the caches: a quarter less
                    // of the main thread's time than plain stores (which
                    // fetch each line first) and than whole lines streamed
                    // from an expanded row.
                    if constexpr (sizeof(Pixel) == 4) {
                        if (stream) {
                            _mm_stream_si32(reinterpret_cast<int*>(out), static_cast<int>(pixel));
                            continue;
                        }
                    }
#endif
                    std::memcpy(out, &pixel, sizeof(Pixel));
                }
            }
        target += static_cast<std::ptrdiff_t>(rows) * targetPitch;
        source += sourcePitch;
    }
#if DEMO_SCALER_SSE2
    if (stream) _mm_sfence();
#endif
}
