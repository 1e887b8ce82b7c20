#include "platform/api/flip_pacer.h"

namespace {

// Constant-initialised: the host may install before dynamic initialisation reaches this file.
FlipPacer* installed = nullptr;

}  // namespace

void installFlipPacer(FlipPacer* pacer) {
    installed = pacer;
}

FlipPacer* installedFlipPacer() {
    return installed;
}
