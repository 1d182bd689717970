#include "support/d64_image.h"

#include <set>
#include <utility>

namespace tilecast::testing {
namespace {

constexpr int kTracks = 35;
constexpr std::size_t kSectorSize = 256;
constexpr std::size_t kImageSize = 174848;  // 683 sectors
constexpr int kDirectoryTrack = 18;

// The 1541 writes more sectors on the outer tracks: 21, 19, 18 and 17.
int sectors_on(int track) {
  return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

// The sector's offset in the image, or -1 if the drive has no such sector.
long sector_offset(int track, int sector) {
  if (track < 1 || track > kTracks || sector < 0 || sector >= sectors_on(track)) return -1;
  long offset = 0;
  for (int t = 1; t < track; ++t) offset += sectors_on(t);
  return (offset + sector) * static_cast<long>(kSectorSize);
}

// Follows a chain of sectors from (track, sector): each begins with the next
// one's track and sector, a track of 0 marking the last, whose second byte
// is the index of its last byte in use.
bool read_chain(const std::vector<std::uint8_t>& image, int track, int sector,
                std::vector<std::uint8_t>& out) {
  std::set<std::pair<int, int>> seen;
  while (true) {
    const long offset = sector_offset(track, sector);
    if (offset < 0 || !seen.insert({track, sector}).second) return false;
    const std::uint8_t* s = &image[static_cast<std::size_t>(offset)];
    if (s[0] == 0) {
      if (s[1] < 1) return false;
      out.insert(out.end(), s + 2, s + s[1] + 1);
      return true;
    }
    out.insert(out.end(), s + 2, s + kSectorSize);
    track = s[0];
    sector = s[1];
  }
}

}  // namespace

std::vector<disk_file> read_d64(const std::vector<std::uint8_t>& image, std::string& fault) {
  fault.clear();
  if (image.size() != kImageSize) {
    fault = "not a 35-track .d64 image (" + std::to_string(image.size()) + " bytes)";
    return {};
  }
  // The directory's sectors, from track 18 sector 1 on, eight entries each.
  std::vector<disk_file> files;
  int track = kDirectoryTrack, sector = 1;
  std::set<int> seen;
  while (track != 0) {
    const long offset = sector_offset(track, sector);
    if (track != kDirectoryTrack || offset < 0 || !seen.insert(sector).second) {
      fault = "the directory chain leaves track 18";
      return {};
    }
    const std::uint8_t* s = &image[static_cast<std::size_t>(offset)];
    for (int entry = 0; entry < 8; ++entry) {
      const std::uint8_t* e = s + 32 * entry;
      if (e[2] == 0) continue;  // an unused or scratched entry
      disk_file file;
      file.type = e[2];
      for (int i = 5; i < 21 && e[i] != 0xA0; ++i) file.name += static_cast<char>(e[i]);
      file.blocks = e[30] | e[31] << 8;
      if (!read_chain(image, e[3], e[4], file.data)) {
        fault = "the sector chain of \"" + file.name + "\" leaves the disk or loops";
        return {};
      }
      files.push_back(std::move(file));
    }
    track = s[0];
    sector = s[1];
  }
  return files;
}

}  // namespace tilecast::testing
