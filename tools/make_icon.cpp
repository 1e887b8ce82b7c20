// Writes the window icon: make-icon OUTPUT.png
#include <iostream>

#include "tools/icon_art.h"

// Exits with 2 on a wrong argument count, and with 1 when drawing or writing throws, the reason on
// stderr.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-icon OUTPUT.png\n";
        return 2;
    }
    try {
        writeIndexedPng(argv[1], makeIcon());
    } catch (const std::exception& error) {
        std::cerr << "make-icon: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
