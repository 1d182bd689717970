// Reading an input that may be endless (a device, a pipe, a FIFO) no further
// than the largest file a program takes, so that such an input is refused at
// once instead of read for ever.
#ifndef TILECAST_PLATFORM_BOUNDED_READ_H_
#define TILECAST_PLATFORM_BOUNDED_READ_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tilecast {

struct bounded_input {
  std::vector<std::uint8_t> bytes;  // the first bytes, at most `most` + 1
  // The input's size: a regular file's own, whatever was read of it; else
  // the bytes read, so `most` + 1 stands for "more than `most`".
  std::uint64_t size = 0;
  bool size_known = true;  // false where the reading stopped at `most` + 1
  int error = 0;           // errno of the open or a read that failed, or 0
};

// Reads `stream` up to `most` + 1 bytes.
bounded_input read_bounded(std::FILE* stream, std::size_t most);

// Opens the file at `path` (UTF-8) and reads it so. A FIFO is opened without
// waiting for a writer: with none it is an empty input.
bounded_input read_file_bounded(const std::string& path, std::size_t most);

// "N bytes", or "more than `most` bytes" where the size is not known.
std::string size_text(const bounded_input& input, std::size_t most);

}  // namespace tilecast

#endif  // TILECAST_PLATFORM_BOUNDED_READ_H_
