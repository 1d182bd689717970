#include "disk/photo_name.h"

#include "disk/d64_layout.h"

namespace tilecast {
namespace {

// basename "$photo" .jpg: the part after the last slash, trailing slashes
// aside, without a ".jpg" that is not all of it.
std::string_view base_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path != "/") {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  constexpr std::string_view kSuffix = ".jpg";
  if (path.size() > kSuffix.size() && path.ends_with(kSuffix)) path.remove_suffix(kSuffix.size());
  return path;
}

}  // namespace

std::string name_from_photo(std::string_view file_name) {
  std::string name;
  std::size_t column = 0;  // cut counts bytes from each line's start
  for (const char c : base_name(file_name)) {
    if (c == '\n') {
      name += c;
      column = 0;
    } else if (column++ < kNameLength) {
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      const bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
      name += kept ? lower : '-';
    }
  }
  // The command substitution drops the newlines at the end.
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace tilecast
