#include "disk/photo_name.h"

#include <array>
#include <cstdint>
#include <optional>

#include "disk/d64_layout.h"

namespace tilecast {
namespace {

// The plain letter of each Latin letter in Unicode's Latin-1 Supplement,
// Latin Extended-A and -B (U+00C0 to U+024F) and Latin Extended Additional
// (U+1E00 to U+1EFF), in lower case: what is left of its compatibility
// decomposition once the accents are gone. '-' where none is, '*' where it is
// two letters (kTwoLetters).
constexpr std::string_view kLatinFrom00C0 =
    "aaaaaa*ceeeeiiiidnooooo-ouuuuy**aaaaaa*ceeeeiiiidnooooo-ouuuuy*y"  // U+00C0
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllll-"  // U+0100
    "-llnnnnnn-nnoooooo**rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs"  // U+0140
    "b-------------------------l-----oo-------------uu---------------"  // U+0180
    "----*********aaiioouuuuuuuuuu-aaaa----ggkkoooo--j***gg--nnaa----"  // U+01C0
    "aaaaeeeeiiiioooorrrruuuusstt--hh------aaeeooooooooyy------------"  // U+0200
    "----------------";                                                 // U+0240
constexpr std::string_view kLatinFrom1E00 =
    "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"  // U+1E00
    "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"  // U+1E40
    "wwwwwwwwwwxxxxyyzzzzzzhtwy-s----aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"  // U+1E80
    "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy------";  // U+1EC0
static_assert(kLatinFrom00C0.size() == 0x250 - 0xC0 && kLatinFrom1E00.size() == 0x100);

struct two_letters {
  char32_t code;
  std::string_view letters;
};
constexpr std::array<two_letters, 21> kTwoLetters = {{
    {0xC6, "ae"}, {0xDE, "th"}, {0xDF, "ss"}, {0xE6, "ae"}, {0xFE, "th"}, {0x132, "ij"},
    {0x133, "ij"}, {0x152, "oe"}, {0x153, "oe"}, {0x1C4, "dz"}, {0x1C5, "dz"}, {0x1C6, "dz"},
    {0x1C7, "lj"}, {0x1C8, "lj"}, {0x1C9, "lj"}, {0x1CA, "nj"}, {0x1CB, "nj"}, {0x1CC, "nj"},
    {0x1F1, "dz"}, {0x1F2, "dz"}, {0x1F3, "dz"},
}};

// The accents that a decomposed name (as some systems store file names)
// carries after its letters.
constexpr bool is_combining_accent(char32_t code) { return code >= 0x300 && code <= 0x36F; }

// What a character beyond ASCII becomes in a name.
std::string_view folded(char32_t code) {
  if (is_combining_accent(code)) return "";
  char letter = '-';
  if (code >= 0xC0 && code < 0x250) letter = kLatinFrom00C0[code - 0xC0];
  if (code >= 0x1E00 && code < 0x1F00) letter = kLatinFrom1E00[code - 0x1E00];
  if (letter == '*') {
    for (const two_letters& t : kTwoLetters) {
      if (t.code == code) return t.letters;
    }
  }
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz-";
  const std::size_t at = kLetters.find(letter);
  return kLetters.substr(at == std::string_view::npos ? kLetters.size() - 1 : at, 1);
}

struct decoded {
  char32_t code;
  std::size_t size;
};

// The character UTF-8 encodes at the start of `text`, if it is one (the
// shortest form, no surrogate).
std::optional<decoded> next_character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  const std::size_t size = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (size == 0 || lead >= 0xF5 || text.size() < size) return std::nullopt;
  char32_t code = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(i) & 0x3F);
  }
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return decoded{code, size};
}

bool ends_with_any_case(std::string_view text, std::string_view ending) {
  if (text.size() <= ending.size()) return false;  // never all of the name
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != ending[i]) return false;
  }
  return true;
}

// The part after the last folder separator, trailing separators aside,
// without the first of `endings` that it has.
template <std::size_t N>
std::string_view base_name(std::string_view path, const std::array<std::string_view, N>& endings) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  while (path.size() > 1 && separator(path.back())) path.remove_suffix(1);
  for (std::size_t i = path.size(); i > 0 && path.size() > 1; --i) {
    if (separator(path[i - 1])) {
      path.remove_prefix(i);
      break;
    }
  }
  for (const std::string_view ending : endings) {
    if (ends_with_any_case(path, ending)) return path.substr(0, path.size() - ending.size());
  }
  return path;
}

std::string folded_name(std::string_view base) {
  std::string name;
  while (!base.empty()) {
    const char c = base.front();
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += c;
    } else if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if (static_cast<std::uint8_t>(c) < 0x80) {
      name += '-';
    } else if (const std::optional<decoded> character = next_character(base)) {
      name += folded(character->code);
      base.remove_prefix(character->size - 1);
    } else {
      name += '-';
    }
    base.remove_prefix(1);
  }
  return name;
}

// The directory's 16 characters of a folded name. A longer one that ends in
// a number (a digit among its last four characters, so also before a short
// word or a bracket: .MP, (2)) keeps that number, for the number tells a
// series of photos apart where their starts are the same:
// - where an earlier number is in the name too (the date, in the names that
//   phones and messengers give, IMG-20231224-WA0001), the name's last 16
//   characters, less the dashes they begin with: 20231224-wa0001;
// - else its start and, at the end, the number with the dash before it:
//   holiday-in-rome-12 is holiday-in-ro-12.
// Any other long name keeps its start.
std::string fitted_name(const std::string& name) {
  constexpr std::string_view kDigits = "0123456789";
  constexpr std::size_t kNumberNearEnd = 4;
  const std::string_view whole = name;
  if (whole.size() <= kNameLength) return name;
  const std::size_t last_digit = whole.find_last_of(kDigits);
  if (last_digit == std::string_view::npos || last_digit + kNumberNearEnd < whole.size()) {
    return std::string(whole.substr(0, kNameLength));
  }
  const std::size_t before_number = whole.find_last_not_of(kDigits, last_digit);
  std::size_t number = before_number == std::string_view::npos ? 0 : before_number + 1;
  const bool earlier_number = whole.substr(0, number).find_first_of(kDigits) != std::string_view::npos;
  if (number > 0 && whole[number - 1] == '-') --number;
  const std::string_view end = whole.substr(number);
  if (earlier_number || end.size() >= kNameLength) {
    const std::string_view last = whole.substr(whole.size() - kNameLength);
    return std::string(last.substr(last.find_first_not_of('-')));
  }
  return std::string(whole.substr(0, kNameLength - end.size())) + std::string(end);
}

}  // namespace

std::string name_from_photo(std::string_view file_name) {
  constexpr std::array<std::string_view, 5> kEndings = {".jpg", ".jpeg", ".jpe", ".jfif", ".prg"};
  return fitted_name(folded_name(base_name(file_name, kEndings)));
}

std::string disk_name_from_file(std::string_view file_name) {
  constexpr std::array<std::string_view, 1> kEndings = {".d64"};
  return fitted_name(folded_name(base_name(file_name, kEndings)));
}

}  // namespace tilecast
