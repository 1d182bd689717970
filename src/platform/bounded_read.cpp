/*
 * Reads a stream or a named file into memory, stopping one byte past the caller's limit, and works
 * out how large the input is. Both entry points clear errno and then share one reading routine. A
 * read failure is returned beside the bytes that came before it, so the error must be checked
 * before the bytes are used.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/file_output.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tilecast {
namespace {

// The size of the open descriptor's file, if it is a regular one.
bool regular_size(int descriptor, std::uint64_t& size) {
#ifdef _WIN32
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
#endif
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

void read_into(std::FILE* stream, std::size_t most, bounded_input& input) {
  // The extra byte tells a full input from a longer one: with a limit of 10, an eleventh byte
  // proves there is more.
  input.bytes.resize(most + 1);
  std::size_t got = 0;
  while (got < input.bytes.size()) {
    const std::size_t n = std::fread(input.bytes.data() + got, 1, input.bytes.size() - got, stream);
    if (n == 0) break;
    got += n;
  }
  // Relies on the caller having cleared errno, or an earlier failure's code would be reported
  // here.
  if (std::ferror(stream)) input.error = errno != 0 ? errno : EIO;
  input.bytes.resize(got);
  std::uint64_t size = 0;
#ifdef _WIN32
  const bool regular = regular_size(_fileno(stream), size);
#else
  const bool regular = regular_size(fileno(stream), size);
#endif
  // With a limit of 10, a 50-byte regular file gives size 50, known; 50 bytes from a pipe give
  // size 11, not known.
  input.size = regular ? size : got;
  input.size_known = regular || got <= most;
}

}  // namespace

bounded_input read_bounded(std::FILE* stream, std::size_t most) {
  bounded_input input;
  errno = 0;
  read_into(stream, most, input);
  return input;
}

bounded_input read_file_bounded(const std::string& path, std::size_t most) {
  bounded_input input;
#ifdef _WIN32
  std::FILE* stream = open_file(path, "rb");
#else
  // A FIFO's open waits for a writer unless it is told not to; once open,
  // reads wait for the writer's bytes as usual, and without one end at once.
  std::FILE* stream = nullptr;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    stream = ::fdopen(descriptor, "rb");
    // A failed fdopen leaves the descriptor open; after a successful one, fclose closes it.
    if (stream == nullptr) ::close(descriptor);
  }
#endif
  if (stream == nullptr) {
    input.error = errno != 0 ? errno : ENOENT;
    return input;
  }
  errno = 0;
  read_into(stream, most, input);
  std::fclose(stream);
  return input;
}

std::string size_text(const bounded_input& input, std::size_t most) {
  return input.size_known ? std::to_string(input.size) + " bytes" : "more than " + std::to_string(most) + " bytes";
}

}  // namespace tilecast
