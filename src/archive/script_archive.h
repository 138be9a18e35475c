// The script archive ("vl_scr.vlm" and its volumes): compiled script images
// by name, each with its read base (the index of the script's first source
// line in the engine-wide table of already-read lines). Also the unpacking of
// one compiled script image into the parts an interpreter slot holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace velm {

// Size of the header of a compiled script image.
inline constexpr std::size_t kScriptImageHeaderSize = 16;
// Limits of an interpreter slot: code bytes and label table entries.
inline constexpr std::size_t kMaxScriptCodeSize = 50000;
inline constexpr std::size_t kMaxScriptLabels = 256;

struct ScriptArchiveInput {
  std::string name;  // for example "_start"
  Bytes image;       // one compiled script image, header included
};

// Builds a script archive in memory. Read bases are assigned in order: 0 for
// the first script, then the running sum of the previous scripts' source line
// counts (16-bit value at offset 12 of each image header). Every image must
// be at least 16 bytes long and exactly 16 + its header's first word bytes.
// nullopt with a message in `error` otherwise.
std::optional<Bytes> buildScriptArchive(std::span<const ScriptArchiveInput> scripts,
                                        std::string& error);

// Builds the archive and writes it with writeFileAtomic. Returns true on
// failure, with a message in `error`.
bool writeScriptArchive(const std::string& path, std::span<const ScriptArchiveInput> scripts,
                        std::string& error);

// Reads the directory of a script archive held whole in memory. A file whose
// magic is not exactly "VLN0" gives no entries (magic_ok false); damage is
// reported into `reports` (see parseArchiveDirectory).
ArchiveDirectory readScriptArchive(std::span<const std::uint8_t> file,
                                   std::vector<std::string>& reports,
                                   std::string_view label = "script archive");

// A compiled script image taken apart for an interpreter slot.
struct CompiledScript {
  Bytes code;                                  // code length bytes after the header
  std::vector<std::uint16_t> label_addresses;  // one per label
  std::vector<std::string> strings;            // the string table in order
  std::vector<std::string> label_names;        // label names in label order
  std::uint16_t line_count = 0;                // source lines (offset 12)
};

// Unpacks an image: code length at offset 4, string count at 8, label count
// at 10; the code, then the label addresses, the strings and the label names.
// Returns nullopt with a message in `error` when any part lies outside the
// image, a string or label name lacks its terminator, the code exceeds 50000
// bytes or there are more than 256 labels.
std::optional<CompiledScript> unpackCompiledScript(std::span<const std::uint8_t> image,
                                                   std::string& error);

}  // namespace velm
