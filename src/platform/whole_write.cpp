#include "platform/file_output.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Apart from the rest of file_output: the converter needs only this, and
// nothing here may pull in the C++ library, which it does without.
namespace tilecast {
namespace {

#ifdef _WIN32
long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  return _write(descriptor, data, static_cast<unsigned>(size));
}
#else
long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  return ::write(descriptor, data, size);
}
#endif

}  // namespace

int write_all(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const long written = write_some(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress and no reason: give up
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int write_all(std::FILE* stream, std::span<const std::uint8_t> bytes) {
  if (std::fflush(stream) != 0) return errno;
#ifdef _WIN32
  return write_all(_fileno(stream), bytes);
#else
  return write_all(fileno(stream), bytes);
#endif
}

}  // namespace tilecast
