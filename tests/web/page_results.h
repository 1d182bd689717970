// Fields of the JSON that the page drivers write, read without a JSON
// library: the text after a key, and that text as the list of names the
// drivers join with ", ".
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace tilecast::testing {

// The text after "KEY": in `json`, up to its closing quote; "(no KEY)" if
// there is none.
inline std::string json_text(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "(no " + key + ")";
  const std::size_t from = at + key.size() + 5;
  return json.substr(from, json.find('"', from) - from);
}

inline std::vector<std::string> json_list(const std::string& json, const std::string& key) {
  const std::string text = json_text(json, key);
  std::vector<std::string> names;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(", ", start), text.size());
    names.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return names;
}

// The WebAssembly the main thread may compile or fetch (threads.json): the
// disk writer, which makes a disk from finished programs, and the
// emulator's core, which draws on the page's own canvas. The converter, its
// viewer and the JPEG encoder belong to the worker.
inline bool main_thread_may_load(const std::string& file) {
  return file == "tilecast_disk.wasm" || file == "vice_x64sc_libretro.wasm";
}

}  // namespace tilecast::testing
