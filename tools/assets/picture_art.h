// The show's two pictures, drawn in code: the title logo laid over the rings
// and the emblem laid over the rays.
#pragma once

#include "tools/assets/png_io.h"

// 320x80; 0 transparent, 2 the letters' faces, 1 their bevel and the rim round
// them, 3 their outline and extrusion.
// The palette holds the logo's colours as the show displays them.
IndexedImage makeLogoImage();

// Fills every transparent (index 0) region of fewer than `smallerThan` pixels
// that does not reach the image's edge, four-connected, with the index that
// borders it most (the lower on a tie).
void fillSmallEnclosedHoles(IndexedImage& image, int smallerThan);

// 256x200; 0 transparent, every other pixel 11-176. The palette is the whole
// palette the picture is shown with: its colours at 11-176, black at 0 and the
// band colours at 222-255.
IndexedImage makePictureImage();
