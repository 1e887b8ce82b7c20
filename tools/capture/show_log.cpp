// demo-log FILE: runs the whole show offline and writes only its log, one line
// per frame (the capture tool's --log), with nothing else to link: the same
// show and offline backends, for a build whose only output is that file.
#include <cstdio>

#include "tools/capture/show_capture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-log FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "demo-log: cannot write %s\n", argv[1]);
        return 1;
    }
    const std::string header = logHeader() + "\n";
    std::fputs(header.c_str(), file);
    CaptureHooks hooks;
    hooks.frame = [&](const CapturedFrame& frame) {
        const std::string line = logLine(frame.record) + "\n";
        std::fputs(line.c_str(), file);
    };
    const ShowOutcome outcome = captureShow(hooks);
    const bool written = std::fclose(file) == 0;
    if (!written) std::fprintf(stderr, "demo-log: writing %s failed\n", argv[1]);
    if (!outcome.reachedEnd) std::fprintf(stderr, "demo-log: the show did not reach its end\n");
    return written && outcome.reachedEnd ? outcome.exitCode : 1;
}
