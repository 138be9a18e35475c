/*
 * Reads and writes the shared archive container, checking every number in a file against the
 * file's size. readArchiveDirectory reads at most the 16-byte header, then reads the directory
 * only when the magic matches and the directory fits. It hands these bytes to
 * parseArchiveDirectory, which makes every check and turns each damage into a line in `reports`.
 * Entry data is fetched later by readFileRange or archiveEntryData, and each checks its range
 * again. buildArchive lays out header, directory and data in one zero-filled buffer.
 */
#include "archive/archive_format.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace velm {

namespace {

// Builds the report prefix for one entry, such as "x.vlm: entry 3 (BG)".
std::string entryLabel(std::string_view label, std::size_t index, std::string_view name) {
  std::string s(label);
  s += ": entry ";
  s += std::to_string(index);
  s += " (";
  s += name;
  s += ")";
  return s;
}

// Closes the file on every return path of the readers; a null handle is left alone.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Size of an open regular file, or nullopt.
std::optional<std::uint64_t> regularFileSize(std::FILE* f) {
  struct stat st {};
  // A pipe or device gives nullopt, as only a regular file has a size to check offsets against.
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool readAt(std::FILE* f, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, f) == size;
}

}  // namespace

std::size_t archiveEntryNumbersSize(ArchiveKind kind) {
  // Script entries add a 4-byte read base before size and offset.
  return kind == ArchiveKind::kScript ? 12 : 8;
}

bool archiveMagicMatches(ArchiveKind kind, std::span<const std::uint8_t> head) {
  // Music archives match anything, even an empty head; a resource magic checks only bytes 0, 1 and
  // 3, with byte 2 left free as the kind byte.
  if (kind == ArchiveKind::kMusic) return true;
  if (head.size() < 4) return false;
  if (kind == ArchiveKind::kScript) return std::memcmp(head.data(), "VLN0", 4) == 0;
  return head[0] == 'V' && head[1] == 'L' && head[3] == '1';
}

ArchiveDirectory parseArchiveDirectory(ArchiveKind kind, std::span<const std::uint8_t> head,
                                       std::uint64_t file_size, std::string_view label,
                                       std::vector<std::string>& reports) {
  ArchiveDirectory dir;
  // Under 16 bytes, a music archive or a matching magic (which needs 4 bytes) is reported as too
  // short, and anything else as a wrong magic.
  if (head.size() < kArchiveHeaderSize || file_size < kArchiveHeaderSize) {
    if (kind == ArchiveKind::kMusic || archiveMagicMatches(kind, head)) {
      reports.push_back(std::string(label) + ": file too short for an archive header");
    } else {
      reports.push_back(std::string(label) + ": not an archive of this kind (magic)");
    }
    return dir;
  }
  if (!archiveMagicMatches(kind, head)) {
    reports.push_back(std::string(label) + ": not an archive of this kind (magic); no entries");
    return dir;
  }
  const std::uint16_t e = loadU16(head.data() + 4);
  const std::uint16_t n = loadU16(head.data() + 6);
  dir.entry_size = e;
  dir.declared_count = n;
  const std::size_t numbers = archiveEntryNumbersSize(kind);
  // With no entries the volume is valid and empty, with no report, whatever E holds.
  if (n == 0) {
    dir.magic_ok = true;
    return dir;
  }
  // The name field must keep at least one byte: E of 13 or more for a script archive, 9 or more
  // for the others.
  if (e < numbers + 1) {
    reports.push_back(std::string(label) + ": directory entry size " + std::to_string(e) +
                      " too small; volume skipped");
    return dir;
  }
  // The 64-bit sum is at most 16 + 65535 * 65535, so it cannot wrap. Head is checked too, as
  // readArchiveDirectory leaves it at 16 bytes when the directory runs past the file.
  const std::uint64_t dir_end = kArchiveHeaderSize + static_cast<std::uint64_t>(n) * e;
  if (dir_end > file_size || dir_end > head.size()) {
    reports.push_back(std::string(label) + ": directory of " + std::to_string(n) +
                      " entries does not fit in the file; volume skipped");
    return dir;
  }
  dir.magic_ok = true;
  dir.entries.reserve(n);
  const std::size_t name_field = e - numbers;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = head.data() + kArchiveHeaderSize + i * e;
    // A name without its terminator inside the field is taken whole.
    const void* zero = std::memchr(p, 0, name_field);
    const std::size_t len =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p) : name_field;
    ArchiveEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(p), len);
    const std::uint8_t* q = p + name_field;
    if (kind == ArchiveKind::kScript) {
      entry.read_base = loadU32(q);
      q += 4;
    }
    entry.size = loadU32(q);
    entry.offset = loadU32(q + 4);
    // Summed in 64 bits so a 32-bit wrap cannot hide a bad range: offset 0xFFFFFFF0 with size 0x20
    // gives 0x100000010, not 0x10. Only this entry is dropped, and the report's index is its
    // directory position.
    if (static_cast<std::uint64_t>(entry.offset) + entry.size > file_size) {
      reports.push_back(entryLabel(label, i, entry.name) + ": data at " +
                        std::to_string(entry.offset) + "+" + std::to_string(entry.size) +
                        " lies outside the file of " + std::to_string(file_size) +
                        " bytes; entry skipped");
      continue;
    }
    dir.entries.push_back(std::move(entry));
  }
  return dir;
}

std::optional<ArchiveDirectory> readArchiveDirectory(ArchiveKind kind, const std::string& path,
                                                     std::vector<std::string>& reports) {
  FileCloser file{openRegularFile(path)};
  if (!file.f) {
    // After a failed open, errno EINVAL is reported as not a regular file and anything else as
    // cannot open.
    reports.push_back(path + (errno == EINVAL ? ": not a regular file" : ": cannot open"));
    return std::nullopt;
  }
  auto size = regularFileSize(file.f);
  if (!size) {
    reports.push_back(path + ": not a regular file");
    return std::nullopt;
  }
  // At most the header is read; a file under 16 bytes leaves a short head for the parser to
  // report.
  Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(*size, kArchiveHeaderSize)));
  if (!readAt(file.f, 0, head.data(), head.size())) {
    reports.push_back(path + ": read error");
    return std::nullopt;
  }
  if (head.size() == kArchiveHeaderSize && archiveMagicMatches(kind, head)) {
    const std::uint64_t dir_end =
        kArchiveHeaderSize +
        static_cast<std::uint64_t>(loadU16(head.data() + 6)) * loadU16(head.data() + 4);
    // Read the directory only when it fits; the parser reports otherwise.
    if (dir_end <= *size) {
      head.resize(static_cast<std::size_t>(dir_end));
      if (!readAt(file.f, kArchiveHeaderSize, head.data() + kArchiveHeaderSize,
                  head.size() - kArchiveHeaderSize)) {
        reports.push_back(path + ": read error");
        return std::nullopt;
      }
    }
  }
  return parseArchiveDirectory(kind, head, *size, path, reports);
}

std::optional<Bytes> readFileRange(const std::string& path, std::uint64_t offset,
                                   std::uint64_t size) {
  FileCloser file{openRegularFile(path)};
  if (!file.f) return std::nullopt;
  auto file_size = regularFileSize(file.f);
  // The offset test comes first so the subtraction cannot underflow: a 100-byte file with offset
  // 90 and size 20 fails, as 20 > 10.
  if (!file_size || offset > *file_size || size > *file_size - offset) return std::nullopt;
  Bytes data(static_cast<std::size_t>(size));
  if (size != 0 && !readAt(file.f, offset, data.data(), data.size())) return std::nullopt;
  return data;
}

std::optional<Bytes> buildArchive(ArchiveKind kind, std::span<const ArchiveInput> inputs,
                                  std::string& error, char kind_byte) {
  if (inputs.size() > kMaxArchiveEntries) {
    error = "too many entries (" + std::to_string(inputs.size()) + "; at most 65535)";
    return std::nullopt;
  }
  std::size_t longest = 0;
  for (const auto& in : inputs) {
    if (in.name.empty()) {
      error = "an entry has an empty name";
      return std::nullopt;
    }
    if (in.name.find('\0') != std::string::npos) {
      error = "entry name contains a zero byte";
      return std::nullopt;
    }
    longest = std::max(longest, in.name.size());
  }
  const std::size_t numbers = archiveEntryNumbersSize(kind);
  // E fits the longest name and its terminator: a script entry named _start gives 6 + 1 + 12 = 19,
  // and with no inputs E is 1 + numbers.
  const std::size_t e = longest + 1 + numbers;
  if (e > 0xFFFF) {
    error = "entry name too long (" + std::to_string(longest) + " bytes)";
    return std::nullopt;
  }
  std::uint64_t total = kArchiveHeaderSize + static_cast<std::uint64_t>(inputs.size()) * e;
  for (const auto& in : inputs) total += in.data.size();
  // Sizes and offsets are 32-bit fields, so the whole file must stay below 4 GiB.
  if (total > 0xFFFFFFFFull) {
    error = "archive would be 4 GiB or larger; split it into volumes";
    return std::nullopt;
  }
  // Zero filling gives the reserved header bytes and the padding after each shorter name, which
  // also serves as its terminator.
  Bytes out(static_cast<std::size_t>(total), 0);
  if (kind == ArchiveKind::kScript) {
    std::memcpy(out.data(), "VLN0", 4);
  } else {
    out[0] = 'V';
    out[1] = 'L';
    out[2] = static_cast<std::uint8_t>(kind_byte);
    out[3] = '1';
  }
  storeU16(out.data() + 4, static_cast<std::uint16_t>(e));
  storeU16(out.data() + 6, static_cast<std::uint16_t>(inputs.size()));
  // Data starts right after the directory, in input order; each offset fits 32 bits because total
  // was capped.
  std::size_t offset = kArchiveHeaderSize + inputs.size() * e;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& in = inputs[i];
    std::uint8_t* p = out.data() + kArchiveHeaderSize + i * e;
    std::memcpy(p, in.name.data(), in.name.size());
    std::uint8_t* q = p + (e - numbers);
    if (kind == ArchiveKind::kScript) {
      storeU32(q, in.read_base);
      q += 4;
    }
    storeU32(q, static_cast<std::uint32_t>(in.data.size()));
    storeU32(q + 4, static_cast<std::uint32_t>(offset));
    if (!in.data.empty()) std::memcpy(out.data() + offset, in.data.data(), in.data.size());
    offset += in.data.size();
  }
  return out;
}

std::span<const std::uint8_t> archiveEntryData(std::span<const std::uint8_t> file,
                                               const ArchiveEntry& entry) {
  // Repeats the parser's 64-bit range check, so an entry from another file cannot reach past
  // `file`.
  if (static_cast<std::uint64_t>(entry.offset) + entry.size > file.size()) return {};
  return file.subspan(entry.offset, entry.size);
}

}  // namespace velm
