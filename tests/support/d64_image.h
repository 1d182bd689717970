// Reading the files back from a 1541 disk image (.d64), as the drive's DOS
// finds them: the directory on track 18, each file a chain of sectors.
#ifndef TILECAST_TESTS_SUPPORT_D64_IMAGE_H_
#define TILECAST_TESTS_SUPPORT_D64_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tilecast::testing {

struct disk_file {
  std::string name;               // PETSCII bytes, without the $A0 padding
  std::uint8_t type = 0;          // the directory's type byte: $82 is a closed PRG
  int blocks = 0;                 // the size the directory lists
  std::vector<std::uint8_t> data; // the file's bytes, load address first
};

// The files in directory order; empty with `fault` set if the image is not a
// 35-track .d64 or a chain leaves it.
std::vector<disk_file> read_d64(const std::vector<std::uint8_t>& image, std::string& fault);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_D64_IMAGE_H_
