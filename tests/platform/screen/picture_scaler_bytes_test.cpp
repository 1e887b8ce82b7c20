// The scaler's output, byte for byte, at every scale and screen format it
// serves and with either kind of store: equal to the plain nearest-neighbour
// rule, and for the show's own sizes equal to hashes of what the scaler drew
// before its rows were expanded once and streamed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/picture_place.h"
#include "platform/screen/picture_scaler.h"

namespace {

struct Geometry {
    int sourceWidth, sourceHeight;
    int targetWidth, targetHeight;
};

// The picture into the rectangles placePicture gives the usual screens at
// either scale, and
// small odd-sized sources at runs the show's screens do not reach (up to
// 19, and shrinking), with rows whose length is not a multiple of four.
std::vector<Geometry> geometries() {
    std::vector<Geometry> list;
    const int screens[][2] = {{320, 240},   {640, 480},   {800, 600},   {1000, 700},
                              {1024, 768},  {1280, 1024}, {1366, 768},  {1600, 1200},
                              {1920, 1080}, {2560, 1440}, {3840, 2160}, {300, 200}};
    for (const auto& screen : screens)
        for (const PictureScale scale : {PictureScale::integer, PictureScale::fill}) {
            const PictureRect rect = placePicture(screen[0], screen[1], 320, 240, scale);
            list.push_back({320, 240, rect.width, rect.height});
        }
    const int small[][2] = {{7, 5},   {14, 10}, {21, 15},  {28, 20}, {35, 25},
                            {42, 30}, {50, 37}, {133, 95}, {5, 3}};
    for (const auto& size : small) list.push_back({7, 5, size[0], size[1]});
    return list;
}

std::vector<std::uint8_t> sourceOf(int width, int height) {
    std::vector<std::uint8_t> source(static_cast<std::size_t>(width * height));
    std::uint32_t state = 12345;
    for (std::uint8_t& index : source) {
        state = state * 1103515245u + 12345u;
        index = static_cast<std::uint8_t>(state >> 23);
    }
    return source;
}

// Every byte of a pixel different, so a byte out of place shows.
std::vector<std::uint32_t> valuesOf(int bytes) {
    std::vector<std::uint32_t> values(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t full =
            ((i ^ 0x5A) << 24) | ((255 - i) << 16) | ((i * 7) & 255) << 8 | i;
        values[i] = bytes == 4 ? full : full & ((1u << (8 * bytes)) - 1);
    }
    return values;
}

// One pixel in the screen's byte order, as the scaler's contract says.
void put(std::uint8_t* at, std::uint32_t value, int bytes) {
    if (bytes == 1) {
        *at = static_cast<std::uint8_t>(value);
    } else if (bytes == 2) {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(at, &v, 2);
    } else if (bytes == 3) {
        at[0] = static_cast<std::uint8_t>(value);
        at[1] = static_cast<std::uint8_t>(value >> 8);
        at[2] = static_cast<std::uint8_t>(value >> 16);
    } else {
        std::memcpy(at, &value, 4);
    }
}

constexpr std::uint8_t kUntouched = 0xA5;

// A target with the rectangle `offset` pixels in from the left and one row
// down, in rows `slack` bytes longer than it needs, the rest untouched.
struct Target {
    int pitch;
    int origin;
    std::vector<std::uint8_t> bytes;
    Target(const Geometry& g, int bytesPerPixel, int offset, int slack)
        : pitch((g.targetWidth + offset) * bytesPerPixel + slack),
          origin(pitch + offset * bytesPerPixel),
          bytes(static_cast<std::size_t>(pitch * (g.targetHeight + 2)), kUntouched) {}
};

// Target pixel (x, y) shows source pixel (x * sw / tw, y * sh / th).
Target byTheRule(const Geometry& g, int bytes, int offset, int slack,
                 const std::vector<std::uint8_t>& source,
                 const std::vector<std::uint32_t>& values) {
    Target t(g, bytes, offset, slack);
    for (int y = 0; y < g.targetHeight; ++y) {
        const std::uint8_t* row =
            source.data() +
            static_cast<std::ptrdiff_t>(std::int64_t{y} * g.sourceHeight / g.targetHeight) *
                g.sourceWidth;
        std::uint8_t* out = t.bytes.data() + t.origin + static_cast<std::ptrdiff_t>(y) * t.pitch;
        for (int x = 0; x < g.targetWidth; ++x)
            put(out + x * bytes, values[row[std::int64_t{x} * g.sourceWidth / g.targetWidth]],
                bytes);
    }
    return t;
}

Target byTheScaler(const Geometry& g, int bytes, int offset, int slack,
                   PictureScaler::Stores stores, const std::vector<std::uint8_t>& source,
                   const std::vector<std::uint32_t>& values) {
    Target t(g, bytes, offset, slack);
    PictureScaler scaler;
    scaler.setGeometry(g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight, bytes, stores);
    scaler.draw(source.data(), g.sourceWidth, values.data(), t.bytes.data() + t.origin, t.pitch);
    return t;
}

std::string nameOf(const Geometry& g, int bytes, int offset, PictureScaler::Stores stores) {
    return std::to_string(bytes * 8) + "-bit " + std::to_string(g.sourceWidth) + "x" +
           std::to_string(g.sourceHeight) + " to " + std::to_string(g.targetWidth) + "x" +
           std::to_string(g.targetHeight) + " at pixel " + std::to_string(offset) +
           (stores == PictureScaler::Stores::streaming ? ", streaming" : ", plain");
}

// Every byte of the target, the rectangle's and the untouched ones around
// it, as the rule has them: at every format, every geometry, both kinds of
// store, and with the rectangle on and off a 16-byte boundary.
TEST(PictureScalerBytes, EveryByteOfTheTargetFollowsTheNearestNeighbourRule) {
    for (const Geometry& g : geometries()) {
        const std::vector<std::uint8_t> source = sourceOf(g.sourceWidth, g.sourceHeight);
        for (int bytes = 1; bytes <= 4; ++bytes) {
            const std::vector<std::uint32_t> values = valuesOf(bytes);
            for (const auto& [offset, slack] :
                 {std::pair{0, 0}, std::pair{1, 7}, std::pair{3, 5}}) {
                const Target expected = byTheRule(g, bytes, offset, slack, source, values);
                for (const auto stores :
                     {PictureScaler::Stores::plain, PictureScaler::Stores::streaming}) {
                    const Target drawn =
                        byTheScaler(g, bytes, offset, slack, stores, source, values);
                    std::size_t first = 0;
                    while (first < drawn.bytes.size() &&
                           drawn.bytes[first] == expected.bytes[first])
                        ++first;
                    EXPECT_EQ(first, drawn.bytes.size())
                        << nameOf(g, bytes, offset, stores) << ": first wrong byte at row "
                        << first / static_cast<std::size_t>(drawn.pitch) << ", byte "
                        << first % static_cast<std::size_t>(drawn.pitch);
                }
            }
        }
    }
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// The show at 3 (1024x768) and 4.5 (1920x1080) in each format, hashed over
// the whole target: the scaler that wrote a row and copied it within the
// target drew exactly these.
TEST(PictureScalerBytes, ShowSizesDrawWhatTheyDrewBefore) {
    struct Case {
        Geometry geometry;
        int bytes;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {{320, 240, 960, 720}, 4, 3635811903344970795ull},
        {{320, 240, 960, 720}, 3, 6620203851531304015ull},
        {{320, 240, 960, 720}, 2, 16994839014925091695ull},
        {{320, 240, 960, 720}, 1, 11859681239643392907ull},
        {{320, 240, 1440, 1080}, 4, 3520719354078884455ull},
        {{320, 240, 1440, 1080}, 3, 12429603613259127833ull},
        {{320, 240, 1440, 1080}, 2, 12161312680276090975ull},
        {{320, 240, 1440, 1080}, 1, 16888084779748771629ull},
    };
    const std::vector<std::uint8_t> source = sourceOf(320, 240);
    for (const Case& c : cases)
        for (const auto stores : {PictureScaler::Stores::plain, PictureScaler::Stores::streaming}) {
            const Target drawn =
                byTheScaler(c.geometry, c.bytes, 1, 7, stores, source, valuesOf(c.bytes));
            EXPECT_EQ(fnv1a(drawn.bytes), c.hash) << nameOf(c.geometry, c.bytes, 1, stores);
        }
}

}  // namespace
