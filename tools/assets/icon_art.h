// The program's icon: a disc of flowing rings, drawn in code at any size.
#pragma once

#include "tools/assets/png_io.h"

// The sizes the desktop's icon theme is given, in pixels.
inline constexpr int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The window icon: 32 pixels on black (entry 0), which the window takes as see-through.
IndexedImage makeIcon();

// The same disc drawn afresh at SIDE pixels, every pixel sharp, around it entry 0 transparent.
IndexedImage makeDesktopIcon(int side);
