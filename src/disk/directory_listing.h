// The disk's directory as LOAD "$",8 and LIST show it on the C64's screen.
#ifndef TILECAST_DISK_DIRECTORY_LISTING_H_
#define TILECAST_DISK_DIRECTORY_LISTING_H_

#include <string>

#include "disk/d64_layout.h"

namespace tilecast {

// One line each, ending in a newline, trailing spaces left off: the header
// (reversed on the screen), a line per file, the blocks free:
//   0 "PICTURES        " 00 2A
//   88   "GRACE-HOPPER"     PRG
//   576 BLOCKS FREE.
// Letters in the machine's capitals; a byte that is no name character here
// shows as "?".
std::string directory_listing(const d64_image& image);

}  // namespace tilecast

#endif  // TILECAST_DISK_DIRECTORY_LISTING_H_
