#include "driver/jpeg_input.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "driver/messages.h"

namespace tilecast {
namespace {

// The library's standard error_exit ends the process with status 1, which is
// the converter's own failure status. A fatal library error ends with -1
// instead: print the library's message, release the decompressor, exit.
void exit_on_library_error(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  jpeg_destroy(cinfo);
  end_run(kStatusLibraryError);
}

}  // namespace

// The raster of the largest picture the library accepts (65500 x 65500) is
// beyond 32 bits; on a machine whose size_t cannot hold the count the
// allocation simply fails.
std::uint8_t* allocate_raster(std::uint64_t bytes) {
  if (bytes > SIZE_MAX) return nullptr;
  void* block = std::malloc(static_cast<std::size_t>(bytes));
#ifdef MADV_HUGEPAGE
  // A camera photo's raster is tens of megabytes, written once and read
  // sparsely. Faulting it in 4 KB at a time costs about half as long as
  // decoding it; huge pages, where the system offers them, take that away.
  // Only whole pages inside the block are advised; failure changes nothing.
  constexpr std::uintptr_t kPage = 4096;
  if (block != nullptr && bytes >= (std::uint64_t{4} << 20)) {
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return static_cast<std::uint8_t*>(block);
}

rgb_raster decode_input(std::FILE* input, const run_options& options) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jerr.error_exit = exit_on_library_error;
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, input);
  jpeg_read_header(&cinfo, TRUE);

  rgb_raster raster;
  raster.width = cinfo.image_width;
  raster.height = cinfo.image_height;
  const std::uint64_t row_bytes = std::uint64_t{raster.width} * 3;
  const std::uint64_t bytes = row_bytes * raster.height;
  raster.pixels = allocate_raster(bytes);
  if (raster.pixels == nullptr) fail_allocation(options, bytes);
  report_size(options, raster.width, raster.height, cinfo.num_components * 8);

  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (std::uint64_t{cinfo.output_width} * cinfo.output_components != row_bytes) {
    fail_row_width(options);
  }

  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                              JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(row_bytes), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    // The call has moved output_scanline past the row it delivered. At 1/1
    // scale the library never yields more rows than the header promised; the
    // bound keeps a library that did from writing past the raster.
    const JDIMENSION y = cinfo.output_scanline - 1;
    if (y < raster.height) {
      std::memcpy(raster.pixels + y * row_bytes, row[0], static_cast<std::size_t>(row_bytes));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return raster;
}

}  // namespace tilecast
