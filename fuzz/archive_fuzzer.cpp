// libFuzzer target for the archive readers: the input is read as a script
// archive, a resource archive and a music archive held in memory, as the
// directory the file reader hands over when only the header was read, and as
// one compiled script image. Every entry a reader lets through must lie inside
// the file, and each script entry is unpacked as an interpreter slot would.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "archive/resource_archive.h"
#include "archive/script_archive.h"

namespace {

using namespace velm;

void checkEntries(std::span<const std::uint8_t> file, const ArchiveDirectory& dir,
                  ArchiveKind kind) {
  if (!dir.magic_ok && !dir.entries.empty()) std::abort();
  if (dir.entries.size() > dir.declared_count) std::abort();
  for (const ArchiveEntry& e : dir.entries) {
    if (std::uint64_t{e.offset} + e.size > file.size()) std::abort();
    if (archiveEntryData(file, e).size() != e.size) std::abort();
    if (e.name.size() + archiveEntryNumbersSize(kind) > dir.entry_size) std::abort();
  }
}

void unpack(std::span<const std::uint8_t> image) {
  std::string error;
  std::optional<CompiledScript> s = unpackCompiledScript(image, error);
  if (!s) {
    if (error.empty()) std::abort();
    return;
  }
  if (s->code.size() > kMaxScriptCodeSize || s->label_addresses.size() > kMaxScriptLabels ||
      s->label_names.size() != s->label_addresses.size()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  std::vector<std::string> reports;

  const ArchiveDirectory scripts = readScriptArchive(file, reports);
  checkEntries(file, scripts, ArchiveKind::kScript);
  for (const ArchiveEntry& e : scripts.entries) unpack(archiveEntryData(file, e));

  for (ArchiveKind kind : {ArchiveKind::kResource, ArchiveKind::kMusic}) {
    checkEntries(file, readResourceArchive(file, reports, kind), kind);
  }
  // The file reader passes only the header when the directory does not fit;
  // the parser must then refuse the volume rather than read past `head`.
  if (size >= kArchiveHeaderSize) {
    for (ArchiveKind kind : {ArchiveKind::kScript, ArchiveKind::kResource}) {
      const ArchiveDirectory d =
          parseArchiveDirectory(kind, file.first(kArchiveHeaderSize), size, "head", reports);
      checkEntries(file, d, kind);
    }
  }
  unpack(file);
  return 0;
}
