/*
 * Builds, writes and reads resource archives through the shared archive format helpers, tagging
 * built archives with kResourceArchiveKindByte. It also plans how an ordered entry list is split
 * into size-limited volumes, whose files are then named by volumeFileName.
 */
#include "archive/resource_archive.h"

namespace velm {

std::optional<Bytes> buildResourceArchive(std::span<const ArchiveInput> entries,
                                          std::string& error) {
  return buildArchive(ArchiveKind::kResource, entries, error, kResourceArchiveKindByte);
}

bool writeResourceArchive(const std::string& path, std::span<const ArchiveInput> entries,
                          std::string& error) {
  auto bytes = buildResourceArchive(entries, error);
  // buildResourceArchive has already set error when it gives nullopt.
  if (!bytes) return true;
  if (writeFileAtomic(path, *bytes)) {
    error = path + ": cannot write";
    return true;
  }
  return false;
}

ArchiveDirectory readResourceArchive(std::span<const std::uint8_t> file,
                                     std::vector<std::string>& reports, ArchiveKind kind,
                                     std::string_view label) {
  return parseArchiveDirectory(kind, file, file.size(), label, reports);
}

std::vector<std::pair<std::size_t, std::size_t>> planResourceVolumes(
    std::span<const ArchiveInput> entries, std::uint64_t max_volume_bytes) {
  std::vector<std::pair<std::size_t, std::size_t>> volumes;
  std::size_t first = 0;
  std::size_t longest = 0;
  std::uint64_t data = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The directory entry width depends on the longest name in the volume, so each candidate
    // recomputes it; names of 6 and 10 bytes give entries of 19 bytes each.
    const std::size_t new_longest = std::max(longest, entries[i].name.size());
    // Size of the volume if entry i joins it: header, directory, all data.
    const std::uint64_t with =
        kArchiveHeaderSize + (i - first + 1) * (new_longest + 9) + data + entries[i].data.size();
    // i > first keeps at least one entry in every volume, so an entry larger than the limit stands
    // alone instead of producing an empty volume.
    if (max_volume_bytes != 0 && i > first && with > max_volume_bytes) {
      volumes.emplace_back(first, i);
      first = i;
      longest = entries[i].name.size();
      data = entries[i].data.size();
      continue;
    }
    longest = new_longest;
    data += entries[i].data.size();
  }
  // Closes the last open range; empty input still yields the single range (0, 0).
  if (first < entries.size() || volumes.empty()) volumes.emplace_back(first, entries.size());
  return volumes;
}

std::string volumeFileName(std::string_view stem, std::size_t index) {
  std::string name(stem);
  // Volume 0 carries no number; index 2 gives stem + "3" + ".vlm".
  if (index > 0) name += std::to_string(index + 1);
  return name + ".vlm";
}

}  // namespace velm
