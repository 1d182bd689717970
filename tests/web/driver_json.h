// What the page drivers write (result.json and the like), read with
// nlohmann's JSON library, in the order the driver wrote it. A file that is
// missing or is not JSON reads as null, so that the tests reading it fail
// on the values they expect, with the driver's own output beside them.
#pragma once

#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"

namespace tilecast::testing {

// The tests look values up in copies they hold (json["key"]): a value the
// driver did not write reads as null there, and fails the comparison.
using driver_json = nlohmann::ordered_json;

inline driver_json read_driver_json(const std::filesystem::path& file) {
  const bytes content = read_file(file);
  driver_json json = driver_json::parse(content.begin(), content.end(), nullptr, false);
  return json.is_discarded() ? driver_json() : json;
}

// `value` as the tests compare it: a string as it is, anything else as
// JSON writes it ("true", "3", "null").
inline std::string text_of(const driver_json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The first value named `key` in `json` at any depth, in the driver's
// order; null if there is none.
inline const driver_json& find_key(const driver_json& json, const std::string& key) {
  static const driver_json kNone;
  if (json.is_object()) {
    if (const auto at = json.find(key); at != json.end()) return *at;
  }
  if (json.is_structured()) {
    for (const driver_json& inner : json) {
      const driver_json& found = find_key(inner, key);
      if (!found.is_null()) return found;
    }
  }
  return kNone;
}

// The text of the first value named `key` in `json` (text_of), "(no KEY)"
// if there is none.
inline std::string text_at(const driver_json& json, const std::string& key) {
  const driver_json& found = find_key(json, key);
  return found.is_null() ? "(no " + key + ")" : text_of(found);
}

// Whether a value named `key` anywhere in `json` reads as `text` (text_of).
inline bool has_value(const driver_json& json, const std::string& key, const std::string& text) {
  if (!json.is_structured()) return false;
  if (json.is_object()) {
    if (const auto at = json.find(key); at != json.end() && text_of(*at) == text) return true;
  }
  for (const driver_json& inner : json) {
    if (has_value(inner, key, text)) return true;
  }
  return false;
}

// Whether a string anywhere in `json` holds `part`.
inline bool any_text_has(const driver_json& json, const std::string& part) {
  if (json.is_string()) return json.get<std::string>().find(part) != std::string::npos;
  if (!json.is_structured()) return false;
  for (const driver_json& inner : json) {
    if (any_text_has(inner, part)) return true;
  }
  return false;
}

// The texts of a list (text_of of each), none if it is not a list.
inline std::vector<std::string> texts_of(const driver_json& list) {
  std::vector<std::string> texts;
  if (list.is_array()) {
    for (const driver_json& item : list) texts.push_back(text_of(item));
  }
  return texts;
}

// The numbers of a list, its other items left out.
inline std::vector<double> numbers_of(const driver_json& list) {
  std::vector<double> numbers;
  if (list.is_array()) {
    for (const driver_json& item : list) {
      if (item.is_number()) numbers.push_back(item.get<double>());
    }
  }
  return numbers;
}

// A number, or a number written as text; NaN for anything else.
inline double number_of(const driver_json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      return std::stod(value.get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// A driver's result.json as page_checks.mjs's write_flat_json writes it:
// one object of leaves, each named by its path ("phone.picture.width").
inline std::map<std::string, std::string> read_flat_json(const std::filesystem::path& file) {
  std::map<std::string, std::string> values;
  const driver_json json = read_driver_json(file);
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) values[key] = text_of(value);
  }
  return values;
}

}  // namespace tilecast::testing
