/*
 * Packs compiled script images into a script archive, reads its directory, and splits one image
 * into code, label addresses, strings and label names. Building checks each image's header length
 * against its size. It gives each script a read base, the running total of earlier scripts' line
 * counts, which is stored with its entry. Unpacking reads the 16-byte header and bounds the code
 * and label table before copying. It then walks the two zero-terminated string lists that follow.
 */
#include "archive/script_archive.h"

#include <cstring>

namespace velm {

std::optional<Bytes> buildScriptArchive(std::span<const ScriptArchiveInput> scripts,
                                        std::string& error) {
  std::vector<ArchiveInput> inputs;
  inputs.reserve(scripts.size());
  std::uint64_t read_base = 0;
  for (const auto& s : scripts) {
    if (s.image.size() < kScriptImageHeaderSize) {
      error = s.name + ": compiled image shorter than its 16-byte header";
      return std::nullopt;
    }
    // Widened to 64 bits so that a length near 2^32 cannot wrap when the header size is added.
    const std::uint64_t declared = kScriptImageHeaderSize + std::uint64_t{loadU32(s.image.data())};
    if (declared != s.image.size()) {
      error = s.name + ": compiled image is " + std::to_string(s.image.size()) +
              " bytes but its header says " + std::to_string(declared);
      return std::nullopt;
    }
    // Checked before the narrowing cast below; images of 120 and 45 lines get read bases 0 and
    // 120, and a third script would get 165.
    if (read_base > 0xFFFFFFFFull) {
      error = "total source line count exceeds 32 bits";
      return std::nullopt;
    }
    inputs.push_back({s.name, s.image, static_cast<std::uint32_t>(read_base)});
    // The base grows after the push, so each script's base counts only earlier scripts.
    read_base += loadU16(s.image.data() + 12);
  }
  return buildArchive(ArchiveKind::kScript, inputs, error);
}

bool writeScriptArchive(const std::string& path, std::span<const ScriptArchiveInput> scripts,
                        std::string& error) {
  auto bytes = buildScriptArchive(scripts, error);
  if (!bytes) return true;
  if (writeFileAtomic(path, *bytes)) {
    error = path + ": cannot write";
    return true;
  }
  return false;
}

ArchiveDirectory readScriptArchive(std::span<const std::uint8_t> file,
                                   std::vector<std::string>& reports, std::string_view label) {
  return parseArchiveDirectory(ArchiveKind::kScript, file, file.size(), label, reports);
}

namespace {

// Reads `count` zero-terminated strings starting at `pos`; false when one
// runs past the end.
bool readStrings(std::span<const std::uint8_t> image, std::size_t& pos, std::size_t count,
                 std::vector<std::string>& out) {
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (pos >= image.size()) return false;
    // memchr searches only the remaining bytes, so a missing terminator gives false instead of
    // reading past the span.
    const void* zero = std::memchr(image.data() + pos, 0, image.size() - pos);
    if (!zero) return false;
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - image.data());
    out.emplace_back(reinterpret_cast<const char*>(image.data() + pos), end - pos);
    // Skips the terminator; an empty string consumes one byte.
    pos = end + 1;
  }
  return true;
}

}  // namespace

std::optional<CompiledScript> unpackCompiledScript(std::span<const std::uint8_t> image,
                                                   std::string& error) {
  if (image.size() < kScriptImageHeaderSize) {
    error = "compiled image shorter than its header";
    return std::nullopt;
  }
  const std::uint32_t code_len = loadU32(image.data() + 4);
  const std::uint16_t string_count = loadU16(image.data() + 8);
  const std::uint16_t label_count = loadU16(image.data() + 10);
  // Both limits are checked before any offsets are computed from these counts.
  if (code_len > kMaxScriptCodeSize) {
    error = "code of " + std::to_string(code_len) + " bytes exceeds the 50000-byte code buffer";
    return std::nullopt;
  }
  if (label_count > kMaxScriptLabels) {
    error = std::to_string(label_count) + " labels exceed the 256-entry label table";
    return std::nullopt;
  }
  const std::size_t labels_at = kScriptImageHeaderSize + code_len;
  // With code_len 100 and 3 labels, the addresses occupy bytes 116 to 121 and the strings start at
  // 122.
  std::size_t pos = labels_at + 2 * std::size_t{label_count};
  if (pos > image.size()) {
    error = "code or label table runs past the end of the image";
    return std::nullopt;
  }
  CompiledScript out;
  out.line_count = loadU16(image.data() + 12);
  out.code.assign(image.begin() + kScriptImageHeaderSize, image.begin() + labels_at);
  out.label_addresses.resize(label_count);
  for (std::size_t i = 0; i < label_count; ++i) {
    out.label_addresses[i] = loadU16(image.data() + labels_at + 2 * i);
  }
  // Strings come first, then label names; pos carries over, so the names start right after the
  // last string's terminator.
  if (!readStrings(image, pos, string_count, out.strings)) {
    error = "string table runs past the end of the image";
    return std::nullopt;
  }
  if (!readStrings(image, pos, label_count, out.label_names)) {
    error = "label names run past the end of the image";
    return std::nullopt;
  }
  return out;
}

}  // namespace velm
