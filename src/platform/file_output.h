// Files named on the command line, and handing a file's bytes to the system:
// whole, or not at all where a file is replaced. Names are UTF-8 everywhere.
#ifndef TILECAST_PLATFORM_FILE_OUTPUT_H_
#define TILECAST_PLATFORM_FILE_OUTPUT_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tilecast {

// The arguments, the program's name first, in UTF-8 (on Windows from the
// wide command line, whatever the system's code page).
std::vector<std::string> program_arguments(int argc, char** argv);

// fopen() of a UTF-8 name.
std::FILE* open_file(const std::string& path, const char* mode);

// Writes all of `bytes` to the open descriptor in one write call, and only
// where the system takes part of them (a signal, a pipe's room) more calls
// for the rest. 0, or the errno of the call that failed; what got out stays.
int write_all(int descriptor, std::span<const std::uint8_t> bytes);

// The same to the stream's descriptor, after what its buffer holds.
int write_all(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Writes `bytes` to a new file beside `path`, then renames it to `path`, so
// that a failed write (a full disk) leaves an existing file as it was and no
// new one. The file takes the old one's permissions, if there was one; one
// the user may not write (read-only) is not replaced: EACCES. 0, or the
// errno of the step that failed.
int replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tilecast

#endif  // TILECAST_PLATFORM_FILE_OUTPUT_H_
