// Checks screenshots of the program drawing with GDI against the capture tool's frames:
//
//   screen-match [--layout-only] FRAMES_DIR SCREEN_WxH PICTURE_WxH+X+Y SHOT.rgb...
//
// FRAMES_DIR holds the capture tool's frame-NNNNNN.png (--frames); each SHOT is
// the whole screen as raw RGB bytes (what ffmpeg's rawvideo rgb24 writes). One
// line per shot; exit code 0 when every shot is black outside the picture, each
// picture pixel a uniform block, and the picture reduced equal to some frame.
// --layout-only: the nearest frame is only reported, for shots of moments that the
// capture need not hold (a word written on the beat lands on whatever palette phase
// the frame count has reached, and a live run's frames are not locked to the music).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/assets/png_io.h"
#include "tools/capture/screen_match.h"

namespace {

int usage() {
    std::cerr << "usage: screen-match [--layout-only] FRAMES_DIR SCREEN_WxH PICTURE_WxH+X+Y "
                 "SHOT.rgb...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool layoutOnly = argc > 1 && std::string(argv[1]) == "--layout-only";
    if (layoutOnly) {
        --argc;
        ++argv;
    }
    if (argc < 5) return usage();
    int width = 0, height = 0;
    ScreenRect picture;
    if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
        std::sscanf(argv[3], "%dx%d+%d+%d", &picture.width, &picture.height, &picture.x,
                    &picture.y) != 4)
        return usage();

    std::vector<std::filesystem::path> frames;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error))
        if (entry.path().filename().string().rfind("frame-", 0) == 0)
            frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    if (error || frames.empty()) {
        std::cerr << "screen-match: no frame-*.png in " << argv[1] << "\n";
        return 1;
    }

    std::vector<std::unique_ptr<ScreenMatcher>> matchers;
    try {
        for (int i = 4; i < argc; ++i) {
            std::ifstream file(argv[i], std::ios::binary);
            std::vector<std::uint8_t> rgb((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
            if (!file && !file.eof())
                throw std::runtime_error(std::string("cannot read ") + argv[i]);
            matchers.push_back(std::make_unique<ScreenMatcher>(rgb, width, height, picture));
        }
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const IndexedImage image = readIndexedPng(frames[f].string());
            if (image.width != ScreenMatcher::kFrameWidth ||
                image.height != ScreenMatcher::kFrameHeight)
                throw std::runtime_error(frames[f].string() + " is not 320x240");
            for (auto& matcher : matchers)
                matcher->offer(static_cast<long>(f), image.indices.data(), image.palette.data());
        }
    } catch (const std::exception& failure) {
        std::cerr << "screen-match: " << failure.what() << "\n";
        return 1;
    }

    bool all = true;
    for (std::size_t i = 0; i < matchers.size(); ++i) {
        const ScreenMatch& m = matchers[i]->result();
        std::cout << argv[4 + i] << ": " << m.nonBlackOutside
                  << " pixels not black outside the picture, " << m.nonUniformBlocks
                  << " blocks not uniform, nearest " << frames[m.bestFrame].filename().string()
                  << " with " << m.bestDifferences << " differing pixels";
        if (m.bestDifferences != 0 && m.tornAtRow >= 0)
            std::cout << "; caught while being drawn: " << frames[m.tornAbove].filename().string()
                      << " above row " << m.tornAtRow << ", "
                      << frames[m.tornBelow].filename().string() << " below";
        std::cout << "\n";
        all = all && (layoutOnly ? m.nonBlackOutside == 0 && m.nonUniformBlocks == 0
                                 : matchers[i]->matches());
    }
    return all ? 0 : 1;
}
