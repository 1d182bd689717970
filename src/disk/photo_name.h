// The name a photo's program gets on the disk, and a disk's name, from their
// files' names: lower case (the C64's keyboard types it as capitals), letters
// and digits kept, accents taken off, every other character a dash, at most
// 16 characters. "Grace Hopper.jpg" and "grace_hopper.prg" both become
// "grace-hopper", "café.jpg" "cafe".
#ifndef TILECAST_DISK_PHOTO_NAME_H_
#define TILECAST_DISK_PHOTO_NAME_H_

#include <string>
#include <string_view>

namespace tilecast {

// `file_name` is the file's name as bytes (UTF-8), a path allowed ('/' and
// '\' part folders). One ending is cut off, in any case, where it is not all
// of the name: a JPEG's (.jpg, .jpeg, .jpe, .jfif), so that a photo is named
// as its program is, or a program's (.prg). "a.jpeg.jpg" becomes "a-jpeg",
// ".jpg" "-jpg". A Latin letter with accents becomes its plain letter (æ, ß
// and their like two letters), a combining accent (a name in decomposed form)
// goes; any other character beyond ASCII is one dash, as is each byte that is
// no UTF-8. A name longer than 16 characters keeps its first 16, unless it
// ends in a number (a digit among its last four characters): then, if an
// earlier number is in it too, as in a phone's names, its last 16 (less the
// dashes they begin with: "IMG-20231224-WA0001.jpg" is "20231224-wa0001"),
// else its start and the number with the dash before it ("Holiday in Rome
// 12.jpg" is "holiday-in-ro-12"), so that numbered photos stay apart. Empty
// only for an empty base name.
std::string name_from_photo(std::string_view file_name);

// The disk's name from its image's file name, by the same rule, ".d64" cut
// off: "My Photos.d64" becomes "my-photos".
std::string disk_name_from_file(std::string_view file_name);

}  // namespace tilecast

#endif  // TILECAST_DISK_PHOTO_NAME_H_
