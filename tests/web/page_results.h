// What the page drivers write of the threads' work (page_checks.mjs's
// work_between and threads_seen), read from their JSON: lists of names the
// drivers join with ", ", counted or filtered as the tests need them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "web/driver_json.h"

namespace tilecast::testing {

// The names in `text` (a string of names joined with ", "); none if it is
// empty or not a string.
inline std::vector<std::string> json_list(const driver_json& text) {
  std::vector<std::string> names;
  if (!text.is_string()) return names;
  const std::string joined = text.get<std::string>();
  for (std::size_t start = 0; start < joined.size();) {
    const std::size_t end = std::min(joined.find(", ", start), joined.size());
    names.push_back(joined.substr(start, end - start));
    start = end + 2;
  }
  return names;
}

// How many jobs of `kind` the worker answered, in a list of jobs
// ("open answered, 3 prepare answered, prepare unanswered").
inline int jobs_answered(const driver_json& jobs, const std::string& kind) {
  int answered = 0;
  for (const std::string& entry : json_list(jobs)) {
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

// The entries of the main thread's work (work_between in page_checks.mjs:
// "compileStreaming tilecast.wasm, createImageBitmap of a File") that are
// the page's heavy work: all but the compiling and instantiating of what
// the main thread may load.
inline std::vector<std::string> heavy_main_thread_work(const driver_json& work) {
  std::vector<std::string> heavy;
  for (const std::string& entry : json_list(work)) {
    if (!main_thread_may_load(entry.substr(entry.rfind(' ') + 1))) heavy.push_back(entry);
  }
  return heavy;
}

// axe-core's violations in `reports` (page_checks.mjs's readability: a
// report, or reports at any depth of what a driver wrote), each as its id;
// none for a page that reads well.
inline std::vector<std::string> axe_violations(const driver_json& reports) {
  std::vector<std::string> ids;
  if (reports.is_object() && reports.contains("violations")) {
    for (const driver_json& violation : reports.at("violations")) {
      ids.push_back(violation.is_object() && violation.contains("id") ? text_of(violation.at("id")) : violation.dump());
    }
  } else if (reports.is_structured()) {
    for (const driver_json& inner : reports) {
      const std::vector<std::string> more = axe_violations(inner);
      ids.insert(ids.end(), more.begin(), more.end());
    }
  }
  return ids;
}

}  // namespace tilecast::testing
