// A black disc on white in a photo, and how round it comes out in the
// picture the machine shows: the measure of the machine's shape.
#ifndef TILECAST_TESTS_SUPPORT_ROUND_DISC_H_
#define TILECAST_TESTS_SUPPORT_ROUND_DISC_H_

#include "support/jpeg_maker.h"
#include "support/png_reader.h"

namespace tilecast::testing {

// 1600 by 1200 (a camera's 4:3), the disc 800 across in its middle, so that
// every screen's default crop holds all of it.
jpeg_recipe disc_photo();

// The dark disc's width over its height in `picture` (drawn as the screen
// shows it): from the spread of its dark pixels across and down, which for
// a disc is a quarter of its radius squared each way. 1 is round.
double disc_roundness(const png_picture& picture);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_ROUND_DISC_H_
