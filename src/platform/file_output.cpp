#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace tilecast {
namespace {

#ifdef _WIN32
// Windows names files in UTF-16; the program holds them in UTF-8.
std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}
std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}
int close_descriptor(int descriptor) { return _close(descriptor); }
void remove_file(const std::string& path) { _wunlink(wide(path).c_str()); }
bool mode_of(const std::string& path, int& mode) {
  struct _stat old {};
  if (_wstat(wide(path).c_str(), &old) != 0) return false;
  mode = old.st_mode;
  return true;
}
int open_new(const std::string& path, int, bool) {
  return _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// The read-only attribute.
bool may_write(const std::string& path) { return _waccess(wide(path).c_str(), 2) == 0; }
// rename() refuses an existing target on Windows; this replaces it.
bool rename_over(const std::string& from, const std::string& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
int close_descriptor(int descriptor) { return ::close(descriptor); }
void remove_file(const std::string& path) { ::unlink(path.c_str()); }
bool mode_of(const std::string& path, int& mode) {
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) return false;
  mode = static_cast<int>(old.st_mode & 07777);
  return true;
}
int open_new(const std::string& path, int mode, bool replacing) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  // open() applies the umask; a replaced file keeps its own permissions.
  if (descriptor >= 0 && replacing) fchmod(descriptor, static_cast<mode_t>(mode));
  return descriptor;
}
// As the user's own write would be judged: a file made read-only (chmod 444)
// is not the user's to replace, though its folder lets a rename replace it.
bool may_write(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }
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

std::vector<std::string> program_arguments(int argc, char** argv) {
#ifdef _WIN32
  // The narrow arguments are in the system's code page, which cannot hold
  // every name; the wide ones can.
  int count = 0;
  wchar_t** wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
  // A null result falls through to the narrow arguments below. Otherwise the array is one block,
  // released by a single LocalFree.
  if (wide_args != nullptr) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(utf8(wide_args[i]));
    LocalFree(wide_args);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

std::FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

int replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  int mode = 0666;
  const bool replacing = mode_of(path, mode);
  if (replacing && !may_write(path)) return EACCES;
  std::random_device random;
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    // Named apart from the file itself, whose name may take all of the
    // folder's longest name.
    char name[32];
    std::snprintf(name, sizeof name, ".tilecast-%08x.tmp", static_cast<unsigned>(random()));
    temporary = folder_of(path) + name;
    descriptor = open_new(temporary, mode, replacing);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;
  int error = write_all(descriptor, bytes);
  if (close_descriptor(descriptor) != 0 && error == 0) error = errno;
  errno = 0;
  if (error == 0 && !rename_over(temporary, path)) error = errno != 0 ? errno : EACCES;
  if (error != 0) remove_file(temporary);
  return error;
}

}  // namespace tilecast
