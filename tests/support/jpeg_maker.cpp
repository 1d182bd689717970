/*
 * Builds JPEG files in memory from a recipe, decodes them back to pixels, and makes altered copies
 * of finished ones. The functions that encode or decode go through libjpeg in its fixed order:
 * create, set parameters, start, pass rows, finish, destroy. The two that change a claimed size or
 * repeat a scan edit the file's bytes directly, without decoding. No state is shared: byte vectors
 * go in and come out, so one function's result can be fed to another.
 */
#include "support/jpeg_maker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace tilecast::testing {

jpeg_recipe sized_recipe(int width, int height, jpeg_kind kind) {
  jpeg_recipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.kind = kind;
  return recipe;
}

namespace {

// "Exif", two zeros, then a big-endian TIFF header whose first and only IFD,
// at offset 8, holds one entry: Orientation (tag 0x0112), one SHORT.
bytes exif_orientation_segment(int orientation) {
  // A SHORT sits at the front of the four-byte value field, high byte first, so orientation 6 is
  // stored as 0, 6, 0, 0.
  return {'E', 'x', 'i', 'f', 0, 0,                         // identifier
          'M', 'M', 0, 42, 0, 0, 0, 8,                      // TIFF header
          0, 1,                                             // one entry
          0x01, 0x12, 0, 3, 0, 0, 0, 1,                     // tag, SHORT, count 1
          0, static_cast<std::uint8_t>(orientation), 0, 0,  // value, padded
          0, 0, 0, 0};                                      // no next IFD
}

}  // namespace

bytes make_jpeg(const jpeg_recipe& recipe) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The standard error manager prints a fatal error and exits the process, so a failing call does
  // not return here.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A null buffer makes libjpeg allocate one and enlarge it as the file grows; freeing it is left
  // to this function.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(recipe.width);
  cinfo.image_height = static_cast<JDIMENSION>(recipe.height);
  int components = 3;
  switch (recipe.kind) {
    case jpeg_kind::colour:
    case jpeg_kind::rgb_stored: cinfo.in_color_space = JCS_RGB; break;
    case jpeg_kind::greyscale: cinfo.in_color_space = JCS_GRAYSCALE; components = 1; break;
    case jpeg_kind::cmyk: cinfo.in_color_space = JCS_CMYK; components = 4; break;
  }
  cinfo.input_components = components;
  // Derives the file's colour space, sampling and tables from in_color_space, which must therefore
  // be set first. The recipe's own settings follow, or they would be overwritten.
  jpeg_set_defaults(&cinfo);
  // By default RGB input is stored as YCbCr; this keeps red, green and blue as the stored
  // components.
  if (recipe.kind == jpeg_kind::rgb_stored) jpeg_set_colorspace(&cinfo, JCS_RGB);
  jpeg_set_quality(&cinfo, recipe.quality, TRUE);
  if (recipe.kind == jpeg_kind::colour) {
    // Component 0 is luma. Chroma stays at 1 by 1, so these factors are directly the luma samples
    // per chroma sample.
    cinfo.comp_info[0].h_samp_factor = recipe.luma_across;
    cinfo.comp_info[0].v_samp_factor = recipe.luma_down;
  }
  // Comes after the luma factors and so overrides them.
  if (recipe.full_chroma) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  // The progressive script depends on the component count and colour space, so both must be
  // settled by now.
  if (recipe.progressive) jpeg_simple_progression(&cinfo);
  std::vector<jpeg_scan_info> scans;
  // Each scan carries one component's coefficients 0 to 63 in full. This script replaces a
  // progressive one if the recipe asks for both.
  if (recipe.scan_per_component) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      jpeg_scan_info scan{};
      scan.comps_in_scan = 1;
      scan.component_index[0] = c;
      scan.Ss = 0;
      scan.Se = DCTSIZE2 - 1;
      scans.push_back(scan);
    }
    // Taken once the vector has stopped growing, since growth could move its data. libjpeg keeps
    // the pointer, so the vector has to live until compression finishes.
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
  cinfo.restart_interval = static_cast<unsigned>(recipe.restart_interval);
  jpeg_start_compress(&cinfo, TRUE);
  // An extra marker is only allowed between starting the compressor and writing the first row.
  if (recipe.orientation != 0) {
    const bytes exif = exif_orientation_segment(recipe.orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }

  std::vector<JSAMPLE> row(static_cast<std::size_t>(recipe.width) * components);
  for (int y = 0; y < recipe.height; ++y) {
    for (int x = 0; x < recipe.width; ++x) {
      const rgb p = recipe.pixel(x, y);
      JSAMPLE* out = &row[static_cast<std::size_t>(x) * components];
      if (components == 1) {
        out[0] = p[0];
      } else if (components == 3) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
      } else {
        // Red 200 becomes cyan 55, for instance.
        out[0] = static_cast<JSAMPLE>(255 - p[0]);
        out[1] = static_cast<JSAMPLE>(255 - p[1]);
        out[2] = static_cast<JSAMPLE>(255 - p[2]);
        out[3] = 0;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Finishing is what flushes the data and sets the final buffer and size, so the copy cannot be
  // made earlier. Destroying the compressor leaves the buffer allocated.
  bytes result(buffer, buffer + size);
  std::free(buffer);
  return result;
}

// Greyscale comes back as three equal samples per pixel. Four-component files cannot be passed:
// libjpeg has no conversion from them to RGB and treats the request as a fatal error.
bytes decode_rgb(const bytes& jpeg, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Reading the header sets a default output space, so the choice has to come after it and before
  // decompression starts.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const std::size_t row_bytes = std::size_t{cinfo.output_width} * 3;
  bytes pixels(row_bytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // output_scanline advances with each row read, which moves the target to the next row of the
    // block.
    JSAMPROW rows[1] = {pixels.data() + row_bytes * cinfo.output_scanline};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  if (width) *width = static_cast<int>(cinfo.output_width);
  if (height) *height = static_cast<int>(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

// Runs a decompressor and a compressor in step, handing over one row at a time.
bytes recoded_as_plain_cmyk(const bytes& four_component_jpeg, int quality) {
  jpeg_decompress_struct in;
  jpeg_error_mgr in_errors;
  in.err = jpeg_std_error(&in_errors);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, four_component_jpeg.data(), static_cast<unsigned long>(four_component_jpeg.size()));
  // The profile travels in APP2 segments, which are dropped unless saving is requested before the
  // header is read.
  jpeg_save_markers(&in, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&in, TRUE);
  JOCTET* icc = nullptr;
  unsigned int icc_size = 0;
  jpeg_read_icc_profile(&in, &icc, &icc_size);
  in.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&in);

  jpeg_compress_struct out;
  jpeg_error_mgr out_errors;
  out.err = jpeg_std_error(&out_errors);
  jpeg_create_compress(&out);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  out.image_width = in.output_width;
  out.image_height = in.output_height;
  out.input_components = 4;
  out.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&out);
  jpeg_set_colorspace(&out, JCS_CMYK);
  jpeg_set_quality(&out, quality, TRUE);
  jpeg_start_compress(&out, TRUE);
  // Must precede the first row, like any marker. The pointer is still null if the input had no
  // profile.
  if (icc != nullptr) jpeg_write_icc_profile(&out, icc, icc_size);
  std::free(icc);
  std::vector<JSAMPLE> row(std::size_t{in.output_width} * 4);
  while (in.output_scanline < in.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&in, rows, 1);
    jpeg_write_scanlines(&out, rows, 1);
  }
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  bytes result(buffer, buffer + size);
  std::free(buffer);
  return result;
}

// Only the first frame header is changed, and the result is empty if none is found. Each dimension
// has two bytes: a width of 40000 is written as 0x9C, 0x40, and bits above 65535 are lost.
bytes with_claimed_size(bytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // Start of frame: baseline, extended, progressive, or their arithmetic
    // forms. Its length, precision, then height and width, high byte first.
    const std::uint8_t m = jpeg[i + 1];
    if (jpeg[i] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  return {};
}

bytes with_scans(const bytes& jpeg, int scans) {
  // Where each scan begins: marker segments carry their length; a scan's
  // data runs to the next marker that is neither a stuffed byte nor a
  // restart marker.
  std::vector<std::size_t> starts;
  // Skips the two-byte start-of-image marker, which has no length.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != JPEG_EOI) {
    const std::size_t segment = at;
    const std::uint8_t marker = jpeg[at + 1];
    // The length counts its own two bytes but not the marker's: 0x00, 0x0C moves on by 14.
    at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    if (marker != 0xDA) continue;
    starts.push_back(segment);
    while (at + 1 < jpeg.size() &&
           !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) {
      ++at;
    }
  }
  // Scans are only added, so a file that already has more than requested gives an empty result, as
  // does one with none.
  if (starts.empty() || static_cast<int>(starts.size()) > scans) return {};
  // From the last scan's header to where the walk stopped, so each copy brings its own header
  // along with its data.
  const bytes last(jpeg.begin() + static_cast<std::ptrdiff_t>(starts.back()),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  bytes result(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  // With 3 scans present and 5 wanted, two copies are added.
  for (int n = static_cast<int>(starts.size()); n < scans; ++n) {
    result.insert(result.end(), last.begin(), last.end());
  }
  // Whatever followed the last scan, normally the end-of-image marker, goes after the copies; a
  // decoder would stop at that marker if it came before them.
  result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return result;
}

}  // namespace tilecast::testing
