/*
 * Encodes the persistent data file and the slot file as little-endian fields. One visitor per job
 * (FieldWriter, FieldReader, LayoutCollector) walks the field lists from the header, so the
 * writer, the reader and the layout tables get the same offsets. The persistent file ends in a
 * CRC-32 over everything before it. mergePersistentData reads the current file, ORs in the
 * memory's bit tables, and rewrites it. The slot header block packs 67 zero-terminated strings
 * under a shared length cap, then as many of the newest backlog entries as fit. Readers stop at
 * the end of the given span, and whatever lies past it keeps its earlier value.
 */
#include "savedata/save_format.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "platform/cp932.h"

namespace velm {

namespace {

// ---------------------------------------------------------------------------
// Little-endian elements. Every field is an array of one element type or a
// single 32-bit value.

template <class T>
void putElement(std::uint8_t* out, T value) {
  using U = std::make_unsigned_t<T>;
  // Shifting the unsigned form keeps negative values well-defined: int16 -2 becomes 0xFFFE and is
  // written as FE FF.
  const U u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

template <class T>
T getElement(const std::uint8_t* in) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // Byte i fills bits 8i..8i+7, and the cast back restores the sign, so FE FF read as int16 gives
  // -2.
  for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (U(in[i]) << (8 * i)));
  return static_cast<T>(u);
}

// A plain value counts as one element and std::array<T, N> as N elements. For example, fieldSize
// of array<int32_t, 100> g is 400 bytes.
template <class T>
struct FieldTraits {  // a single value
  using Element = T;
  static constexpr std::size_t count = 1;
  static Element* data(T& v) { return &v; }
  static const Element* data(const T& v) { return &v; }
};
template <class T, std::size_t N>
struct FieldTraits<std::array<T, N>> {
  using Element = T;
  static constexpr std::size_t count = N;
  static T* data(std::array<T, N>& a) { return a.data(); }
  static const T* data(const std::array<T, N>& a) { return a.data(); }
};

template <class F>
constexpr std::size_t fieldSize() {
  using Tr = FieldTraits<std::remove_const_t<F>>;
  return Tr::count * sizeof(typename Tr::Element);
}

// Writes fields one after another into a buffer that has room for them.
struct FieldWriter {
  // No bounds check: the caller gives a buffer with room for every visited field from here on.
  std::uint8_t* out;
  std::size_t pos = 0;
  template <class F>
  void operator()(const char*, const F& field) {
    using Tr = FieldTraits<F>;
    const auto* p = Tr::data(field);
    for (std::size_t i = 0; i < Tr::count; ++i) {
      putElement(out + pos, p[i]);
      pos += sizeof(typename Tr::Element);
    }
  }
};

// Reads fields one after another, element by element, as far as the bytes go.
struct FieldReader {
  std::span<const std::uint8_t> in;
  std::size_t pos = 0;
  template <class F>
  void operator()(const char*, F& field) {
    using Tr = FieldTraits<F>;
    using E = typename Tr::Element;
    auto* p = Tr::data(field);
    for (std::size_t i = 0; i < Tr::count; ++i) {
      // A short element moves pos to the end, so this field and every later field stop there. With
      // 6 bytes left for an int32 array, one element is read and the rest keep their values.
      if (pos > in.size() || in.size() - pos < sizeof(E)) {
        pos = in.size();
        return;
      }
      p[i] = getElement<E>(in.data() + pos);
      pos += sizeof(E);
    }
  }
};

// Offsets accumulate field sizes in visit order. For the persistent file, checksum lands at
// 4+65536+2048+512+125+400 = 68625.
struct LayoutCollector {
  std::vector<FieldLayout>& out;
  std::size_t pos = 0;
  template <class F>
  void operator()(const char* name, const F&) {
    out.push_back({name, pos, fieldSize<F>()});
    pos += fieldSize<F>();
  }
};

// Four bytes a pixel, so 160 x 120 gives 76800. A zero or negative side gives no preview at all.
std::size_t previewBytes(int width, int height) {
  return width > 0 && height > 0 ? 4 * std::size_t(width) * std::size_t(height) : 0;
}

// Covers every byte before the checksum field, and never the field itself.
std::uint32_t checksumOfFile(const SaveBytes& file) {
  return saveChecksum(std::span(file).first(kPersistentChecksumOffset));
}

// The string as the format can hold it: up to its first zero byte.
std::string_view storable(const std::string& s) {
  const std::size_t z = s.find('\0');
  return z == std::string::npos ? std::string_view(s) : std::string_view(s).substr(0, z);
}

// The longest prefix of `s` of at most `limit` bytes that does not split a
// double-byte character.
std::string_view cutAtCharacter(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = charLength(s, i);
    // Stops before a character that would cross the limit. With characters of 2, 2 and 2 bytes and
    // a limit of 5, the cut is at 4.
    if (i + n > limit) break;
    i += n;
  }
  return s.substr(0, i);
}

}  // namespace

std::uint32_t saveChecksum(std::span<const std::uint8_t> data) {
  // The table is built once, at compile time, from the polynomial.
  static constexpr auto kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  // The low byte of the register XOR the input byte picks the table entry, and the register shifts
  // right by 8.
  for (std::uint8_t b : data) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

// ---------------------------------------------------------------------------
// Persistent data

PersistentRead readPersistentData(std::span<const std::uint8_t> file, PersistentData& into) {
  PersistentRead r;
  r.file_size = file.size();
  // Bytes past 68629 are ignored, and regions beyond a short file keep their values in `into`.
  FieldReader reader{file.first(std::min(file.size(), kPersistentFileSize))};
  visitPersistentFields(into, reader);
  r.complete = file.size() >= kPersistentFileSize;
  // A zero-padded copy, so a short file is checksummed as if its missing bytes were zeros.
  SaveBytes body(kPersistentChecksumOffset, 0);
  std::copy_n(file.begin(), std::min(file.size(), body.size()), body.begin());
  r.computed = saveChecksum(body);
  // Short-circuit: the stored checksum is read only when complete proves that all 4 of its bytes
  // are inside `file`.
  r.checksum_ok = r.complete &&
                  r.computed == getElement<std::uint32_t>(file.data() + kPersistentChecksumOffset);
  return r;
}

SaveBytes writePersistentData(const PersistentData& data) {
  SaveBytes out(kPersistentFileSize, 0);
  FieldWriter writer{out.data()};
  visitPersistentFields(data, writer);
  // The visitor has already written data.checksum here; this overwrites it with the checksum of
  // the bytes just written.
  putElement(out.data() + kPersistentChecksumOffset, checksumOfFile(out));
  return out;
}

SaveBytes mergePersistentData(std::span<const std::uint8_t> current_file,
                              const PersistentData& memory) {
  PersistentData merged;
  // The read result is ignored, so a damaged checksum does not stop the merge. Regions past a
  // short file stay zero from the default record.
  readPersistentData(current_file, merged);
  auto orInto = [](auto& to, const auto& from) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] |= from[i];
  };
  orInto(merged.read_text_bits, memory.read_text_bits);
  orInto(merged.seen_picture_bits, memory.seen_picture_bits);
  orInto(merged.reserved_bits, memory.reserved_bits);
  orInto(merged.e_bits, memory.e_bits);
  // The reserved bytes come from the file, while G comes wholly from memory.
  merged.g = memory.g;
  return writePersistentData(merged);
}

// ---------------------------------------------------------------------------
// Slot file

HeaderBlock buildHeaderBlock(const SlotHeader& header) {
  HeaderBlock block;
  block.bytes.assign(kHeaderBlockSize, 0);

  // Items 1-14 must end inside the block with their zeros. When they do not,
  // find the largest length cap that makes them fit and cut only the strings
  // longer than it, so short names are never touched.
  std::vector<std::string_view> items;
  visitHeaderStrings(header,
                     [&](const char*, const std::string& s) { items.push_back(storable(s)); });
  // The first 2 bytes hold the backlog count.
  const std::size_t room = kHeaderBlockSize - 2;
  auto totalWithCap = [&](std::size_t cap) {
    std::size_t total = 0;
    // Each item costs its capped length plus its zero byte.
    for (std::string_view s : items) total += std::min(s.size(), cap) + 1;
    return total;
  };
  std::size_t longest = 0;
  for (std::string_view s : items) longest = std::max(longest, s.size());
  // Binary search for the largest cap that fits. With a room of 10 and items of 8, 2 and 1 bytes:
  // cap 8 needs 14, cap 4 needs 10 and fits, cap 5 needs 11. So lo ends at 4, and only the 8-byte
  // string is cut.
  if (totalWithCap(longest) > room) {
    std::size_t lo = 0, hi = longest;  // totalWithCap(lo) fits, (hi) does not
    // lo stays valid because cap 0 needs only one byte per item, 67 in all.
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      (totalWithCap(mid) <= room ? lo : hi) = mid;
    }
    for (std::string_view& s : items) {
      // cutAtCharacter may return fewer than lo bytes, which still fits.
      if (s.size() > lo) {
        s = cutAtCharacter(s, lo);
        block.strings_cut = true;
      }
    }
  }

  // The terminating zeros come from the pre-zeroed block; pos only skips over them.
  std::size_t pos = 2;
  for (std::string_view s : items) {
    std::copy(s.begin(), s.end(), block.bytes.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += s.size() + 1;
  }

  // Backlog entries, oldest first. When they do not all fit, the oldest are
  // left out rather than the newest, so that a loaded game keeps the pages
  // read last; the entries kept are whole and end inside the block.
  const auto entryBytes = [](const BacklogEntry& e) {
    return storable(e.scene).size() + storable(e.voice).size() + storable(e.text).size() + 3;
  };
  std::size_t first = header.backlog.size();
  std::size_t used = 0;
  // Counts back from the newest entry and stops at the first one that does not fit. The kept
  // entries are a contiguous newest run, even if an older, shorter entry would have fit.
  while (first > 0 && pos + used + entryBytes(header.backlog[first - 1]) <= kHeaderBlockSize) {
    used += entryBytes(header.backlog[first - 1]);
    --first;
  }
  for (std::size_t i = first; i < header.backlog.size(); ++i) {
    for (const std::string* s :
         {&header.backlog[i].scene, &header.backlog[i].voice, &header.backlog[i].text}) {
      const std::string_view v = storable(*s);
      std::copy(v.begin(), v.end(), block.bytes.begin() + static_cast<std::ptrdiff_t>(pos));
      pos += v.size() + 1;
    }
    ++block.backlog_kept;
  }
  // Every entry takes at least 3 bytes, so the count stays below about 10900 and fits in int16.
  putElement(block.bytes.data(), static_cast<std::int16_t>(block.backlog_kept));
  return block;
}

SaveBytes writeSlotFile(const SlotFile& slot, HeaderBlock* block_out) {
  const std::size_t preview = previewBytes(slot.width, slot.height);
  SaveBytes out(kHeaderBlockSize + preview + kSlotBanksSize, 0);
  HeaderBlock block = buildHeaderBlock(slot.header);
  std::copy(block.bytes.begin(), block.bytes.end(), out.begin());
  // A short preview leaves zeros, and a longer one is cut at width * height * 4.
  std::copy_n(slot.preview.begin(), std::min(preview, slot.preview.size()),
              out.begin() + kHeaderBlockSize);
  // The banks start after the preview, so their offset depends on the configured size.
  FieldWriter writer{out.data() + kHeaderBlockSize + preview};
  visitSlotBanks(slot.banks, writer);
  if (block_out != nullptr) *block_out = std::move(block);
  return out;
}

SlotRead readSlotFile(std::span<const std::uint8_t> file, int width, int height, SlotFile& into) {
  SlotRead r;
  r.file_size = file.size();
  const std::span<const std::uint8_t> block = file.first(std::min(file.size(), kHeaderBlockSize));
  r.header_complete = block.size() == kHeaderBlockSize;

  SlotHeader& h = into.header;
  std::size_t pos = 2;
  // A string with no zero runs to the block's end, and pos moves past the end. Every later string
  // then reads as empty.
  auto readString = [&](std::string& s) {
    s.clear();
    if (pos >= block.size()) return;
    const auto begin = block.begin() + static_cast<std::ptrdiff_t>(pos);
    const auto zero = std::find(begin, block.end(), std::uint8_t{0});
    s.assign(begin, zero);
    pos = static_cast<std::size_t>(zero - block.begin()) + 1;
  };
  // Read only when both bytes are there; otherwise the count is 0.
  r.stored_count = block.size() >= 2 ? getElement<std::int16_t>(block.data()) : 0;
  visitHeaderStrings(h, [&](const char*, std::string& s) { readString(s); });
  h.backlog.clear();
  // Bounded by both the stored count and the block, so a negative N reads nothing and a huge N
  // stops at the block's end.
  for (int i = 0; i < r.stored_count && pos < block.size(); ++i) {
    BacklogEntry e;
    readString(e.scene);
    readString(e.voice);
    readString(e.text);
    h.backlog.push_back(std::move(e));
  }

  into.width = width;
  into.height = height;
  const std::size_t preview = previewBytes(width, height);
  into.preview.resize(preview);
  // Zero when the file is shorter than the block, since block then covers the whole file.
  const std::size_t after_block = file.size() - block.size();
  const std::size_t preview_there = std::min(preview, after_block);
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(block.size()), preview_there,
              into.preview.begin());
  // Requires the whole header block, or the preview would come from the wrong offset.
  r.preview_complete = r.header_complete && preview_there == preview;

  if (r.preview_complete) {
    // The file here holds at least kHeaderBlockSize + preview bytes, so the subspan stays inside
    // it. Without the full preview the banks are not read and keep their values.
    FieldReader reader{file.subspan(kHeaderBlockSize + preview)};
    visitSlotBanks(into.banks, reader);
    r.banks_complete = file.size() >= kHeaderBlockSize + preview + kSlotBanksSize;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Layout tables

std::vector<FieldLayout> persistentLayout() {
  std::vector<FieldLayout> out;
  const PersistentData d;
  visitPersistentFields(d, LayoutCollector{out});
  return out;
}

std::vector<FieldLayout> slotLayout(int width, int height) {
  std::vector<FieldLayout> out{{"header", 0, kHeaderBlockSize},
                               {"preview", kHeaderBlockSize, previewBytes(width, height)}};
  // The 67250-byte record sits on the heap; only its field types matter here.
  const auto banks = std::make_unique<SlotBanks>();
  visitSlotBanks(*banks, LayoutCollector{out, kHeaderBlockSize + previewBytes(width, height)});
  return out;
}

// ---------------------------------------------------------------------------
// Label and preview

std::string wrapSlotTitle(std::string_view title) {
  if (title.size() <= 20) return std::string(title);
  // Walk the characters to learn whether byte 20 (index 19) begins one.
  std::size_t i = 0;
  while (i < 19) i += charLength(title, i);
  // i lands exactly on 19 only when a character begins there. If a double-byte character covers
  // indexes 18 and 19, i becomes 20, and the break goes after byte 20.
  const bool starts_double = i == 19 && charLength(title, 19) == 2;
  const std::size_t at = starts_double ? 19 : 20;
  std::string out(title.substr(0, at));
  out += '\n';
  out += title.substr(at);
  return out;
}

std::string slotLabel(const SaveTime& t, std::string_view title) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%d/%02d/%02d %02d:%02d:%02d\n", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return stamp + wrapSlotTitle(title);
}

SaveBytes scalePreview(std::span<const std::uint8_t> capture, int sw, int sh, int w, int h) {
  SaveBytes out(previewBytes(w, h), 0);
  if (out.empty() || sw <= 0 || sh <= 0) return out;
  // Steps in sixteenths. With sw 100 and w 30, sx is 53, so column 29 takes x = 53 * 29 / 16 = 96.
  const std::int64_t sx = std::int64_t(sw) * 16 / w;
  const std::int64_t sy = std::int64_t(sh) * 16 / h;
  for (int row = 0; row < h; ++row) {
    const std::int64_t y = sy * row / 16;
    for (int col = 0; col < w; ++col) {
      const std::int64_t x = sx * col / 16;
      const std::size_t from = static_cast<std::size_t>((y * sw + x) * 4);
      const std::size_t to = (std::size_t(row) * std::size_t(w) + std::size_t(col)) * 4;
      // A source pixel outside the capture leaves zeros, as does any sw or sh of zero or less,
      // which returns early.
      if (from + 4 <= capture.size())
        std::copy_n(capture.begin() + std::ptrdiff_t(from), 4, out.begin() + std::ptrdiff_t(to));
    }
  }
  return out;
}

}  // namespace velm
