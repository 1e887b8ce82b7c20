// Reading and writing 8-bit indexed PNG files: the editable form of the
// show's pictures, and the form the capture tool writes frames in.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;        // width * height, row by row
    std::array<std::uint8_t, 768> palette{};  // 8-bit red, green, blue per entry
    int paletteCount = 256;                   // entries stored in the file
    int transparentIndex = -1;                // the one see-through entry, or none
};

// Throws std::runtime_error with the reason when the file cannot be read or
// is not an indexed PNG; indices of fewer than 8 bits are widened.
IndexedImage readIndexedPng(const std::string& path);

// Writes atomically: a temporary file renamed into place, so a failed write
// never leaves a partial file under the name. Throws std::runtime_error with
// the reason.
void writeIndexedPng(const std::string& path, const IndexedImage& image);
// Writes the image to an open file. False when a write failed; errno then
// holds the reason the system gave.
bool writeIndexedPng(std::FILE* file, const IndexedImage& image);
