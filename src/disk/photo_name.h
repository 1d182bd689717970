// The name a photo's program gets on the disk, as the README's recipe makes it:
//   basename "$photo" .jpg | tr A-Z a-z | tr -c 'a-z0-9\n' - | cut -c 1-16
// inside $(...): lower case, letters and digits kept, every other byte a
// dash, at most 16 bytes. "Grace Hopper.jpg" becomes "grace-hopper".
#ifndef TILECAST_DISK_PHOTO_NAME_H_
#define TILECAST_DISK_PHOTO_NAME_H_

#include <string>
#include <string_view>

namespace tilecast {

// `file_name` is the photo's file name as bytes (UTF-8 from a browser), a
// path allowed. Only ".jpg" is taken off, as basename takes it: "a.jpeg"
// becomes "a-jpeg", "A.JPG" "a-jpg". A byte beyond ASCII is a dash of its
// own, so "é" (two bytes in UTF-8) becomes "--". A newline, which tr keeps
// and cut counts lines by, stays in the name, which no name check passes.
std::string name_from_photo(std::string_view file_name);

}  // namespace tilecast

#endif  // TILECAST_DISK_PHOTO_NAME_H_
