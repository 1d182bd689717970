// Loaded into a run of the converter with LD_PRELOAD, in front of the JPEG
// library: counts the calls of jpeg_read_scanlines (the converter's, and
// those the library makes itself where skipping must decode a row), passes
// each on to the library, and when the process ends writes the count to the
// file that TILECAST_SCANLINE_COUNT names.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using read_scanlines_function = JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);

read_scanlines_function library_read_scanlines = nullptr;
long calls = 0;

struct count_at_exit {
  ~count_at_exit() {
    const char* path = std::getenv("TILECAST_SCANLINE_COUNT");
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%ld\n", calls);
      std::fclose(f);
    }
  }
} written_at_exit;

}  // namespace

extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines,
                                          JDIMENSION max_lines) {
  if (library_read_scanlines == nullptr) {
    library_read_scanlines =
        reinterpret_cast<read_scanlines_function>(dlsym(RTLD_NEXT, "jpeg_read_scanlines"));
  }
  ++calls;
  return library_read_scanlines(cinfo, scanlines, max_lines);
}
