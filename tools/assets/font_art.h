// The word writer's font: capitals, digits and a few marks, drawn in code as
// stroke masks and turned into outlined, shaded glyphs on the font sheet.
#pragma once

#include "tools/assets/png_io.h"

// The 320x36 sheet: letters in band 0 (rows 0-13) at column 12 x (code - 65),
// the other marks in band 1 (rows 14-27); rows 28-35 blank. Pixel values
// 0 transparent, 1 outline, 2 shading, 4 body; the PNG palette shows them in
// the text colours over the spiral's dark green.
IndexedImage makeFontSheet();
