// The window icon: a small disc of flowing rings, drawn in code.
#pragma once

#include "tools/png_io.h"

IndexedImage makeIcon();
