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
// shows as "?". The files are those of the directory's own sectors, from
// 18/1 along their links while these stay on track 18, each sector once;
// the blocks free are the BAM's free sectors outside track 18, counted from
// its bitmaps.
std::string directory_listing(const d64_image& image);

// Whether the image's BAM carries the marks the 1541 formats a disk with: the
// format letter 'A' and the DOS type "2A". Random bytes, or another drive's
// image of the same size, have not.
bool has_1541_format(const d64_image& image);

}  // namespace tilecast

#endif  // TILECAST_DISK_DIRECTORY_LISTING_H_
