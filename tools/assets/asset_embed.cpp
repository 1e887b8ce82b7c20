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
//   asset-embed script  FILE SYMBOL OUTDIR   a text script (see data/text_script.txt):
//                                            SYMBOLWords (the words, each ended by 13),
//                                            SYMBOL (row and word of every entry),
//                                            SYMBOLLength
//   asset-embed ico     FILE SYMBOL OUTDIR   square indexed PNGs (FILE: paths separated by
//                                            commas) as the images of a Windows icon file
//                                            OUTDIR/SYMBOL.ico (256 colours, each PNG's
//                                            transparent entry see-through)
// Writes OUTDIR/SYMBOL.h and OUTDIR/SYMBOL.cpp (ico: only OUTDIR/SYMBOL.ico).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/assets/png_io.h"

namespace {

void writeArray(std::ostream& out, const std::string& name,
                const std::vector<std::uint8_t>& bytes) {
    out << "alignas(16) extern const unsigned char " << name << "[" << bytes.size() << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<int>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

struct ScriptEntry {
    long y;
    std::size_t wordOffset;
};

// Each line is "Y |WORD|" or "Y =N" (the stored word of entry N); lines
// starting with "--" and empty lines are skipped. Words are stored once each,
// in order, every one ended by a carriage return.
void readScript(const std::string& input, std::vector<std::uint8_t>& words,
                std::vector<ScriptEntry>& entries) {
    std::ifstream in(input);
    if (!in) throw std::runtime_error(input + ": cannot open");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos || line.rfind("--", 0) == 0) continue;
        const std::string where = input + ":" + std::to_string(number) + ": ";
        std::size_t pos = 0;
        long y = 0;
        try {
            y = std::stol(line, &pos);
        } catch (const std::exception&) {
            throw std::runtime_error(where + "expected a row number");
        }
        pos = line.find_first_not_of(' ', pos);
        if (pos != std::string::npos && line[pos] == '=') {
            std::size_t end = 0;
            unsigned long other = 0;
            try {
                other = std::stoul(line.substr(pos + 1), &end);
            } catch (const std::exception&) {
                throw std::runtime_error(where + "expected an entry number after =");
            }
            if (pos + 1 + end != line.size() || other >= entries.size())
                throw std::runtime_error(where + "=N must name an earlier entry");
            entries.push_back({y, entries[other].wordOffset});
            continue;
        }
        if (pos == std::string::npos || line[pos] != '|' || line.back() != '|' ||
            line.size() - pos < 2)
            throw std::runtime_error(where + "expected |WORD| or =N after the row");
        const std::string word = line.substr(pos + 1, line.size() - pos - 2);
        for (const char c : word)
            if (c < 32 || c > 126 || c == '|')
                throw std::runtime_error(where + "word holds a character the font lacks");
        entries.push_back({y, words.size()});
        words.insert(words.end(), word.begin(), word.end());
        words.push_back(13);
    }
    if (entries.empty()) throw std::runtime_error(input + ": no entries");
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// 8-bit images in the icon file format: a directory of one entry each, then
// for each a bitmap header, the palette, the pixel rows bottom-up and the mask
// rows, set where the image's transparent entry lies.
std::vector<std::uint8_t> iconFile(const std::vector<IndexedImage>& images) {
    constexpr std::uint32_t kHeaderSize = 40, kPaletteSize = 256 * 4, kEntrySize = 16;
    std::vector<std::uint8_t> out;
    putLittleEndian(out, 0, 2);  // reserved
    putLittleEndian(out, 1, 2);  // an icon
    putLittleEndian(out, images.size(), 2);
    std::uint32_t offset = 6 + kEntrySize * static_cast<std::uint32_t>(images.size());
    const auto rowsOf = [](const IndexedImage& image) {
        const auto size = static_cast<std::uint32_t>(image.width);
        return std::pair{(size + 3) / 4 * 4, (size + 31) / 32 * 4};
    };
    for (const IndexedImage& image : images) {
        if (image.width != image.height || image.width > 256)
            throw std::runtime_error("an icon must be square and at most 256 pixels wide");
        const auto size = static_cast<std::uint32_t>(image.width);
        const auto [pixelRow, maskRow] = rowsOf(image);
        const std::uint32_t imageSize =
            kHeaderSize + kPaletteSize + size * pixelRow + size * maskRow;
        putLittleEndian(out, size % 256, 1);  // 256 is written 0
        putLittleEndian(out, size % 256, 1);
        putLittleEndian(out, 0, 1);  // 256 colours
        putLittleEndian(out, 0, 1);
        putLittleEndian(out, 1, 2);  // planes
        putLittleEndian(out, 8, 2);  // bits per pixel
        putLittleEndian(out, imageSize, 4);
        putLittleEndian(out, offset, 4);
        offset += imageSize;
    }
    for (const IndexedImage& image : images) {
        const auto size = static_cast<std::uint32_t>(image.width);
        const auto [pixelRow, maskRow] = rowsOf(image);
        putLittleEndian(out, kHeaderSize, 4);
        putLittleEndian(out, size, 4);
        putLittleEndian(out, 2 * size, 4);  // the pixel rows and the mask rows
        putLittleEndian(out, 1, 2);
        putLittleEndian(out, 8, 2);
        putLittleEndian(out, 0, 4);  // uncompressed
        putLittleEndian(out, size * pixelRow + size * maskRow, 4);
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
        for (std::uint32_t row = size; row-- > 0;) {
            std::vector<std::uint8_t> mask(maskRow, 0);
            for (std::uint32_t x = 0; x < size; ++x)
                if (image.indices[row * size + x] == image.transparentIndex)
                    mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            out.insert(out.end(), mask.begin(), mask.end());
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: asset-embed bytes|indexed|icon|palette|script|ico FILE SYMBOL "
                     "OUTDIR\n";
        return 2;
    }
    const std::string mode = argv[1], input = argv[2], symbol = argv[3], outDir = argv[4];
    try {
        if (mode == "ico") {
            // FILE: one PNG, or several separated by commas, one image of the icon each.
            std::vector<IndexedImage> images;
            for (std::size_t start = 0; start <= input.size();) {
                const std::size_t comma = std::min(input.find(',', start), input.size());
                images.push_back(readIndexedPng(input.substr(start, comma - start)));
                start = comma + 1;
            }
            const std::vector<std::uint8_t> icon = iconFile(images);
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
        } else if (mode == "script") {
            std::vector<std::uint8_t> words;
            std::vector<ScriptEntry> entries;
            readScript(input, words, entries);
            header << "struct " << symbol << "Entry {\n    std::int32_t y;\n"
                   << "    const unsigned char* word;\n};\n"
                   << "extern const unsigned char " << symbol << "Words[" << words.size()
                   << "];\nconstexpr std::uint32_t " << symbol << "Length = " << entries.size()
                   << ";\nextern const " << symbol << "Entry " << symbol << "[" << entries.size()
                   << "];\n";
            writeArray(source, symbol + "Words", words);
            source << "const " << symbol << "Entry " << symbol << "[" << entries.size() << "] = {";
            for (const ScriptEntry& entry : entries)
                source << "\n    {" << entry.y << ", " << symbol << "Words + " << entry.wordOffset
                       << "},";
            source << "\n};\n";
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
