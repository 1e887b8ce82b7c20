// Writes the word writer's font sheet: make-font OUTPUT.png
#include <iostream>

#include "tools/assets/font_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-font OUTPUT.png\n";
        return 2;
    }
    // Drawing and writing share one try, so a glyph with ragged strokes or one past the sheet's
    // edge also ends in status 1.
    try {
        writeIndexedPng(argv[1], makeFontSheet());
    } catch (const std::exception& error) {
        std::cerr << "make-font: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
