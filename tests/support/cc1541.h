// Debian's cc1541, one call per program as a user's loop would run it: the
// reference the disk writer is held to.
#ifndef TILECAST_TESTS_SUPPORT_CC1541_H_
#define TILECAST_TESTS_SUPPORT_CC1541_H_

#include <string>
#include <vector>

#include "support/jpeg_maker.h"

namespace tilecast::testing {

struct named_program {
  std::string name;  // as cc1541 takes it: lower case
  bytes data;
};

// The disk that a loop makes of these programs: one
//   cc1541 -q -o -S 10 -n DISK_NAME -i "ID 2a" -f NAME -w NAME.prg pictures.d64
// per program, in order (a disk without programs when there are none).
// Empty, with `fault` saying why, if a call fails.
bytes cc1541_disk(const std::vector<named_program>& programs, const std::string& disk_name,
                  const std::string& id, std::string& fault);

// One more program onto `image`, as the loop's next call would add it;
// false (with cc1541's message in `fault`) if cc1541 refuses. `image` then
// holds what cc1541 left in the file.
bool cc1541_add(bytes& image, const named_program& program, std::string& fault);

// cc1541's own listing of the image's directory, as the C64 shows it: in
// capitals ("[" and "]", which it prints as braces, put back), without its
// reversing codes and trailing spaces, one line each.
std::string cc1541_listing(const bytes& image, std::string& fault);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_CC1541_H_
