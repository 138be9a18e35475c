// The two save file formats: the persistent data file (read marks, seen
// pictures, the E and G banks, one checksum) and the slot file (a header
// block of strings, a preview picture, the variable banks). Plain records, a
// reader and a writer for each, all driven by the field lists below, so the
// byte layout is written down once. Readers take untrusted bytes: a short,
// foreign or damaged file is read as far as it goes and never outside the
// buffer. Nothing here knows the engine; the engine copies its state into
// these records and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

using SaveBytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Checksum of the persistent data file: the reflected CRC-32 table
// (polynomial 0xEDB88320) with the register starting at 0 and no final
// inversion. "abc" gives 0xCA6598D0.
std::uint32_t saveChecksum(std::span<const std::uint8_t> data);

// ---------------------------------------------------------------------------
// Persistent data file ("save00.sav").

inline constexpr std::size_t kPersistentFileSize = 68629;
inline constexpr std::size_t kPersistentChecksumOffset = 68625;

struct PersistentData {
  std::array<std::uint8_t, 4> reserved{};  // carried over unchanged
  std::array<std::uint8_t, 65536> read_text_bits{};
  std::array<std::uint8_t, 2048> seen_picture_bits{};
  std::array<std::uint8_t, 512> reserved_bits{};
  std::array<std::uint8_t, 125> e_bits{};  // E0..E999, bit n & 7 of byte n >> 3
  std::array<std::int32_t, 100> g{};       // G0..G99
  std::uint32_t checksum = 0;              // as stored; the writer computes it anew
};

// The field list: every region in file order. `visit(name, member)` is called
// once per region; the reader, the writer and the offset table all use it.
template <class Record, class Visit>
void visitPersistentFields(Record& d, Visit&& visit) {
  visit("reserved", d.reserved);
  visit("read_text_bits", d.read_text_bits);
  visit("seen_picture_bits", d.seen_picture_bits);
  visit("reserved_bits", d.reserved_bits);
  visit("e_bits", d.e_bits);
  visit("g", d.g);
  visit("checksum", d.checksum);
}

struct PersistentRead {
  std::size_t file_size = 0;
  bool complete = false;       // at least 68629 bytes were there
  bool checksum_ok = false;    // complete, and the stored checksum matches
  std::uint32_t computed = 0;  // checksum of bytes 0..68624 as present (zeros past the end)
};

// Reads a persistent data file into `into`, as far as the bytes go: regions
// past the end of the data keep their values in `into`.
PersistentRead readPersistentData(std::span<const std::uint8_t> file, PersistentData& into);

// The file's 68629 bytes with a fresh checksum (data.checksum is ignored).
SaveBytes writePersistentData(const PersistentData& data);

// What a save writes: the current file (as far as it goes; zeros past its
// end, no checksum test) with the memory's bit tables and E bank OR-ed in, its
// G bank replaced by the memory's, and a fresh checksum. A bit once set stays.
SaveBytes mergePersistentData(std::span<const std::uint8_t> current_file,
                              const PersistentData& memory);

// ---------------------------------------------------------------------------
// Slot file ("saveNN.sav"): a 32768-byte header block, the W x H preview
// (4 bytes a pixel: blue, green, red, alpha), then the banks.

inline constexpr std::size_t kHeaderBlockSize = 32768;
inline constexpr std::size_t kSlotBanksSize = 67250;
inline constexpr int kHeaderObjectNames = 32;

struct BacklogEntry {
  std::string scene;
  std::string voice;  // speaker "," voice file
  std::string text;   // page lines joined with "\n"
};

struct SlotHeader {
  std::string label;
  std::string script;
  std::array<std::string, 10> call_names;
  std::string background;
  std::string overlay;
  std::string mask;
  std::array<std::string, 5> sprites;
  std::string speaker;
  std::string last_voice;
  std::string page_text;              // the window's lines joined with "\n"
  std::array<std::string, 10> names;  // NAME0..NAME9
  std::string loop_name;
  std::array<std::string, kHeaderObjectNames> objects;
  std::string face;
  std::vector<BacklogEntry> backlog;  // oldest first
};

// The fixed strings of the header block (items 1 to 14) in file order; array
// members are visited element by element with the same name.
template <class Header, class Visit>
void visitHeaderStrings(Header& h, Visit&& visit) {
  visit("label", h.label);
  visit("script", h.script);
  for (auto& s : h.call_names) visit("call_names", s);
  visit("background", h.background);
  visit("overlay", h.overlay);
  visit("mask", h.mask);
  for (auto& s : h.sprites) visit("sprites", s);
  visit("speaker", h.speaker);
  visit("last_voice", h.last_voice);
  visit("page_text", h.page_text);
  for (auto& s : h.names) visit("names", s);
  visit("loop_name", h.loop_name);
  for (auto& s : h.objects) visit("objects", s);
  visit("face", h.face);
}

struct SlotBanks {
  std::array<std::int16_t, 10000> v{};
  std::array<std::uint8_t, 30000> b{};
  std::array<std::uint8_t, 1250> f{};  // F0..F9999, one bit each
  std::array<std::int32_t, 1000> d{};
  std::array<std::int32_t, 1000> r{};
  // The 4000-byte L region: the L bank (10 rows x 100) and S0..S499 as they
  // stood when saving. The whole S bank follows, so on loading the S values
  // of this region are overwritten and have no effect.
  std::array<std::int16_t, 1000> l{};
  std::array<std::int32_t, 500> l_region_s{};
  std::array<std::int32_t, 1000> s{};
};

template <class Banks, class Visit>
void visitSlotBanks(Banks& b, Visit&& visit) {
  visit("v", b.v);
  visit("b", b.b);
  visit("f", b.f);
  visit("d", b.d);
  visit("r", b.r);
  visit("l", b.l);
  visit("l_region_s", b.l_region_s);
  visit("s", b.s);
}

struct SlotFile {
  SlotHeader header;
  int width = 0;      // preview size; not stored in the file (the game's
  int height = 0;     // configuration gives it)
  SaveBytes preview;  // width * height * 4 bytes
  SlotBanks banks;
};

inline std::size_t slotFileSize(int width, int height) {
  const std::size_t wh = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
  return kHeaderBlockSize + 4 * wh + kSlotBanksSize;
}

// The header block as written: items 1 to 14 always end inside the block
// with their terminating zero (the longest strings are cut, at a character
// boundary, until they fit); then the newest backlog entries that fit, oldest
// of them first.
struct HeaderBlock {
  SaveBytes bytes;           // exactly kHeaderBlockSize
  int backlog_kept = 0;      // N stored at offset 0
  bool strings_cut = false;  // an item 1-14 string was shortened to fit
};
HeaderBlock buildHeaderBlock(const SlotHeader& header);

// The whole slot file. The preview is written as width * height * 4 bytes
// (cut or zero-padded when `preview` has another size).
SaveBytes writeSlotFile(const SlotFile& slot, HeaderBlock* block_out = nullptr);

struct SlotRead {
  std::size_t file_size = 0;
  int stored_count = 0;  // N as stored (may be negative or too large)
  bool header_complete = false;
  bool preview_complete = false;
  bool banks_complete = false;  // the whole file was there
};

// Reads a slot file whose preview is width x height into `into`, as far as
// the bytes go: header strings past the end are empty, banks and preview
// past the end keep their values in `into`. Never reads outside `file`.
SlotRead readSlotFile(std::span<const std::uint8_t> file, int width, int height, SlotFile& into);

// ---------------------------------------------------------------------------
// Offsets of every region, for dumps and tests.
struct FieldLayout {
  std::string name;
  std::size_t offset = 0;
  std::size_t size = 0;
};
std::vector<FieldLayout> persistentLayout();
std::vector<FieldLayout> slotLayout(int width, int height);  // header, preview, banks

// ---------------------------------------------------------------------------
// The slot label: "Y/MM/DD hh:mm:ss\n" and the scene title, with one "\n"
// inserted into a title longer than 20 bytes (before byte 20 when that byte
// begins a double-byte character, otherwise after it).
struct SaveTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::string wrapSlotTitle(std::string_view title);
std::string slotLabel(const SaveTime& time, std::string_view title);

// The preview from a capture of sw x sh pixels (B, G, R, A), nearest
// neighbour with integer steps: with sx = sw * 16 / w and sy = sh * 16 / h,
// pixel (col, row) is capture pixel (sx * col / 16, sy * row / 16). A capture
// smaller than sw * sh * 4 bytes gives zero pixels where it has none.
SaveBytes scalePreview(std::span<const std::uint8_t> capture, int sw, int sh, int w, int h);

}  // namespace velm
