#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tilecast {
namespace {

#ifdef _WIN32
constexpr int kOpenFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  return _write(descriptor, data, static_cast<unsigned>(size));
}
int close_descriptor(int descriptor) { return _close(descriptor); }
int remove_file(const char* path) { return _unlink(path); }
int open_new(const std::string& path, int) { return _open(path.c_str(), kOpenFlags, _S_IREAD | _S_IWRITE); }
// rename() refuses an existing target on Windows; this replaces it.
bool rename_over(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  return ::write(descriptor, data, size);
}
int close_descriptor(int descriptor) { return ::close(descriptor); }
int remove_file(const char* path) { return ::unlink(path); }
int open_new(const std::string& path, int mode) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode); }
bool rename_over(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

// The folder part of `path`, with its separator, or nothing.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

int replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  struct stat old {};
  const bool existed = stat(path.c_str(), &old) == 0;
  std::random_device random;
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    const std::string name = path.substr(folder_of(path).size());
    temporary = folder_of(path) + "." + name + suffix;
    descriptor = open_new(temporary, existed ? static_cast<int>(old.st_mode & 07777) : 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;
#ifndef _WIN32
  // open() applies the umask; the old file's own permissions are kept.
  if (existed) fchmod(descriptor, old.st_mode & 07777);
#endif
  int error = write_all(descriptor, bytes);
  if (close_descriptor(descriptor) != 0 && error == 0) error = errno;
  errno = 0;
  if (error == 0 && !rename_over(temporary, path)) error = errno != 0 ? errno : EACCES;
  if (error != 0) remove_file(temporary.c_str());
  return error;
}

}  // namespace tilecast
