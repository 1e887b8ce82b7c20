// The maps, textures and composed pictures computed once at start-up, and the
// routines that compute them. After start-up they are only read.
#pragma once

#include <cstdint>

// Offset by one step: entry i holds 32767 times the sine or cosine of angle
// step i + 1 of 1024.
extern std::int16_t SineTable[1024], CosineTable[1024];

// 320x200 polar maps, band values 223-254 that the pattern scenes cycle.
extern std::uint8_t RingsMap[64000], RaysMap[64000], SpiralMap[64000];
// 160x100 polar maps holding tunnel texture coordinates: depth, angle, and their sum.
extern std::uint8_t TunnelRingsMap[16000], TunnelRaysMap[16000], TunnelSpiralMap[16000];

// Entry i is (i - 128) squared.
extern std::int32_t SquaresTable[256];
// 256x256 textures addressed by a 16-bit index: high byte the row, low byte the column.
extern std::uint8_t CircleTexture[65536], SaddleTexture[65536];

// RingsMap with the logo over rows 60-139; RaysMap with the picture over columns 32-287.
extern std::uint8_t LogoRingsImage[64000], PictureRaysImage[64000];

void generatePolarMaps(std::uint32_t width, std::uint32_t height, std::uint8_t* ringsMap,
                       std::uint8_t* raysMap, std::uint8_t* spiralMap);
void generateTunnelMaps(std::uint8_t* ringsMap, std::uint8_t* raysMap, std::uint8_t* spiralMap);
// Fills SquaresTable, then CircleTexture.
void generateCircleTexture();
// Needs SquaresTable, so runs after generateCircleTexture.
void generateSaddleTexture();
// Need RingsMap and RaysMap.
void composeLogoRings();
void composePictureRays();
