// Writes a large test photo: the example photo enlarged with bilinear
// interpolation to the size asked for, with a little grain so that the JPEG
// carries detail in every block as a camera's does; baseline (the default),
// progressive or arithmetic-coded, at quality 90 and grain 6 unless asked.
//   make_photo in.jpg WIDTH HEIGHT [baseline|progressive|arithmetic|progressive-arithmetic
//              [QUALITY [GRAIN]]] > out.jpg
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

// Decodes the whole source into memory as RGB, then computes the output one row at a time and
// hands each row to the compressor, which writes to stdout. The decoder is finished before the
// encoder starts, so both can share one error manager. libjpeg's standard error handler ends the
// process on a fatal error, which is why no call's result is checked.
int main(int argc, char** argv) {
  const char* kind = argc > 4 ? argv[4] : "baseline";
  // Substring tests, so "progressive-arithmetic" sets both flags.
  const bool progressive = std::strstr(kind, "progressive") != nullptr;
  const bool arithmetic = std::strstr(kind, "arithmetic") != nullptr;
  const int quality = argc > 5 ? std::atoi(argv[5]) : 90;
  const int grain_size = argc > 6 ? std::atoi(argv[6]) : 6;
  if (argc < 4 || argc > 7 || (std::strcmp(kind, "baseline") != 0 && !progressive && !arithmetic)) {
    std::fprintf(stderr,
                 "usage: make_photo in.jpg WIDTH HEIGHT [baseline|progressive|arithmetic|"
                 "progressive-arithmetic [QUALITY [GRAIN]]] > out.jpg\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  const int out_w = std::atoi(argv[2]);
  const int out_h = std::atoi(argv[3]);

  jpeg_decompress_struct d;
  jpeg_error_mgr jerr;
  d.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, in);
  jpeg_read_header(&d, TRUE);
  // Must come after the header is read, which sets a default, and before decompression starts. The
  // three bytes per pixel below rely on it.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  const int w = static_cast<int>(d.output_width), h = static_cast<int>(d.output_height);
  std::vector<unsigned char> src(static_cast<std::size_t>(w) * h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &src[static_cast<std::size_t>(d.output_scanline) * w * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(in);

  jpeg_compress_struct c;
  c.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, stdout);
  c.image_width = static_cast<JDIMENSION>(out_w);
  c.image_height = static_cast<JDIMENSION>(out_h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Picks its defaults from in_color_space, so that is set first; quality, progression and
  // arithmetic coding come after, or they would be reset.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  c.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(out_w) * 3);
  unsigned seed = 12345;
  for (int y = 0; y < out_h; ++y) {
    // Maps pixel centres to pixel centres. With h = 2 and out_h = 4, row 0 gives -0.25 and is held
    // at source row 0, row 1 gives 0.25, a quarter of the way to row 1, and row 3 gives 1.25,
    // where y1 stays at the last row.
    const double fy = (y + 0.5) * h / out_h - 0.5;
    const int y0 = fy < 0 ? 0 : static_cast<int>(fy);
    const int y1 = y0 + 1 < h ? y0 + 1 : h - 1;
    const double ty = fy < 0 ? 0 : fy - y0;
    for (int x = 0; x < out_w; ++x) {
      const double fx = (x + 0.5) * w / out_w - 0.5;
      const int x0 = fx < 0 ? 0 : static_cast<int>(fx);
      const int x1 = x0 + 1 < w ? x0 + 1 : w - 1;
      const double tx = fx < 0 ? 0 : fx - x0;
      // The fixed seed and unsigned wrap-around make the grain repeat exactly from run to run.
      seed = seed * 1103515245u + 12345u;
      // Grain 6 gives % 13 - 6, so -6 to 6; 0 gives none. All three channels share the value.
      const int grain = static_cast<int>((seed >> 16) % (2 * grain_size + 1)) - grain_size;
      for (int k = 0; k < 3; ++k) {
        const auto at = [&](int xx, int yy) { return src[(static_cast<std::size_t>(yy) * w + xx) * 3 + k]; };
        const double v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                         (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty + grain;
        // Grain can push the value past either end, so it is clamped before the narrowing cast.
        row[static_cast<std::size_t>(x) * 3 + k] =
            static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return 0;
}
