// Writes the show's tune: make-tune OUTPUT.s3m
#include <fstream>
#include <iostream>

#include "tools/assets/tune_music.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-tune OUTPUT.s3m\n";
        return 2;
    }
    const std::vector<std::uint8_t> tune = makeTune();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(tune.data()),
              static_cast<std::streamsize>(tune.size()));
    // Closing flushes the buffered bytes before the check, which then catches a late write error
    // as well as a failed open, since the stream keeps its failed state.
    out.close();
    if (!out) {
        std::cerr << "make-tune: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
