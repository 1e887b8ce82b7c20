#include "tools/assets/picture_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace {

struct Point {
    double x, y;
};

void setColour6(IndexedImage& image, int index, int red, int green, int blue) {
    image.palette[3 * index] = static_cast<std::uint8_t>(red * 4);
    image.palette[3 * index + 1] = static_cast<std::uint8_t>(green * 4);
    image.palette[3 * index + 2] = static_cast<std::uint8_t>(blue * 4);
}

// ---------------------------------------------------------------- the logo

// The title is drawn as thick round-ended strokes along a skeleton of lines
// and elliptic arcs, in a box 46 pixels high; y grows downward.
using Stroke = std::vector<Point>;

Stroke line(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

// From angle a0 to a1 in degrees, 0 pointing right and 90 down.
Stroke arc(double cx, double cy, double rx, double ry, double a0, double a1) {
    Stroke stroke;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * M_PI / 180.0;
        stroke.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return stroke;
}

struct Glyph {
    double width;
    std::vector<Stroke> strokes;
};

Glyph glyphFor(char letter) {
    switch (letter) {
        case 'S':
            return {24, {arc(12, 11.5, 12, 11.5, -25, -270), arc(12, 34.5, 12, 11.5, -90, 155)}};
        case 'P':
            return {22,
                    {line(0, 0, 0, 46), line(0, 0, 10, 0), arc(10, 12, 12, 12, -90, 90),
                     line(10, 24, 0, 24)}};
        case 'I':
            return {0, {line(0, 0, 0, 46)}};
        case 'R':
            return {23,
                    {line(0, 0, 0, 46), line(0, 0, 10, 0), arc(10, 12, 12, 12, -90, 90),
                     line(10, 24, 0, 24), line(10, 24, 23, 46)}};
        case 'A':
            return {32, {line(0, 46, 16, 0), line(16, 0, 32, 46), line(7, 34, 25, 34)}};
        case 'L':
            // The foot stops short of the advance, so that the L stands clear of the U.
            return {20, {line(0, 0, 0, 46), line(0, 46, 18, 46)}};
        case 'U':
            return {24, {line(0, 0, 0, 34), arc(12, 34, 12, 12, 180, 0), line(24, 34, 24, 0)}};
        case 'X':
            return {26, {line(0, 0, 26, 46), line(26, 0, 0, 46)}};
    }
    return {0, {}};
}

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Distance from a point to the nearest skeleton stroke.
struct Skeleton {
    std::vector<std::pair<Point, Point>> segments;

    double distance(Point p) const {
        double best = 1e9;
        for (const auto& [a, b] : segments) best = std::min(best, distanceToSegment(p, a, b));
        return best;
    }
};

constexpr const char* kTitle = "SPIRALUX";

Skeleton titleSkeleton(double left, double top, double gap, double slant) {
    Skeleton skeleton;
    double x = left;
    for (const char* c = kTitle; *c; ++c) {
        const Glyph glyph = glyphFor(*c);
        for (const Stroke& stroke : glyph.strokes)
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                // Leaning forward: the top of each letter shifts right.
                auto place = [&](Point q) {
                    return Point{x + q.x + (46 - q.y) * slant, top + q.y};
                };
                skeleton.segments.push_back({place(stroke[i - 1]), place(stroke[i])});
            }
        x += glyph.width + gap;
    }
    return skeleton;
}

}  // namespace

void fillSmallEnclosedHoles(IndexedImage& image, int smallerThan) {
    const int width = image.width, height = image.height;
    std::vector<bool> seen(image.indices.size(), false);
    std::vector<int> region, pending;
    for (int start = 0; start < width * height; ++start) {
        if (seen[start] || image.indices[start] != 0) continue;
        // One transparent region, four-connected: a pixel touching another only
        // at a corner is a speck of its own.
        region.clear();
        pending.assign(1, start);
        seen[start] = true;
        bool enclosed = true;
        std::array<int, 256> around{};
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            region.push_back(at);
            const int x = at % width, y = at / width;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) enclosed = false;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const int next = ny * width + nx;
                if (image.indices[next] != 0) {
                    ++around[image.indices[next]];
                } else if (!seen[next]) {
                    seen[next] = true;
                    pending.push_back(next);
                }
            }
        }
        if (!enclosed || static_cast<int>(region.size()) >= smallerThan) continue;
        // The colour that borders the hole most, the lower index on a tie.
        const auto fill = static_cast<std::uint8_t>(
            std::max_element(around.begin() + 1, around.end()) - around.begin());
        for (const int at : region) image.indices[at] = fill;
    }
}

// The letters' edge has to read on both band colours, and no one colour of the
// logo's can: its dark outline all but vanishes on the blue (1.05:1) and its
// middle shade on the green (1.03:1). So the outline and the extrusion are dark
// and a rim of the middle shade runs round them; each band sees one of the two
// (the rim at 1.58:1 on the blue, the outline at 1.60:1 on the green).
IndexedImage makeLogoImage() {
    constexpr int kWidth = 320, kHeight = 80;
    constexpr double kHalfStroke = 6.0, kOutline = 1.5, kRim = 1.0;
    constexpr double kShadowX = 2.0, kShadowY = 3.0;
    IndexedImage logo;
    logo.width = kWidth;
    logo.height = kHeight;
    logo.indices.assign(kWidth * kHeight, 0);
    setColour6(logo, 1, 15, 23, 34);
    setColour6(logo, 2, 24, 36, 53);
    setColour6(logo, 3, 9, 15, 22);
    logo.paletteCount = 4;

    const Skeleton title = titleSkeleton(16, 9, 15, 0.18);
    const auto depth = [&](double x, double y) { return title.distance({x, y}) - kHalfStroke; };
    // How far a point lies outside the letters and their extrusion, the letters
    // pushed back toward the lower right.
    const auto extruded = [&](double x, double y) {
        double nearest = depth(x, y);
        for (double t : {0.5, 1.0})
            nearest = std::min(nearest, depth(x - t * kShadowX, y - t * kShadowY));
        return nearest;
    };
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            std::uint8_t value = 0;
            if (depth(x, y) <= 0) {
                // Light faces, with a thin bevel in the middle shade on the edges away
                // from the light.
                value = depth(x + 1, y + 1) > 0 ? 1 : 2;
            } else if (const double d = extruded(x, y); d <= kOutline) {
                value = 3;
            } else if (d <= kOutline + kRim) {
                value = 1;
            }
            logo.indices[py * kWidth + px] = value;
        }
    // Where outlines and rims meet they can close round a pixel or three the
    // rule above leaves clear; the rings would show through as specks.
    fillSmallEnclosedHoles(logo, 10);
    return logo;
}

// ------------------------------------------------------------- the picture

namespace {

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(double k, Vec a) {
    return {k * a.x, k * a.y, k * a.z};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec normalised(Vec a) {
    return (1.0 / std::sqrt(dot(a, a))) * a;
}

// A run of palette entries shading one material from dark to light, its
// colours interpolated between keys.
struct Ramp {
    int first, count;
};

struct Key {
    double at;
    double red, green, blue;
};

void fillRamp(IndexedImage& image, Ramp ramp, const std::vector<Key>& keys) {
    for (int i = 0; i < ramp.count; ++i) {
        const double t = static_cast<double>(i) / (ramp.count - 1);
        std::size_t k = 1;
        while (k + 1 < keys.size() && keys[k].at < t) ++k;
        const Key &a = keys[k - 1], &b = keys[k];
        const double f = std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0);
        setColour6(image, ramp.first + i,
                   static_cast<int>(std::lround(a.red + f * (b.red - a.red))),
                   static_cast<int>(std::lround(a.green + f * (b.green - a.green))),
                   static_cast<int>(std::lround(a.blue + f * (b.blue - a.blue))));
    }
}

// Ordered dithering hides the steps between neighbouring ramp entries.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

std::uint8_t shade(Ramp ramp, double intensity, int px, int py) {
    const double threshold = (kBayer[py & 3][px & 3] + 0.5) / 16.0;
    const int level = static_cast<int>(
        std::floor(std::clamp(intensity, 0.0, 1.0) * (ramp.count - 1) + threshold));
    return static_cast<std::uint8_t>(ramp.first + std::clamp(level, 0, ramp.count - 1));
}

constexpr Ramp kPlanetRamp{11, 100};
constexpr Ramp kRingRamp{111, 50};
constexpr Ramp kMoonRamp{161, 16};

// A ringed planet lit from the left, seen from slightly above its rings, with
// a small moon and a few stars. Orthographic view along -z, y upward.
struct Planet {
    double radius = 54;
    double ringInner = 70, ringOuter = 121;
    Vec pole = normalised(
        {-std::sin(0.38) * std::cos(0.36), std::cos(0.38) * std::cos(0.36), std::sin(0.36)});
    Vec light = normalised({-0.75, 0.38, 0.5});

    static bool inRingGap(double u) { return u > 0.58 && u < 0.635; }

    // Brightness of the ring material at a distance from the centre; 0 in the gap.
    static double ringAlbedo(double u) {
        if (u < 0 || u > 1 || inRingGap(u)) return 0;
        double albedo = u < 0.16 ? 0.32 + u : u < 0.58 ? 0.86 : u < 0.96 ? 0.66 : 0.3;
        albedo += 0.07 * std::sin(u * 61.0) + 0.04 * std::sin(u * 23.0 + 1.0);
        if (u > 0.86 && u < 0.885) albedo *= 0.35;  // a dark lane in the outer ring
        return std::clamp(albedo, 0.05, 1.0);
    }

    double ringU(Vec p) const {
        return (std::sqrt(dot(p, p)) - ringInner) / (ringOuter - ringInner);
    }
    double ringAt(Vec p) const { return ringAlbedo(ringU(p)); }

    // The ring plane's point seen at (x, y).
    Vec ringPointAt(double x, double y) const {
        return {x, y, -(pole.x * x + pole.y * y) / pole.z};
    }

    // The ring material averaged over the pixel centred on (x, y), 4x4 samples
    // on the ring (the gap counts as black): seen nearly edge-on the dark lane
    // and the narrow bands are thinner than a pixel, and a single sample breaks
    // them into dots.
    double ringOverPixel(double x, double y) const {
        double sum = 0;
        int samples = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const double u = ringU(ringPointAt(x + (sx - 1.5) / 4, y + (sy - 1.5) / 4));
                if (u < 0 || u > 1) continue;
                sum += ringAlbedo(u);
                ++samples;
            }
        return samples > 0 ? sum / samples : 0;
    }

    bool inPlanetShadow(Vec p) const {
        const double b = dot(p, light), c = dot(p, p) - radius * radius;
        const double disc = b * b - c;
        return disc > 0 && -b - std::sqrt(disc) > 0;
    }

    // Light left by the rings on their way to a point of the planet.
    double ringShadow(Vec p) const {
        const double t = -dot(pole, p) / dot(pole, light);
        if (t <= 0) return 1.0;
        return 1.0 - 0.75 * ringAt(p + t * light);
    }

    double surface(Vec n) const {
        const Vec east = normalised(cross(pole, {0, 0, 1}));
        const Vec north = cross(east, pole);
        const double lat = std::asin(std::clamp(dot(n, pole), -1.0, 1.0));
        const double lon = std::atan2(dot(n, north), dot(n, east));
        double albedo = 0.74 + 0.15 * std::sin(11.0 * lat + 1.3 * std::sin(3.0 * lat)) +
                        0.06 * std::sin(29.0 * lat + 0.9 * std::sin(3.0 * lon + 6.0 * lat));
        // A great storm in the southern bands.
        const double dl = (lat + 0.42) / 0.09, dn = (lon - 0.35) / 0.22;
        const double storm = dl * dl + dn * dn;
        if (storm < 1.0) albedo += storm > 0.55 ? -0.2 : 0.18 * (1.0 - storm);
        return albedo;
    }
};

}  // namespace

IndexedImage makePictureImage() {
    constexpr int kWidth = 256, kHeight = 200;
    IndexedImage picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.indices.assign(kWidth * kHeight, 0);
    fillRamp(picture, kPlanetRamp,
             {{0, 2, 2, 6},
              {0.15, 10, 4, 9},
              {0.35, 27, 10, 8},
              {0.55, 43, 21, 8},
              {0.75, 55, 37, 16},
              {0.9, 62, 50, 31},
              {1, 63, 60, 47}});
    fillRamp(picture, kRingRamp,
             {{0, 3, 4, 9},
              {0.35, 16, 18, 25},
              {0.65, 34, 34, 37},
              {0.85, 48, 46, 42},
              {1, 61, 59, 52}});
    fillRamp(picture, kMoonRamp,
             {{0, 4, 4, 9}, {0.5, 24, 26, 33}, {0.9, 49, 51, 57}, {1, 62, 62, 63}});
    // The colours the picture is shown over: the two band colours.
    for (int i = 222; i <= 238; ++i) setColour6(picture, i, 10, 25, 15);
    for (int i = 239; i <= 255; ++i) setColour6(picture, i, 5, 15, 30);

    const Planet planet;
    std::vector<double> ringEdgeLight(kWidth * kHeight, -1.0);  // -1 off the ring
    const Vec moonCentre{-92, 64, 200};
    constexpr double kMoonRadius = 13;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            const double x = px + 0.5 - kWidth / 2.0, y = kHeight / 2.0 - (py + 0.5);
            std::uint8_t& out = picture.indices[py * kWidth + px];

            const double mx = x - moonCentre.x, my = y - moonCentre.y;
            if (mx * mx + my * my < kMoonRadius * kMoonRadius) {
                const Vec n{mx / kMoonRadius, my / kMoonRadius,
                            std::sqrt(1 - (mx * mx + my * my) / (kMoonRadius * kMoonRadius))};
                double albedo = 0.8;
                // Craters over the lit half: a bright rim round a darker floor whose
                // wall away from the light catches it.
                const struct {
                    Vec centre;
                    double radius;
                } craters[] = {{{-0.3, 0.4, 0.87}, 0.24},   {{-0.62, 0.05, 0.78}, 0.2},
                               {{-0.35, -0.3, 0.89}, 0.17}, {{-0.1, 0.78, 0.62}, 0.18},
                               {{0.1, 0.12, 0.99}, 0.15},   {{-0.78, 0.48, 0.4}, 0.16},
                               {{-0.1, -0.6, 0.79}, 0.19}};
                for (const auto& crater : craters) {
                    const Vec c = normalised(crater.centre);
                    const double d = std::acos(std::clamp(dot(n, c), -1.0, 1.0));
                    if (d >= crater.radius) continue;
                    const Vec away = n + (-1.0 * dot(n, c)) * c;  // from the centre, on the surface
                    const double lightward =
                        dot(away, planet.light) / std::max(1e-9, std::sqrt(dot(away, away)));
                    albedo = d > 0.75 * crater.radius ? 0.95 : 0.55 - 0.25 * lightward;
                }
                out = shade(kMoonRamp, 0.04 + albedo * std::max(0.0, dot(n, planet.light)), px, py);
                continue;
            }

            double planetDepth = -1e9, ringDepth = -1e9;
            if (x * x + y * y < planet.radius * planet.radius)
                planetDepth = std::sqrt(planet.radius * planet.radius - x * x - y * y);
            const Vec ringPoint = planet.ringPointAt(x, y);
            const double ring = planet.ringAt(ringPoint);
            if (ring > 0) ringDepth = ringPoint.z;

            if (ringDepth > planetDepth) {
                double lit = 0.3 + 0.7 * std::fabs(dot(planet.pole, planet.light));
                if (planet.inPlanetShadow(ringPoint)) lit = 0.1;
                // An edge pixel takes the material at the edge itself, so the rim is one
                // steady line however the bands inside run.
                const double u = planet.ringU(ringPoint);
                ringEdgeLight[py * kWidth + px] = Planet::ringAlbedo(u < 0.5 ? 0.0 : 1.0) * lit;
                out = shade(kRingRamp, planet.ringOverPixel(x, y) * lit, px, py);
            } else if (planetDepth < -1e8 && Planet::inRingGap(planet.ringU(ringPoint))) {
                out = kRingRamp.first;  // empty space seen through the gap
            } else if (planetDepth > -1e9) {
                const Vec p{x, y, planetDepth};
                const Vec n = (1.0 / planet.radius) * p;
                const double diffuse = std::max(0.0, dot(n, planet.light));
                // A thin lit haze at the rim.
                const double rim =
                    std::pow(1.0 - n.z, 3.0) * 0.3 * std::max(0.0, dot(n, planet.light) + 0.25);
                const double intensity =
                    0.03 + planet.surface(n) * std::pow(diffuse, 0.85) * planet.ringShadow(p) + rim;
                out = shade(kPlanetRamp, intensity, px, py);
            }
        }

    // Where the ring meets the sky a dithered pixel stands alone against the bands:
    // the ring's outermost pixels take the edge's shade, undithered.
    const auto sky = [&](int px, int py) {
        return px < 0 || px >= kWidth || py < 0 || py >= kHeight ||
               picture.indices[py * kWidth + px] == 0;
    };
    std::vector<std::uint8_t> smoothed = picture.indices;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            const double light = ringEdgeLight[py * kWidth + px];
            if (light < 0) continue;
            if (sky(px - 1, py) || sky(px + 1, py) || sky(px, py - 1) || sky(px, py + 1)) {
                const int level = static_cast<int>(std::lround(light * (kRingRamp.count - 1)));
                smoothed[py * kWidth + px] = static_cast<std::uint8_t>(
                    kRingRamp.first + std::clamp(level, 0, kRingRamp.count - 1));
            }
        }
    picture.indices = smoothed;

    // Stars on empty sky: a white core with four points that fade outward, long
    // on the three large stars, one pixel on the rest. A lone pixel or two over
    // the rays reads as a speck of dust; the cross reads as a star.
    struct Star {
        int x, y;
        bool large;
    };
    const Star stars[] = {{236, 18, true},   {18, 160, true},   {214, 146, true}, {70, 10, false},
                          {242, 178, false}, {150, 188, false}, {12, 96, false},  {176, 8, false}};
    const auto plot = [&](int px, int py, int level) {
        if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return;
        std::uint8_t& out = picture.indices[py * kWidth + px];
        if (out == 0) out = static_cast<std::uint8_t>(kMoonRamp.first + level);
    };
    const int white = kMoonRamp.count - 1;
    constexpr int kLargePoints[] = {white - 1, white - 3, white - 6};
    constexpr int kSmallPoints[] = {white - 4};
    for (const Star& star : stars) {
        plot(star.x, star.y, white);
        const std::span<const int> points =
            star.large ? std::span<const int>(kLargePoints) : std::span<const int>(kSmallPoints);
        for (std::size_t d = 0; d < points.size(); ++d) {
            const int r = static_cast<int>(d) + 1;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                plot(star.x + r * dx, star.y + r * dy, points[d]);
        }
    }
    return picture;
}
