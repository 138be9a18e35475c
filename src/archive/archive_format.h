// The two container formats of the engine's own archives, shared layout:
// a 16-byte header (4-byte magic, 16-bit entry size E, 16-bit entry count N,
// 8 reserved bytes), a directory of N entries of E bytes, then the entries'
// data stored whole. Each directory entry is a zero-terminated name followed
// by the numbers of the entry:
//   script archive  (magic "VLN0"):      name, read base, size, offset (12 bytes)
//   resource archive (magic "VL?1"):     name, size, offset (8 bytes)
//   music archive   (resource layout, magic not examined)
// All numbers are little-endian. Every reader here treats the file as
// untrusted: lengths and offsets are checked against the file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velm {

enum class ArchiveKind {
  kScript,    // "VLN0", entries end with read base, size, offset
  kResource,  // "VL", any byte, "1"; entries end with size, offset
  kMusic,     // resource layout, magic not examined
};

inline constexpr std::size_t kArchiveHeaderSize = 16;
// The most entries a directory can declare (16-bit count).
inline constexpr std::size_t kMaxArchiveEntries = 0xFFFF;

// Bytes of numbers at the end of each directory entry: 12 or 8.
std::size_t archiveEntryNumbersSize(ArchiveKind kind);

struct ArchiveEntry {
  std::string name;             // as stored (letter case kept)
  std::uint32_t read_base = 0;  // script archives only
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

struct ArchiveDirectory {
  bool magic_ok = false;  // false: the file counts as an empty volume
  std::uint16_t entry_size = 0;
  std::uint16_t declared_count = 0;
  // Entries in directory order. Damaged entries (data outside the file) are
  // left out, each with a report.
  std::vector<ArchiveEntry> entries;
};

// True when the first four bytes carry the magic of `kind`.
bool archiveMagicMatches(ArchiveKind kind, std::span<const std::uint8_t> head);

// Parses header and directory from the first bytes of an archive file.
// `head` holds as much of the file's start as was read (at least the
// directory when the file has one); `file_size` is the size of the whole file.
// A wrong magic gives an empty directory with magic_ok false. A directory that
// does not fit in the file, or an entry size too small for the numbers, makes
// the whole volume empty; an entry whose data lies outside the file is left
// out. Each such damage appends one line to `reports`, starting with `label`.
ArchiveDirectory parseArchiveDirectory(ArchiveKind kind, std::span<const std::uint8_t> head,
                                       std::uint64_t file_size, std::string_view label,
                                       std::vector<std::string>& reports);

// Opens a file and reads only its header and directory. nullopt when the file
// cannot be opened or is not a regular file (with a report).
std::optional<ArchiveDirectory> readArchiveDirectory(ArchiveKind kind, const std::string& path,
                                                     std::vector<std::string>& reports);

// Opens a file, reads `size` bytes at `offset`, closes it. nullopt when the
// file cannot be opened or holds fewer bytes than asked for.
std::optional<Bytes> readFileRange(const std::string& path, std::uint64_t offset,
                                   std::uint64_t size);

// One entry handed to the archive builder.
struct ArchiveInput {
  std::string name;
  Bytes data;
  std::uint32_t read_base = 0;  // written only into script archives
};

// Builds a whole archive: header, directory (E = longest name + 1 + numbers)
// and the data of every entry in order. Reserved header bytes are zero. A
// resource archive gets the magic "VL" + `kind_byte` + "1". Returns nullopt
// with a message in `error` when the input cannot be stored: an empty name,
// a name with a zero byte, more than 65535 entries, an entry size above
// 65535, or a file of 4 GiB or more.
std::optional<Bytes> buildArchive(ArchiveKind kind, std::span<const ArchiveInput> inputs,
                                  std::string& error, char kind_byte = 'R');

// The data of one entry inside a whole archive held in memory; empty span
// when the entry lies outside `file` (which the parser never lets through).
std::span<const std::uint8_t> archiveEntryData(std::span<const std::uint8_t> file,
                                               const ArchiveEntry& entry);

// Little-endian helpers shared by the readers and writers of this module.
inline std::uint16_t loadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace velm
