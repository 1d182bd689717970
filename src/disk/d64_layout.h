// The 1541 floppy's format as a .d64 image holds it: 35 tracks of 256-byte
// sectors, track 18 for the block availability map (BAM) and the directory.
#ifndef TILECAST_DISK_D64_LAYOUT_H_
#define TILECAST_DISK_D64_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tilecast {

constexpr int kTracks = 35;
constexpr std::size_t kSectorSize = 256;

// The drive writes the longer outer tracks at higher bit rates, in four
// zones, so they hold more sectors. Indexed by track, 1 to 35.
constexpr std::array<int, kTracks + 1> kSectorsOnTrack = {
    0,                                                                   // no track 0
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,  // 1-17
    19, 19, 19, 19, 19, 19, 19,                                      // 18-24
    18, 18, 18, 18, 18, 18,                                          // 25-30
    17, 17, 17, 17, 17,                                              // 31-35
};

// The image is the sectors one after the other, track 1 sector 0 first.
constexpr std::size_t sector_index(int track, int sector) {
  std::size_t index = 0;
  for (int t = 1; t < track; ++t) index += static_cast<std::size_t>(kSectorsOnTrack[t]);
  return index + static_cast<std::size_t>(sector);
}
constexpr std::size_t sector_offset(int track, int sector) {
  return sector_index(track, sector) * kSectorSize;
}

constexpr std::size_t kDiskSectors = sector_index(kTracks + 1, 0);
constexpr std::size_t kD64Size = kDiskSectors * kSectorSize;
static_assert(kDiskSectors == 683 && kD64Size == 174848);

using d64_image = std::array<std::uint8_t, kD64Size>;

// Track 18, in the middle, keeps the head's way to the directory short.
// Its sector 0 is the BAM and the disk's header, the directory starts at 1.
// The drive stores no files there, so the disk has 664 blocks for them.
constexpr int kDirectoryTrack = 18;
constexpr int kBamSector = 0;
constexpr int kFirstDirectorySector = 1;
constexpr int kFreeBlocksOnEmptyDisk =
    static_cast<int>(kDiskSectors) - kSectorsOnTrack[kDirectoryTrack];
static_assert(kFreeBlocksOnEmptyDisk == 664);

// Each sector of a file begins with the track and sector of the next one; in
// the last, track 0 and the index of its last byte in use.
constexpr std::size_t kBlockDataSize = kSectorSize - 2;

// The BAM sector: where the directory starts, the format's letter 'A', then
// four bytes per track: its free sectors, and a bit per sector (set: free),
// sector 0 in bit 0 of the first byte.
constexpr std::size_t kBamDirectoryLink = 0x00;
constexpr std::size_t kBamFormat = 0x02;
constexpr std::uint8_t kFormatLetter = 0x41;  // 'A', the 1541's DOS 2.6 format
constexpr std::size_t kBamTracks = 0x04;
constexpr std::size_t kBamEntrySize = 4;
// The header the directory's first line shows: the disk's name, padded with
// shifted spaces, two more of them, the ID, a space and the DOS type "2A".
constexpr std::size_t kBamDiskName = 0x90;
constexpr std::size_t kBamId = 0xA2;
constexpr std::size_t kBamDosType = 0xA5;  // "2A", with the format letter the marks of a 1541 disk
constexpr std::size_t kBamIdEnd = 0xA7;  // one past the DOS type
constexpr std::size_t kBamHeaderEnd = 0xAB;  // the shifted spaces after it end here
constexpr std::uint8_t kShiftedSpace = 0xA0;

// The directory: eight entries of 32 bytes per sector; the first two bytes of
// the first entry are the sector's link.
constexpr int kEntriesPerSector = 8;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kEntryType = 0x02;
constexpr std::size_t kEntryTrack = 0x03;
constexpr std::size_t kEntrySector = 0x04;
constexpr std::size_t kEntryName = 0x05;
constexpr std::size_t kEntryBlocks = 0x1E;  // low byte first
constexpr std::uint8_t kClosedProgram = 0x82;  // PRG, closed (written to its end)

constexpr std::size_t kNameLength = 16;

}  // namespace tilecast

#endif  // TILECAST_DISK_D64_LAYOUT_H_
