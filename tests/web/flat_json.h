// A page driver's result.json as page_checks.mjs's write_flat_json writes
// it: one value a line under its path's name, strings without their quotes,
// the rest as written.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/files.h"

namespace tilecast::testing {

inline std::map<std::string, std::string> read_flat_json(const std::filesystem::path& file) {
  const bytes content = read_file(file);
  const std::string text(content.begin(), content.end());
  std::map<std::string, std::string> values;
  std::size_t at = 0;
  while ((at = text.find("\n  \"", at)) != std::string::npos) {
    const std::size_t key_end = text.find("\": ", at + 4);
    const std::size_t line_end = text.find('\n', key_end);
    if (key_end == std::string::npos || line_end == std::string::npos) break;
    std::string value = text.substr(key_end + 3, line_end - key_end - 3);
    if (!value.empty() && value.back() == ',') value.pop_back();
    if (value.size() >= 2 && value.front() == '"') {
      std::string plain;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        plain += value[i];
      }
      value = plain;
    }
    values[text.substr(at + 4, key_end - at - 4)] = value;
    at = line_end;
  }
  return values;
}

}  // namespace tilecast::testing
