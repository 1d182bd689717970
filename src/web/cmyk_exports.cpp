// The page's decoder for a JPEG made for printing (CMYK, or YCCK, which the
// JPEG library turns into CMYK itself): its inks brought into sRGB through
// the photo's own ICC profile, or the page's standard CMYK profile where it
// carries none, by lcms2, relative colorimetric with black point
// compensation, as examples/prepare.sh brings them through ImageMagick (whose
// colour engine is lcms2 too). The browser draws such a photo through no
// profile at all, so its own decoding would show it washed out.
//
// One photo at a time, in rows: tilecast_cmyk_open reads the header and
// sets up the transform, tilecast_cmyk_rows hands out the next rows as RGBA,
// tilecast_cmyk_close lets go of it all. The page keeps the photo's pixels
// itself, so that this module's memory holds only the JPEG, the library's
// state and a few rows.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>

namespace {

// What tilecast_cmyk_open answers.
constexpr int kOpened = 0;
constexpr int kNeedsProfile = 1;  // the photo has no CMYK profile: call again with the standard one
constexpr int kFailed = -1;       // tilecast_cmyk_message says why

// The most pixels the page holds for one photo: the largest canvas a browser
// draws (16384 by 16384).
constexpr std::uint64_t kMostPixels = 16384ull * 16384ull;

struct error_handler {
  jpeg_error_mgr library;
  std::jmp_buf failed;
};

// The library's default ends the program; here the call fails instead,
// with the library's own message.
[[noreturn]] void give_up(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<error_handler*>(cinfo->err)->failed, 1);
}

// A warning (a damaged stretch of data) does not stop the decoding, as the
// browser goes on over one; it is not printed.
void stay_quiet(j_common_ptr, int) {}

struct photo_session {
  jpeg_decompress_struct cinfo;
  error_handler errors;
  bool decompressing = false;
  cmsHTRANSFORM transform = nullptr;
  std::vector<std::uint8_t> cmyk;  // rows as the library gives them
  std::vector<std::uint8_t> rgb;   // one row through the transform
  std::vector<std::uint8_t> rgba;  // the rows handed out
  int rows_handed = 0;
};

photo_session* session = nullptr;
std::string message;
bool embedded = false;

void close_session() {
  if (session == nullptr) return;
  if (session->transform != nullptr) cmsDeleteTransform(session->transform);
  jpeg_destroy_decompress(&session->cinfo);
  delete session;
  session = nullptr;
}

std::string library_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  return text;
}

// A profile lcms2 reads and whose colours are inks; null for any other.
cmsHPROFILE cmyk_profile(const std::uint8_t* icc, std::size_t size) {
  if (icc == nullptr || size == 0) return nullptr;
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc, static_cast<cmsUInt32Number>(size));
  if (profile != nullptr && cmsGetColorSpace(profile) != cmsSigCmykData) {
    cmsCloseProfile(profile);
    profile = nullptr;
  }
  return profile;
}

// The transform from the photo's inks to sRGB. Photoshop writes a CMYK
// JPEG's samples inverted (255 for no ink), and every reader takes them so
// (ImageMagick, the browsers): lcms2's reversed CMYK reads them that way.
// Evaluated whole for every pixel, as ImageMagick's transform is: resampled
// into a grid (lcms2's optimisation), a small print profile's deep shadows
// come out up to ΔE 12 off.
cmsHTRANSFORM ink_transform(cmsHPROFILE inks) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      srgb == nullptr ? nullptr
                      : cmsCreateTransform(inks, TYPE_CMYK_8_REV, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
  if (srgb != nullptr) cmsCloseProfile(srgb);
  return transform;
}

int fail(const std::string& why) {
  message = why;
  close_session();
  return kFailed;
}

}  // namespace

extern "C" {

// Starts on the `size` bytes of a JPEG at `jpeg` (which must stay there
// until tilecast_cmyk_close), with `fallback` (`fallback_size` bytes), the
// profile for a photo that carries no CMYK one, or null. Answers kOpened,
// kNeedsProfile if the photo has no CMYK profile and `fallback` is none, or
// kFailed for a photo that is no CMYK or YCCK JPEG or that the library
// refuses.
int tilecast_cmyk_open(const std::uint8_t* jpeg, std::size_t size, const std::uint8_t* fallback,
                       std::size_t fallback_size) {
  close_session();
  message.clear();
  embedded = false;
  if (jpeg == nullptr || size == 0) return fail("Empty input file");
  session = new photo_session;
  jpeg_decompress_struct& cinfo = session->cinfo;
  cinfo.err = jpeg_std_error(&session->errors.library);
  session->errors.library.error_exit = give_up;
  session->errors.library.emit_message = stay_quiet;
  if (setjmp(session->errors.failed)) return fail(library_message(reinterpret_cast<j_common_ptr>(&cinfo)));
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg, static_cast<unsigned long>(size));
  // The ICC profile comes in APP2 segments of at most 64 KB each.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space != JCS_CMYK && cinfo.jpeg_color_space != JCS_YCCK) {
    return fail("This JPEG's colours are not CMYK or YCCK");
  }
  if (static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMostPixels) {
    return fail("The photo has more pixels than a browser draws");
  }

  JOCTET* icc = nullptr;
  unsigned int icc_size = 0;
  cmsHPROFILE inks = nullptr;
  if (jpeg_read_icc_profile(&cinfo, &icc, &icc_size)) {
    inks = cmyk_profile(icc, icc_size);
    std::free(icc);
  }
  embedded = inks != nullptr;
  if (inks == nullptr) {
    if (fallback == nullptr) {
      close_session();
      return kNeedsProfile;
    }
    inks = cmyk_profile(fallback, fallback_size);
    if (inks == nullptr) return fail("The standard CMYK profile is not one");
  }
  session->transform = ink_transform(inks);
  cmsCloseProfile(inks);
  if (session->transform == nullptr) return fail("The photo's colour profile cannot be used");

  cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  session->decompressing = true;
  return kOpened;
}

// The photo's width and height as stored (before any EXIF turn).
int tilecast_cmyk_width() { return session ? static_cast<int>(session->cinfo.output_width) : 0; }
int tilecast_cmyk_height() { return session ? static_cast<int>(session->cinfo.output_height) : 0; }

// 1 if the photo's own profile is used, 0 for the standard one.
int tilecast_cmyk_embedded_profile() { return embedded ? 1 : 0; }

// The next rows, at most `most` of them: red, green, blue and alpha (opaque),
// alive until the next call; their count from tilecast_cmyk_row_count, 0
// once all are out. Null if the library fails (tilecast_cmyk_message).
const std::uint8_t* tilecast_cmyk_rows(int most) {
  if (session == nullptr || !session->decompressing || most < 1) return nullptr;
  photo_session& s = *session;
  jpeg_decompress_struct& cinfo = s.cinfo;
  const std::size_t width = cinfo.output_width;
  s.rows_handed = 0;
  if (setjmp(s.errors.failed)) {
    fail(library_message(reinterpret_cast<j_common_ptr>(&cinfo)));
    return nullptr;
  }
  const int rows = static_cast<int>(
      std::min<JDIMENSION>(static_cast<JDIMENSION>(most), cinfo.output_height - cinfo.output_scanline));
  s.cmyk.resize(width * 4 * static_cast<std::size_t>(rows > 0 ? rows : 1));
  s.rgb.resize(width * 3);
  s.rgba.resize(width * 4 * static_cast<std::size_t>(rows > 0 ? rows : 1));
  while (s.rows_handed < rows) {
    JSAMPROW row[1] = {s.cmyk.data() + width * 4 * static_cast<std::size_t>(s.rows_handed)};
    const JDIMENSION read = jpeg_read_scanlines(&cinfo, row, 1);
    if (read == 0) {
      fail("The JPEG library gave no more rows");
      return nullptr;
    }
    s.rows_handed += static_cast<int>(read);
  }
  for (int r = 0; r < rows; ++r) {
    const std::size_t at = width * 4 * static_cast<std::size_t>(r);
    cmsDoTransform(s.transform, s.cmyk.data() + at, s.rgb.data(), static_cast<cmsUInt32Number>(width));
    for (std::size_t x = 0; x < width; ++x) {
      s.rgba[at + 4 * x] = s.rgb[3 * x];
      s.rgba[at + 4 * x + 1] = s.rgb[3 * x + 1];
      s.rgba[at + 4 * x + 2] = s.rgb[3 * x + 2];
      s.rgba[at + 4 * x + 3] = 255;
    }
  }
  return s.rgba.data();
}

int tilecast_cmyk_row_count() { return session ? session->rows_handed : 0; }

// Why the last call failed.
const char* tilecast_cmyk_message() { return message.c_str(); }

void tilecast_cmyk_close() { close_session(); }

}  // extern "C"
