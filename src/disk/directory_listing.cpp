#include "disk/directory_listing.h"

#include <array>
#include <cstdint>
#include <set>

#include "disk/disk_writer.h"

namespace tilecast {
namespace {

// What the screen shows for a name's PETSCII byte: the start-up character
// set's capitals for the unshifted letters, a space for the shifted one.
char shown(std::uint8_t code) {
  if (code >= 0x41 && code <= 0x5A) return static_cast<char>(code);
  if (code == kShiftedSpace) return ' ';
  if ((code >= 0x20 && code <= 0x3F) || code == 0x5B || code == 0x5D) return static_cast<char>(code);
  return '?';
}

std::string shown(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += shown(bytes[i]);
  return text;
}

void trim_end(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// The drive's own line for a file: the blocks as the line's number, the name
// in quotes, its padding after them, then the type.
std::string file_line(const std::uint8_t* entry) {
  constexpr std::array<const char*, 5> kTypes = {"DEL", "SEQ", "PRG", "USR", "REL"};
  const int blocks = entry[kEntryBlocks] | entry[kEntryBlocks + 1] << 8;
  std::string line = std::to_string(blocks);
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  const std::uint8_t* name = entry + kEntryName;
  std::size_t length = 0;
  while (length < kNameLength && name[length] != kShiftedSpace) ++length;
  line += '"' + shown(name, length) + '"';
  line.append(kNameLength - length, ' ');
  line += (entry[kEntryType] & 0x80) != 0 ? ' ' : '*';  // an unclosed file
  const std::size_t type = entry[kEntryType] & 0x0F;
  line += type < kTypes.size() ? kTypes[type] : "???";
  if ((entry[kEntryType] & 0x40) != 0) line += '<';  // locked
  trim_end(line);
  return line;
}

}  // namespace

std::string directory_listing(const d64_image& image) {
  const std::uint8_t* bam = image.data() + sector_offset(kDirectoryTrack, kBamSector);
  std::string text = "0 \"" + shown(bam + kBamDiskName, kNameLength) + "\" " +
                     shown(bam + kBamId, kBamIdEnd - kBamId) + "\n";

  // The directory's sectors, each at most once, while they stay on its track
  // and off its BAM.
  std::set<int> seen;
  int track = kDirectoryTrack;
  int sector = kFirstDirectorySector;
  while (track == kDirectoryTrack && sector != kBamSector && sector < kSectorsOnTrack[track] &&
         seen.insert(sector).second) {
    const std::uint8_t* bytes = image.data() + sector_offset(track, sector);
    for (int entry = 0; entry < kEntriesPerSector; ++entry) {
      const std::uint8_t* e = bytes + kEntrySize * static_cast<std::size_t>(entry);
      if (e[kEntryType] != 0) text += file_line(e) + "\n";
    }
    track = bytes[0];
    sector = bytes[1];
  }
  return text + std::to_string(blocks_free(image)) + " BLOCKS FREE.\n";
}

bool has_1541_format(const d64_image& image) {
  const std::uint8_t* bam = image.data() + sector_offset(kDirectoryTrack, kBamSector);
  return bam[kBamFormat] == kFormatLetter && bam[kBamDosType] == '2' && bam[kBamDosType + 1] == 'A';
}

}  // namespace tilecast
