// The picture the show draws into, and the palettes that colour it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kScreenWidth = 320;
constexpr std::uint32_t kScreenHeight = 240;
constexpr std::uint32_t kFrameBufferSize = kScreenWidth * kScreenHeight;  // 76800

// Scenes draw into the 320x200 viewport that starts at row 20; the 20 rows
// above and below it stay 0, which is black in every palette.
constexpr std::uint32_t kViewportWidth = 320;
constexpr std::uint32_t kViewportHeight = 200;
constexpr std::uint32_t kViewportTopRow = 20;
constexpr std::uint32_t kViewportOffset = kViewportTopRow * kScreenWidth;  // 6400
constexpr std::uint32_t kViewportSize = kViewportWidth * kViewportHeight;  // 64000

// 256 entries of red, green, blue, each 0-63.
constexpr std::size_t kPaletteEntries = 256;
constexpr std::size_t kPaletteSize = kPaletteEntries * 3;  // 768
using Palette = std::array<std::uint8_t, kPaletteSize>;

// Allocated and cleared once at start-up, never freed.
extern std::uint8_t* frameBuffer;
