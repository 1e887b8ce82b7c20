#include "effects/tunnel_scenes.h"

#include <cstring>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/plasma.h"
#include "effects/scenes.h"

std::uint8_t TunnelBackBuffer[kViewportSize] = {};
std::uint8_t tunnelU = 0;
std::uint8_t tunnelV = 0;

namespace {

// A turning point of one colour component: from here to the next point the component moves
// in single steps spread evenly, the first right after this point and the last on the next
// one, so every listed plateau ends exactly where it is listed.
struct TurningPoint {
    int entry;
    int value;
};

template <std::size_t N>
constexpr void rampComponent(Palette& palette, int component, const TurningPoint (&points)[N]) {
    for (int entry = 0; entry <= points[0].entry; ++entry)
        palette[3 * entry + component] = static_cast<std::uint8_t>(points[0].value);
    for (std::size_t p = 0; p + 1 < N; ++p) {
        const TurningPoint from = points[p];
        const TurningPoint to = points[p + 1];
        const int length = to.entry - from.entry;
        const int direction = to.value > from.value ? 1 : -1;
        const int steps = (to.value - from.value) * direction;
        int value = from.value;
        int stepsTaken = 0;
        for (int offset = 1; offset <= length; ++offset) {
            const int nextStepAt =
                steps == 1 ? length : 1 + stepsTaken * (length - 1) / (steps - 1);
            if (stepsTaken < steps && offset == nextStepAt) {
                value += direction;
                ++stepsTaken;
            }
            palette[3 * (from.entry + offset) + component] = static_cast<std::uint8_t>(value);
        }
    }
}

constexpr TurningPoint kTunnelRed[] = {{0, 0},    {21, 0},   {48, 2},  {112, 6},
                                       {159, 11}, {161, 11}, {245, 0}, {255, 0}};
constexpr TurningPoint kTunnelGreen[] = {{0, 0},    {1, 0},    {48, 32}, {109, 12}, {114, 12},
                                         {159, 22}, {160, 22}, {250, 0}, {255, 0}};
constexpr TurningPoint kTunnelBlue[] = {{0, 0},    {2, 0},    {48, 29}, {49, 29}, {109, 13},
                                        {113, 13}, {160, 31}, {251, 0}, {255, 0}};

constexpr Palette makeTunnelPalette() {
    Palette palette{};
    rampComponent(palette, 0, kTunnelRed);
    rampComponent(palette, 1, kTunnelGreen);
    rampComponent(palette, 2, kTunnelBlue);
    return palette;
}

constexpr std::uint32_t kCellColumns = 160;
constexpr std::uint32_t kCellRows = 100;

// Depth picks the texture row and angle the column, each moved by an 8-bit offset that wraps;
// a subtracted offset arrives here as its negation.
void renderTunnel(const std::uint8_t* texture, const std::uint8_t* columnMap,
                  std::uint8_t rowOffset, std::uint8_t columnOffset) {
    const std::uint8_t* rowMap = TunnelRingsMap;
    std::uint8_t* top = TunnelBackBuffer;
    for (std::uint32_t j = 0; j < kCellRows; ++j, top += 2 * kViewportWidth) {
        // A row of cells in three passes: the texture indices, which the compiler can compute
        // many at a time; the look-ups, one by one; and the 2x2 cells, each texel doubled into
        // a pixel pair (the same two bytes in either byte order) on both pixel rows.
        std::uint16_t indices[kCellColumns];
        for (std::uint32_t i = 0; i < kCellColumns; ++i) {
            const auto row = static_cast<std::uint8_t>(rowMap[i] + rowOffset);
            const auto column = static_cast<std::uint8_t>(columnMap[i] + columnOffset);
            indices[i] = static_cast<std::uint16_t>(row << 8 | column);
        }
        std::uint8_t texels[kCellColumns];
        // Unrolled: a look-up is three instructions, the loop's own count and test two more.
#pragma GCC unroll 4
        for (std::uint32_t i = 0; i < kCellColumns; ++i) texels[i] = texture[indices[i]];
        std::uint8_t* bottom = top + kViewportWidth;
        for (std::uint32_t i = 0; i < kCellColumns; ++i) {
            const auto pair = static_cast<std::uint16_t>(texels[i] * 0x0101);
            std::memcpy(top + 2 * i, &pair, 2);
            std::memcpy(bottom + 2 * i, &pair, 2);
        }
        rowMap += kCellColumns;
        columnMap += kCellColumns;
    }
}

std::uint8_t negated(std::uint8_t offset) {
    return static_cast<std::uint8_t>(-offset);
}

// Shows the frame the previous call rendered, renders the next, then scrolls by the steps due.
void runTunnelScene(std::uint8_t* viewport, void (*render)()) {
    std::memcpy(viewport, TunnelBackBuffer, kViewportSize);
    render();
    tunnelU = static_cast<std::uint8_t>(tunnelU - 2 * stepCount);
    tunnelV = static_cast<std::uint8_t>(tunnelV - stepCount);
    stepCount = 0;
}

}  // namespace

constexpr Palette TunnelPalette = makeTunnelPalette();

void renderTunnelA() {
    renderTunnel(SaddleTexture, TunnelRaysMap, tunnelU, tunnelV);
}
void renderTunnelB() {
    renderTunnel(CircleTexture, TunnelSpiralMap, negated(tunnelU), tunnelV);
}
void renderTunnelC() {
    renderTunnel(CircleTexture, TunnelSpiralMap, negated(tunnelU), negated(tunnelV));
}
void renderPlasmaTunnel() {
    renderTunnel(PlasmaTexture, TunnelRaysMap, tunnelU, tunnelV);
}

void sceneTunnelPalette(std::uint8_t*) {
    stagePalette(TunnelPalette);
}

void sceneTunnelA(std::uint8_t* viewport) {
    runTunnelScene(viewport, renderTunnelA);
}
void sceneTunnelB(std::uint8_t* viewport) {
    runTunnelScene(viewport, renderTunnelB);
}
void sceneTunnelC(std::uint8_t* viewport) {
    runTunnelScene(viewport, renderTunnelC);
}

// The plasma runs the other way along the tunnel, and its phase moves with the frames.
void scenePlasmaTunnel(std::uint8_t* viewport) {
    std::memcpy(viewport, TunnelBackBuffer, kViewportSize);
    buildPlasmaTexture(plasmaSpeed);
    renderPlasmaTunnel();
    plasmaSpeed = stepCount;
    tunnelU = static_cast<std::uint8_t>(tunnelU + stepCount);
    tunnelV = static_cast<std::uint8_t>(tunnelV - stepCount);
    stepCount = 0;
}
