// Writes the program's icon:
//   make-icon OUTPUT.png              the 32-pixel window icon
//   make-icon --size N OUTPUT.png     the desktop icon at N pixels, on a transparent ground
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/assets/icon_art.h"

int main(int argc, char** argv) {
    const std::string usage = "usage: make-icon [--size PIXELS] OUTPUT.png\n";
    int size = 0;
    if (argc == 4 && std::string(argv[1]) == "--size") {
        size = std::atoi(argv[2]);
        if (size < 8 || size > 1024) {
            std::cerr << "make-icon: --size takes 8 to 1024 pixels\n" << usage;
            return 2;
        }
    } else if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    try {
        writeIndexedPng(argv[argc - 1], size ? makeDesktopIcon(size) : makeIcon());
    } catch (const std::exception& error) {
        std::cerr << "make-icon: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
