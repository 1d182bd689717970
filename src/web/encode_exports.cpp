// The JPEG encoder of the page's photo preparation: libjpeg-turbo, the same
// library the converter decodes with, so that a prepared photo is the same
// bytes in every browser that prepares the same pixels. 4:4:4 (the colour
// keeps every pixel), quality 95, baseline, and no marker beyond the JFIF
// header that the library writes itself.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

constexpr int kQuality = 95;
constexpr int kLargestSide = 65500;  // libjpeg's own limit

// The last JPEG, alive until the next call: the page copies it out at once.
unsigned char* encoded = nullptr;
unsigned long encoded_size = 0;

struct error_handler {
  jpeg_error_mgr library;
  std::jmp_buf failed;
};

// The library's default ends the program; here the call fails instead.
[[noreturn]] void give_up(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<error_handler*>(cinfo->err)->failed, 1);
}

void drop_encoded() {
  std::free(encoded);
  encoded = nullptr;
  encoded_size = 0;
}

}  // namespace

extern "C" {

// Encodes `width` by `height` pixels of red, green and blue, row after row,
// from `rgb`. Returns the JPEG's first byte (its size from
// tilecast_encoded_size), or null if the size is out of range or the
// library failed.
const std::uint8_t* tilecast_encode_jpeg(const std::uint8_t* rgb, int width, int height) {
  drop_encoded();
  if (rgb == nullptr || width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
    return nullptr;
  }
  jpeg_compress_struct cinfo;
  error_handler errors;
  cinfo.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = give_up;
  if (setjmp(errors.failed)) {
    jpeg_destroy_compress(&cinfo);
    drop_encoded();
    return nullptr;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &encoded, &encoded_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library only reads the rows it is handed.
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(rgb + stride * cinfo.next_scanline)};
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return encoded;
}

std::size_t tilecast_encoded_size() { return encoded_size; }

}  // extern "C"
