// Fields of the JSON that the page drivers write, read without a JSON
// library: the text after a key, and that text as the list of names the
// drivers join with ", ".
#pragma once

#include <algorithm>
#include <cstdlib>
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

// How many jobs of `kind` the worker answered, in a list of jobs after
// "KEY": ("open answered, 3 prepare answered, prepare unanswered").
inline int jobs_answered(const std::string& json, const std::string& key, const std::string& kind) {
  int answered = 0;
  for (const std::string& entry : json_list(json, key)) {
    const std::size_t at = entry.find(kind + " answered");
    if (at == std::string::npos || at + kind.size() + 9 != entry.size() || (at > 0 && entry[at - 1] != ' ')) continue;
    answered += at == 0 ? 1 : std::atoi(entry.c_str());
  }
  return answered;
}

// The WebAssembly the main thread may compile or fetch (threads.json): the
// emulator's core alone, which draws on the page's own canvas. The
// converter, its viewer, the JPEG encoder and the disk writer belong to the
// worker.
inline bool main_thread_may_load(const std::string& file) { return file == "vice_x64sc_libretro.wasm"; }

// The entries of the main thread's work after "KEY": (work_between in
// page_checks.mjs: "compileStreaming tilecast.wasm, createImageBitmap of a File")
// that are the page's heavy work: all but the compiling and instantiating
// of what the main thread may load.
inline std::vector<std::string> heavy_main_thread_work(const std::string& json, const std::string& key) {
  std::vector<std::string> heavy;
  for (const std::string& entry : json_list(json, key)) {
    if (!main_thread_may_load(entry.substr(entry.rfind(' ') + 1))) heavy.push_back(entry);
  }
  return heavy;
}

}  // namespace tilecast::testing
