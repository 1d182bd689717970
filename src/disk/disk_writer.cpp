#include "disk/disk_writer.h"

#include <algorithm>
#include <array>

#include "disk/disk_names.h"

namespace tilecast {
namespace {

using sector_bytes = std::array<std::uint8_t, kSectorSize>;

struct block_address {
  int track = 0;
  int sector = 0;
};

std::uint8_t* sector_at(d64_image& image, int track, int sector) {
  return image.data() + sector_offset(track, sector);
}
const std::uint8_t* sector_at(const d64_image& image, int track, int sector) {
  return image.data() + sector_offset(track, sector);
}

// A track's four bytes in the BAM: its free sectors, then their bits.
std::uint8_t* track_entry(sector_bytes& bam, int track) {
  return bam.data() + kBamTracks + kBamEntrySize * static_cast<std::size_t>(track - 1);
}

bool is_free(const std::uint8_t* entry, int sector) { return (entry[1 + sector / 8] >> sector % 8 & 1) != 0; }

void take(std::uint8_t* entry, int sector) {
  entry[1 + sector / 8] = static_cast<std::uint8_t>(entry[1 + sector / 8] & ~(1 << sector % 8));
  --entry[0];
}

// The first free sector from `from` on, round the track; -1 if it is full.
int free_sector_from(const std::uint8_t* entry, int track, int from) {
  const int sectors = kSectorsOnTrack[track];
  for (int k = 0; k < sectors; ++k) {
    const int sector = (from + k) % sectors;
    if (is_free(entry, sector)) return sector;
  }
  return -1;
}

// Files fill the tracks from the outermost, track 1, inwards, past the
// directory's track; each begins at the first free sector of the first track
// with one, and goes on kInterleave sectors further round the same track
// (or the first free one after that), to sector 0 of the next track when
// the track is full. The block after `last`; track 0 if the disk is full.
block_address next_block(sector_bytes& bam, block_address last) {
  if (last.track != 0) {
    const int sector = free_sector_from(track_entry(bam, last.track), last.track,
                                        (last.sector + kInterleave) % kSectorsOnTrack[last.track]);
    if (sector >= 0) return {last.track, sector};
  }
  for (int track = last.track + 1; track <= kTracks; ++track) {
    if (track == kDirectoryTrack) continue;
    const int sector = free_sector_from(track_entry(bam, track), track, 0);
    if (sector >= 0) return {track, sector};
  }
  return {};
}

// The directory's entries; seven programs fit its first sector.
std::uint8_t* entry_at(d64_image& image, int entry) {
  return sector_at(image, kDirectoryTrack, kFirstDirectorySector) + kEntrySize * static_cast<std::size_t>(entry);
}
const std::uint8_t* entry_at(const d64_image& image, int entry) {
  return sector_at(image, kDirectoryTrack, kFirstDirectorySector) + kEntrySize * static_cast<std::size_t>(entry);
}

}  // namespace

disk_status format_disk(std::string_view disk_name, std::string_view id, d64_image& image) {
  if (const disk_status status = check_disk_name(disk_name); status != disk_status::ok) return status;
  if (const disk_status status = check_disk_id(id); status != disk_status::ok) return status;
  image.fill(0);

  sector_bytes bam{};
  bam[kBamDirectoryLink] = kDirectoryTrack;
  bam[kBamDirectoryLink + 1] = kFirstDirectorySector;
  bam[kBamFormat] = kFormatLetter;
  for (int track = 1; track <= kTracks; ++track) {
    std::uint8_t* entry = track_entry(bam, track);
    entry[0] = static_cast<std::uint8_t>(kSectorsOnTrack[track]);
    for (int sector = 0; sector < kSectorsOnTrack[track]; ++sector) entry[1 + sector / 8] |= 1 << sector % 8;
  }
  take(track_entry(bam, kDirectoryTrack), kBamSector);
  take(track_entry(bam, kDirectoryTrack), kFirstDirectorySector);
  std::fill(bam.begin() + kBamDiskName, bam.begin() + kBamHeaderEnd, kShiftedSpace);
  const auto name = padded_name(disk_name);
  std::copy(name.begin(), name.end(), bam.begin() + kBamDiskName);
  // The ID, a space and the DOS type, "2A" (in PETSCII as in ASCII).
  const std::array<std::uint8_t, kBamIdEnd - kBamId> id_and_type = {petscii(id[0]), petscii(id[1]), ' ', '2',
                                                                     'A'};
  std::copy(id_and_type.begin(), id_and_type.end(), bam.begin() + kBamId);
  std::copy(bam.begin(), bam.end(), sector_at(image, kDirectoryTrack, kBamSector));

  // The directory's only sector: no next one ($FF, the whole sector in use).
  sector_at(image, kDirectoryTrack, kFirstDirectorySector)[1] = 0xFF;
  return disk_status::ok;
}

disk_status add_program(d64_image& image, std::string_view name, std::span<const std::uint8_t> program) {
  if (const disk_status status = check_program_name(name); status != disk_status::ok) return status;
  if (program.empty()) return disk_status::empty_program;
  const int programs = programs_on_disk(image);
  if (programs >= kProgramsOnDisk) return disk_status::too_many_programs;
  const auto padded = padded_name(name);
  for (int entry = 0; entry < programs; ++entry) {
    if (std::equal(padded.begin(), padded.end(), entry_at(image, entry) + kEntryName)) {
      return disk_status::duplicate_name;
    }
  }
  const std::size_t blocks = (program.size() + kBlockDataSize - 1) / kBlockDataSize;
  std::array<block_address, kFreeBlocksOnEmptyDisk> chain;  // no disk has more blocks free
  if (blocks > chain.size() || blocks > static_cast<std::size_t>(blocks_free(image))) {
    return disk_status::disk_full;
  }

  // The sectors, taken in a copy of the BAM, so that the image stays as it
  // was until all are found.
  sector_bytes bam;
  const std::uint8_t* bam_sector = sector_at(image, kDirectoryTrack, kBamSector);
  std::copy(bam_sector, bam_sector + kSectorSize, bam.begin());
  for (std::size_t i = 0; i < blocks; ++i) {
    chain[i] = next_block(bam, i == 0 ? block_address{} : chain[i - 1]);
    if (chain[i].track == 0) return disk_status::disk_full;
    take(track_entry(bam, chain[i].track), chain[i].sector);
  }

  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* sector = sector_at(image, chain[i].track, chain[i].sector);
    const std::size_t start = i * kBlockDataSize;
    const std::size_t size = std::min(kBlockDataSize, program.size() - start);
    std::fill(sector, sector + kSectorSize, 0);
    const bool last = i + 1 == blocks;
    sector[0] = static_cast<std::uint8_t>(last ? 0 : chain[i + 1].track);
    sector[1] = static_cast<std::uint8_t>(last ? size + 1 : chain[i + 1].sector);
    std::copy(program.begin() + static_cast<std::ptrdiff_t>(start),
              program.begin() + static_cast<std::ptrdiff_t>(start + size), sector + 2);
  }
  std::copy(bam.begin(), bam.end(), sector_at(image, kDirectoryTrack, kBamSector));

  std::uint8_t* entry = entry_at(image, programs);
  entry[kEntryType] = kClosedProgram;
  entry[kEntryTrack] = static_cast<std::uint8_t>(chain[0].track);
  entry[kEntrySector] = static_cast<std::uint8_t>(chain[0].sector);
  std::copy(padded.begin(), padded.end(), entry + kEntryName);
  entry[kEntryBlocks] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[kEntryBlocks + 1] = static_cast<std::uint8_t>(blocks >> 8);
  return disk_status::ok;
}

disk_result make_disk(std::span<const disk_program> programs, std::string_view disk_name,
                      std::string_view id, d64_image& image) {
  if (const disk_status status = format_disk(disk_name, id, image); status != disk_status::ok) {
    return {status, 0};
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const disk_status status = add_program(image, programs[i].name, programs[i].bytes);
    if (status != disk_status::ok) return {status, i};
  }
  return {};
}

int blocks_free(const d64_image& image) {
  const std::uint8_t* bam = sector_at(image, kDirectoryTrack, kBamSector);
  int blocks = 0;
  for (int track = 1; track <= kTracks; ++track) {
    if (track == kDirectoryTrack) continue;
    const std::uint8_t* entry = bam + kBamTracks + kBamEntrySize * static_cast<std::size_t>(track - 1);
    for (int sector = 0; sector < kSectorsOnTrack[track]; ++sector) blocks += is_free(entry, sector) ? 1 : 0;
  }
  return blocks;
}

int programs_on_disk(const d64_image& image) {
  int programs = 0;
  while (programs < kEntriesPerSector && entry_at(image, programs)[kEntryType] != 0) ++programs;
  return programs;
}

}  // namespace tilecast
