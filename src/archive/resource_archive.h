// The resource archive: pictures ("vl_gra.vlm" and volumes, "vl_jpg.vlm"),
// music ("vl_bgm.vlm") and, in this engine, the platform archives of voices,
// effects, movies and animations ("vl_cv.vlm", ...), which may be shipped in
// this format instead of as plain folders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace velm {

// Byte 2 of the magic written by this engine's tools ("VLR1"); readers accept
// any value there.
inline constexpr char kResourceArchiveKindByte = 'R';

// Builds a resource archive in memory (entries in the given order; E is the
// longest name + 9). nullopt with `error` set when the input cannot be stored.
std::optional<Bytes> buildResourceArchive(std::span<const ArchiveInput> entries,
                                          std::string& error);

// Builds the archive and writes it with writeFileAtomic; true on failure.
bool writeResourceArchive(const std::string& path, std::span<const ArchiveInput> entries,
                          std::string& error);

// Reads the directory of a resource archive held whole in memory. `kind` is
// kResource (magic "VL?1" checked) or kMusic (magic not examined).
ArchiveDirectory readResourceArchive(std::span<const std::uint8_t> file,
                                     std::vector<std::string>& reports,
                                     ArchiveKind kind = ArchiveKind::kResource,
                                     std::string_view label = "resource archive");

// Splits entries into volumes of at most `max_volume_bytes` each (header and
// directory included), keeping their order; an entry too large for any volume
// gets a volume of its own. Returns the index ranges [first, last) per volume.
// max_volume_bytes 0 means one volume.
std::vector<std::pair<std::size_t, std::size_t>> planResourceVolumes(
    std::span<const ArchiveInput> entries, std::uint64_t max_volume_bytes);

// The file name of volume i of a kind: "vl_gra.vlm" for i = 0, then
// "vl_gra2.vlm", "vl_gra3.vlm", ... (`stem` "vl_gra").
std::string volumeFileName(std::string_view stem, std::size_t index);

}  // namespace velm
