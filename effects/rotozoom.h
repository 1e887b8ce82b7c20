// The rotozoomer: SaddleTexture turned and zoomed, built from one term per screen row and one
// per screen column, rendered at half horizontal resolution one frame ahead of the screen.
#pragma once

#include <array>
#include <cstdint>

#include "app/frame_buffer.h"

// Entry i = 32767 sin(2 pi (i + 1) / 255), rounded: a period of 255 in 256 entries.
extern const std::array<std::int32_t, 256> RotoSineTable;
// Entry i = 32767 cos(2 pi (i + 1) / 255), rounded; the ties at 84 and 169 go opposite ways.
extern const std::array<std::int32_t, 256> RotoCosineTable;
// Entry i = 2048 |cos(2 pi (i + 1) / 2048)|, rounded: texture scale, zooming in and out.
extern const std::array<std::int32_t, 2048> ZoomTable;

extern std::uint32_t rotoAngle;  // 0-255, into the two angle tables
extern std::uint32_t rotoZoom;   // 0-2047, into ZoomTable

// A pixel's texture index is the low 16 bits of its row term plus its column term.
extern std::int32_t RotoRowTable[kViewportWidth];
extern std::int32_t RotoColumnTable[kViewportWidth];
// The frame the last call rendered, shown by the next call.
extern std::uint8_t RotoBackBuffer[kViewportSize];

// Fills the row and column tables from rotoAngle and rotoZoom.
void buildRotoTables();
// Renders one frame into RotoBackBuffer from the two tables; follows buildRotoTables.
void renderRotoZoom();
