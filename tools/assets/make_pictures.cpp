// Writes the show's two pictures: make-pictures LOGO.png PICTURE.png
#include <iostream>

#include "tools/assets/picture_art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make-pictures LOGO.png PICTURE.png\n";
        return 2;
    }
    try {
        // The logo is written before the picture is drawn, so a failure on the second leaves the
        // first file in place despite exit status 1.
        writeIndexedPng(argv[1], makeLogoImage());
        writeIndexedPng(argv[2], makePictureImage());
    } catch (const std::exception& error) {
        std::cerr << "make-pictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
