// Turns an asset into C++ source at build time.
//
//   asset-embed bytes   FILE SYMBOL OUTDIR   the file's bytes: SYMBOL, SYMBOLSize
//   asset-embed indexed FILE SYMBOL OUTDIR   an indexed PNG: SYMBOL (the indices),
//                                            SYMBOLWidth, SYMBOLHeight, SYMBOLPalette
//                                            (768 bytes, 8-bit components)
//   asset-embed icon    FILE SYMBOL OUTDIR   a square indexed PNG as one block:
//                                            the indices, then the 768-byte palette
//   asset-embed palette FILE SYMBOL OUTDIR   an indexed PNG's palette as a show
//                                            Palette, const Palette SYMBOL (6-bit
//                                            components: the file's divided by 4)
//   asset-embed ico     FILE SYMBOL OUTDIR   a square indexed PNG as a Windows icon
//                                            file OUTDIR/SYMBOL.ico (256 colours, opaque)
// Writes OUTDIR/SYMBOL.h and OUTDIR/SYMBOL.cpp (ico: only OUTDIR/SYMBOL.ico).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/png_io.h"

namespace {

void writeArray(std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    out << "alignas(16) extern const unsigned char " << name << "[" << bytes.size() << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<int>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One 8-bit image in the icon file format: a directory of one entry, then a
// bitmap header, the palette, the pixel rows bottom-up and an all-clear mask.
std::vector<std::uint8_t> iconFile(const IndexedImage& image) {
    if (image.width != image.height || image.width > 256)
        throw std::runtime_error("an icon must be square and at most 256 pixels wide");
    const std::uint32_t size = static_cast<std::uint32_t>(image.width);
    const std::uint32_t pixelRow = (size + 3) / 4 * 4;
    const std::uint32_t maskRow = (size + 31) / 32 * 4;
    const std::uint32_t headerSize = 40, paletteSize = 256 * 4;
    const std::uint32_t imageSize = headerSize + paletteSize + size * pixelRow + size * maskRow;
    std::vector<std::uint8_t> out;
    putLittleEndian(out, 0, 2);  // reserved
    putLittleEndian(out, 1, 2);  // an icon
    putLittleEndian(out, 1, 2);  // one image
    putLittleEndian(out, size % 256, 1);
    putLittleEndian(out, size % 256, 1);
    putLittleEndian(out, 0, 1);  // 256 colours
    putLittleEndian(out, 0, 1);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 8, 2);  // bits per pixel
    putLittleEndian(out, imageSize, 4);
    putLittleEndian(out, 22, 4);  // the image follows the directory
    putLittleEndian(out, headerSize, 4);
    putLittleEndian(out, size, 4);
    putLittleEndian(out, 2 * size, 4);  // the pixel rows and the mask rows
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 8, 2);
    putLittleEndian(out, 0, 4);  // uncompressed
    putLittleEndian(out, imageSize - headerSize - paletteSize, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 256, 4);
    putLittleEndian(out, 0, 4);
    for (int i = 0; i < 256; ++i) {
        out.push_back(image.palette[3 * i + 2]);
        out.push_back(image.palette[3 * i + 1]);
        out.push_back(image.palette[3 * i]);
        out.push_back(0);
    }
    for (std::uint32_t row = size; row-- > 0;) {
        const auto first = image.indices.begin() + static_cast<std::ptrdiff_t>(row * size);
        out.insert(out.end(), first, first + size);
        out.resize(out.size() + pixelRow - size, 0);
    }
    out.resize(out.size() + size * maskRow, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: asset-embed bytes|indexed|icon|palette|ico FILE SYMBOL OUTDIR\n";
        return 2;
    }
    const std::string mode = argv[1], input = argv[2], symbol = argv[3], outDir = argv[4];
    try {
        if (mode == "ico") {
            const std::vector<std::uint8_t> icon = iconFile(readIndexedPng(input));
            std::ofstream out(outDir + "/" + symbol + ".ico", std::ios::binary);
            out.write(reinterpret_cast<const char*>(icon.data()),
                      static_cast<std::streamsize>(icon.size()));
            if (!out) throw std::runtime_error(outDir + ": cannot write");
            return 0;
        }
        std::ofstream header(outDir + "/" + symbol + ".h");
        std::ofstream source(outDir + "/" + symbol + ".cpp");
        header << "// Made from " << input << " at build time.\n#pragma once\n#include <cstdint>\n";
        source << "#include \"data/" << symbol << ".h\"\n";
        if (mode == "bytes") {
            std::ifstream in(input, std::ios::binary);
            if (!in) throw std::runtime_error(input + ": cannot open");
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            header << "extern const unsigned char " << symbol << "[" << bytes.size() << "];\n"
                   << "constexpr std::uint32_t " << symbol << "Size = " << bytes.size() << ";\n";
            writeArray(source, symbol, bytes);
        } else if (mode == "indexed" || mode == "icon") {
            IndexedImage image = readIndexedPng(input);
            std::vector<std::uint8_t> palette(image.palette.begin(), image.palette.end());
            if (mode == "indexed") {
                header << "extern const unsigned char " << symbol << "[" << image.indices.size()
                       << "];\nconstexpr int " << symbol << "Width = " << image.width
                       << ";\nconstexpr int " << symbol << "Height = " << image.height
                       << ";\nextern const unsigned char " << symbol << "Palette[768];\n";
                writeArray(source, symbol, image.indices);
                writeArray(source, symbol + "Palette", palette);
            } else {
                if (image.width != image.height) throw std::runtime_error(input + ": not square");
                std::vector<std::uint8_t> block = image.indices;
                block.insert(block.end(), palette.begin(), palette.end());
                header << "extern const unsigned char " << symbol << "[" << block.size() << "];\n"
                       << "constexpr std::uint32_t " << symbol << "Size = " << block.size()
                       << ";\n";
                writeArray(source, symbol, block);
            }
        } else if (mode == "palette") {
            const IndexedImage image = readIndexedPng(input);
            header << "#include \"app/frame_buffer.h\"\nextern const Palette " << symbol << ";\n";
            source << "alignas(16) const Palette " << symbol << " = {{";
            for (std::size_t i = 0; i < image.palette.size(); ++i) {
                if (image.palette[i] % 4 != 0)
                    throw std::runtime_error(input + ": palette component not a multiple of 4");
                if (i % 24 == 0) source << "\n";
                source << image.palette[i] / 4 << ",";
            }
            source << "\n}};\n";
        } else {
            throw std::runtime_error("unknown mode " + mode);
        }
        if (!header || !source) throw std::runtime_error(outDir + ": cannot write");
    } catch (const std::exception& error) {
        std::cerr << "asset-embed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
