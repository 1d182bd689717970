// Files and folders that a test makes and reads back.
#ifndef TILECAST_TESTS_SUPPORT_FILES_H_
#define TILECAST_TESTS_SUPPORT_FILES_H_

#include <filesystem>
#include <set>
#include <string>

#include "support/jpeg_maker.h"

namespace tilecast::testing {

// A new, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file; empty if it cannot be read.
bytes read_file(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const bytes& content);

// The names of everything directly in `folder`, hidden ones included.
std::set<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_FILES_H_
