// velm-pack save dump FILE [--json] [--size WxH | --config FILE]
// velm-pack save preview SLOT_FILE OUT.png [--size WxH | --config FILE]
//
// Inspects save files. The persistent data file ("save00.sav", 68629 bytes)
// is printed with its checksum verdict, the number of bits set in each bit
// table, the E flags set and the G bank. A slot file is printed with its
// label, script, call names, layer and sound names, the resume record, the
// strings, the backlog entries and the non-zero elements of every bank.
//
// A slot file does not store its preview size. It comes from --size, from
// --config, or else from the game's configuration file next to the save
// folder (../_CONFIG.VLM, then ./_CONFIG.VLM beside the slot). Without any of
// them dump still reads the banks (their place follows from the file size),
// and preview refuses.
//
// Texts are code page 932 in the files and printed as UTF-8 (bytes that are
// not code page 932 as '?'); line breaks inside texts print as "\n".
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "archive/png_io.h"
#include "commands.h"
#include "config/engine_config.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "savedata/save_format.h"

namespace velm {

namespace {

namespace fs = std::filesystem;

// Upper limit on a save file read by either subcommand: 64 MiB.
constexpr std::uint64_t kMaxSaveFile = 64u << 20;

void usage(std::FILE* out) {
  std::fputs(
      "usage: velm-pack save dump FILE [--json] [--size WxH | --config _CONFIG.VLM]\n"
      "       velm-pack save preview SLOT_FILE OUT.png [--size WxH | --config _CONFIG.VLM]\n",
      out);
}

struct Options {
  std::vector<std::string> positional;
  bool json = false;
  // -1 means --size was not given; previewSize relies on width >= 0 to tell.
  int width = -1, height = -1;
  std::string config;
  std::string error;
};

Options parseOptions(const Args& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
    } else if ((a == "--size" || a == "--config") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--config") {
        o.config = v;
      } else if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 0 ||
                 o.height < 0 || o.width > 4096 || o.height > 4096) {
        o.error = "bad --size '" + v + "' (WxH, each 0-4096)";
      }
    } else if (a.size() > 1 && a[0] == '-') {
      o.error = "unknown option '" + a + "'";
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

// The preview size: --size, --config, or the game's configuration beside the
// save folder. False when none was found.
bool previewSize(const Options& o, const std::string& slot_path, int& w, int& h,
                 std::string& error) {
  // --size wins over --config and over the configuration files beside the save.
  if (o.width >= 0) {
    w = o.width;
    h = o.height;
    return true;
  }
  std::vector<std::string> candidates;
  if (!o.config.empty()) {
    candidates.push_back(o.config);
  } else {
    const fs::path folder = fs::path(slot_path).parent_path();
    // The folder above the slot's folder is tried before the slot's own folder; the first readable
    // file decides.
    candidates.push_back((folder / ".." / "_CONFIG.VLM").string());
    candidates.push_back((folder / "_CONFIG.VLM").string());
  }
  for (const std::string& c : candidates) {
    const std::string p = resolvePathIgnoringCase(c);
    if (std::optional<Bytes> bytes = readFile(p, 1 << 20)) {
      const EngineConfig config = parseEngineConfig(*bytes);
      w = config.save_screen.save_thumb_w;
      h = config.save_screen.save_thumb_h;
      if (w < 0 || h < 0) {
        error = p + ": negative preview size";
        return false;
      }
      return true;
    }
    // Only an explicitly named --config that cannot be read is an error; unreadable guesses leave
    // error empty, which callers read as "size unknown".
    if (!o.config.empty()) error = c + ": cannot read";
  }
  return false;
}

// A text for the terminal: line breaks as "\n", other control bytes (C0,
// DEL and the C1 controls) as escapes, so that a label or name cannot move
// the cursor, set the window title or change colours.
std::string escapeControls(const std::string& utf8) {
  std::string out;
  char buf[8];
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(utf8[i + 1]));
      out += buf;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Converts first, so the escapes apply to the UTF-8 result and not to code page 932 bytes.
std::string text(const std::string& cp932) { return escapeControls(cp932ToUtf8Lossy(cp932)); }

// The result is printed bare inside the JSON format strings, so it carries its own quotes and
// escapes.
std::string jsonString(const std::string& cp932) {
  std::string out;
  appendJsonString(out, cp932ToUtf8Lossy(cp932));
  return out;
}

template <std::size_t N>
int bitsSet(const std::array<std::uint8_t, N>& bits) {
  int n = 0;
  // __builtin_popcount is a GCC/Clang builtin counting the one bits of each byte.
  for (std::uint8_t b : bits) n += __builtin_popcount(b);
  return n;
}

template <std::size_t N>
std::vector<int> setBitIndices(const std::array<std::uint8_t, N>& bits) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N * 8; ++i) {
    // Bit i lives in byte i/8 at mask 1 << (i%8), lowest bit first: index 10 is byte 1, mask 0x04.
    if (bits[i >> 3] & (1u << (i & 7))) out.push_back(static_cast<int>(i));
  }
  return out;
}

// With prefix "E" and separator " ", {3, 7} gives "E3 E7"; an empty vector gives "".
std::string joinInts(const std::vector<int>& v, const char* sep, const char* prefix = "") {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += sep;
    out += prefix + std::to_string(v[i]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Persistent data

int dumpPersistent(const std::string& path, const Bytes& file, bool json) {
  auto d = std::make_unique<PersistentData>();
  const PersistentRead r = readPersistentData(file, *d);
  // The stored checksum is shown only for a complete file; a short file reports 0.
  const std::uint32_t stored = r.complete ? d->checksum : 0;
  // A matching checksum is "good"; otherwise a complete file is "wrong" and a cut one "file too
  // short".
  const char* verdict = r.checksum_ok ? "good" : r.complete ? "wrong" : "file too short";
  const std::vector<int> e = setBitIndices(d->e_bits);
  if (json) {
    std::printf("{\"kind\": \"persistent\", \"file\": %s, \"size\": %zu, \"complete\": %s,\n",
                jsonString(path).c_str(), r.file_size, r.complete ? "true" : "false");
    std::printf(" \"checksum\": {\"verdict\": \"%s\", \"stored\": %" PRIu32
                ", \"computed\": %" PRIu32 "},\n",
                verdict, stored, r.computed);
    std::printf(" \"bits_set\": {\"read_text\": %d, \"seen_pictures\": %d, \"reserved\": %d},\n",
                bitsSet(d->read_text_bits), bitsSet(d->seen_picture_bits),
                bitsSet(d->reserved_bits));
    std::printf(" \"e_flags\": [%s],\n", joinInts(e, ", ").c_str());
    std::vector<int> g(d->g.begin(), d->g.end());
    std::printf(" \"g\": [%s]}\n", joinInts(g, ", ").c_str());
    return 0;
  }
  std::printf("persistent data file %s (%zu bytes%s)\n", escapeControls(path).c_str(), r.file_size,
              r.complete ? "" : ", short: read as far as it goes");
  if (r.complete) {
    std::printf("checksum: %s (stored %08" PRIX32 ", computed %08" PRIX32 ")\n", verdict, stored,
                r.computed);
  } else {
    std::printf("checksum: %s\n", verdict);
  }
  std::printf("read lines: %d bits set\n", bitsSet(d->read_text_bits));
  std::printf("seen pictures: %d bits set\n", bitsSet(d->seen_picture_bits));
  std::printf("reserved flags: %d bits set\n", bitsSet(d->reserved_bits));
  std::printf("E flags set (%zu): %s\n", e.size(), joinInts(e, " ", "E").c_str());
  std::printf("G bank:\n");
  // Prints G0–G99 as ten rows of ten, each row labelled with its first index, so the "G10" row
  // holds G10 to G19.
  for (int i = 0; i < 100; i += 10) {
    std::printf("  G%-2d", i);
    for (int j = i; j < i + 10; ++j) std::printf(" %d", d->g[static_cast<std::size_t>(j)]);
    std::printf("\n");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Slot files

struct ResumeName {
  int first, count;
  const char* name;
};
// Names slices of the S bank as (first index, count): block_table covers S810–S819, and
// window_frame is the single element S990.
constexpr ResumeName kResumeRecord[] = {
    {800, 1, "call_depth"},        {801, 1, "block_depth"},  {802, 1, "resume_pc"},
    {803, 1, "window_layout"},     {804, 1, "name_state"},   {805, 1, "scene_state"},
    {806, 1, "wait_kind"},         {807, 1, "sprite_count"}, {808, 1, "music_track"},
    {809, 1, "line_already_read"}, {810, 10, "block_table"}, {820, 10, "call_return_pc"},
    {830, 10, "call_block_depth"}, {840, 10, "block_end"},   {990, 1, "window_frame"}};

template <class T, std::size_t N>
std::vector<std::pair<int, long long>> nonZero(const std::array<T, N>& bank) {
  std::vector<std::pair<int, long long>> out;
  for (std::size_t i = 0; i < N; ++i) {
    if (bank[i] != 0) out.emplace_back(static_cast<int>(i), static_cast<long long>(bank[i]));
  }
  return out;
}

int dumpSlot(const std::string& path, const Bytes& file, const Options& o) {
  int w = 0, h = 0;
  std::string error;
  // A bad explicit --config stops dump too; an unknown size does not.
  bool size_known = previewSize(o, path, w, h, error);
  if (!error.empty()) {
    std::fprintf(stderr, "velm-pack: %s\n", error.c_str());
    return 1;
  }
  if (!size_known) {
    // The banks' place follows from the size alone: read the preview as one row.
    const std::size_t fixed = kHeaderBlockSize + kSlotBanksSize;
    // Treats every byte past the fixed parts as 4-byte preview pixels in one row. With fixed + 400
    // bytes this gives w = 100, h = 1, so readSlotFile finds the banks where the file size puts
    // them; a remainder under 4 bytes is dropped.
    w = file.size() > fixed ? static_cast<int>((file.size() - fixed) / 4) : 0;
    h = w > 0 ? 1 : 0;
  }
  auto slot = std::make_unique<SlotFile>();
  const SlotRead r = readSlotFile(file, w, h, *slot);
  const SlotHeader& hd = slot->header;
  const SlotBanks& b = slot->banks;

  struct Named {
    std::string name;
    const std::string* value;
  };
  std::vector<Named> strings;
  std::map<std::string, int> seen;
  visitHeaderStrings(hd, [&](const char* name, const std::string& s) {
    // seen counts repeats per field name, so the array fields get indices: the third "names"
    // string becomes "names[2]".
    const int i = seen[name]++;
    const bool array = std::string(name) == "call_names" || std::string(name) == "sprites" ||
                       std::string(name) == "names" || std::string(name) == "objects";
    strings.push_back({array ? std::string(name) + "[" + std::to_string(i) + "]" : name, &s});
  });
  const std::pair<const char*, std::vector<std::pair<int, long long>>> banks[] = {
      {"V", nonZero(b.v)}, {"B", nonZero(b.b)}, {"F", nonZero(b.f)}, {"D", nonZero(b.d)},
      {"R", nonZero(b.r)}, {"L", nonZero(b.l)}, {"S", nonZero(b.s)}};
  auto s = [&](int n) { return static_cast<long long>(b.s[static_cast<std::size_t>(n)]); };

  if (o.json) {
    std::printf("{\"kind\": \"slot\", \"file\": %s, \"size\": %zu, \"expected_size\": %zu,\n",
                jsonString(path).c_str(), r.file_size, slotFileSize(w, h));
    if (size_known) {
      std::printf(" \"preview\": {\"width\": %d, \"height\": %d},\n", w, h);
    } else {
      std::printf(" \"preview\": null,\n");
    }
    std::printf(" \"complete\": {\"header\": %s, \"preview\": %s, \"banks\": %s},\n",
                r.header_complete ? "true" : "false", r.preview_complete ? "true" : "false",
                r.banks_complete ? "true" : "false");
    std::printf(" \"strings\": {");
    std::string last;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      std::printf("%s%s: %s", i ? ", " : "", jsonString(strings[i].name).c_str(),
                  jsonString(*strings[i].value).c_str());
    }
    std::printf("},\n \"resume\": {");
    bool first = true;
    for (const ResumeName& n : kResumeRecord) {
      std::printf("%s\"%s\": ", first ? "" : ", ", n.name);
      first = false;
      if (n.count == 1) {
        std::printf("%lld", s(n.first));
      } else {
        std::printf("[");
        for (int i = 0; i < n.count; ++i) std::printf("%s%lld", i ? ", " : "", s(n.first + i));
        std::printf("]");
      }
    }
    // backlog_stored is the count recorded in the file, while the array holds only the entries
    // that could actually be read.
    std::printf("},\n \"backlog_stored\": %d, \"backlog\": [", r.stored_count);
    for (std::size_t i = 0; i < hd.backlog.size(); ++i) {
      std::printf("%s\n  {\"scene\": %s, \"voice\": %s, \"text\": %s}", i ? "," : "",
                  jsonString(hd.backlog[i].scene).c_str(), jsonString(hd.backlog[i].voice).c_str(),
                  jsonString(hd.backlog[i].text).c_str());
    }
    std::printf("],\n \"banks\": {");
    for (std::size_t k = 0; k < std::size(banks); ++k) {
      std::printf("%s\"%s\": {", k ? ", " : "", banks[k].first);
      for (std::size_t i = 0; i < banks[k].second.size(); ++i) {
        std::printf("%s\"%d\": %lld", i ? ", " : "", banks[k].second[i].first,
                    banks[k].second[i].second);
      }
      std::printf("}");
    }
    std::printf("}}\n");
    return 0;
  }

  std::printf("slot file %s (%zu bytes", escapeControls(path).c_str(), r.file_size);
  if (size_known) {
    std::printf(", preview %dx%d, %zu bytes expected", w, h, slotFileSize(w, h));
  } else {
    std::printf(", preview size unknown");
  }
  std::printf(")\n");
  if (!r.banks_complete) {
    std::printf("short file: header %s, preview %s, banks incomplete\n",
                r.header_complete ? "whole" : "cut", r.preview_complete ? "whole" : "cut");
  }
  for (const Named& n : strings) {
    // Empty call names, sprites, names and objects are left out.
    if (n.value->empty() && n.name.find('[') != std::string::npos) continue;
    std::printf("%s: \"%s\"\n", n.name.c_str(), text(*n.value).c_str());
  }
  std::printf("resume record:\n");
  for (const ResumeName& n : kResumeRecord) {
    std::printf("  S%d %s:", n.first, n.name);
    for (int i = 0; i < n.count; ++i) std::printf(" %lld", s(n.first + i));
    std::printf("\n");
  }
  // The two numbers differ when the file is cut short inside the backlog.
  std::printf("backlog: %d stored, %zu read\n", r.stored_count, hd.backlog.size());
  for (std::size_t i = 0; i < hd.backlog.size(); ++i) {
    std::printf("  %zu: scene \"%s\" voice \"%s\" text \"%s\"\n", i,
                text(hd.backlog[i].scene).c_str(), text(hd.backlog[i].voice).c_str(),
                text(hd.backlog[i].text).c_str());
  }
  for (const auto& [name, values] : banks) {
    if (values.empty()) continue;
    std::printf("%s bank (%zu non-zero):", name, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Starts a new indented line before every eighth entry, so each line shows at most eight
      // index=value pairs.
      std::printf("%s %s%d=%lld", i % 8 == 0 ? "\n " : "", name, values[i].first, values[i].second);
    }
    std::printf("\n");
  }
  return 0;
}

bool looksPersistent(const std::string& path, std::size_t size) {
  // A file is taken as the persistent data file when its size is exact or its name is save00.sav
  // in any case; anything else is read as a slot file.
  return size == kPersistentFileSize ||
         equalsIgnoreAsciiCase(fs::path(path).filename().string(), "save00.sav");
}

int dump(const Options& o) {
  if (o.positional.size() != 1) {
    usage(stderr);
    return 2;
  }
  const std::string& path = o.positional[0];
  const std::optional<Bytes> file = readFile(path, kMaxSaveFile);
  if (!file) {
    std::fprintf(stderr, "velm-pack: %s: %s\n", escapeControls(path).c_str(),
                 whyNotReadable(path, kMaxSaveFile).c_str());
    return 1;
  }
  // The persistent path ignores --size and --config.
  if (looksPersistent(path, file->size())) return dumpPersistent(path, *file, o.json);
  return dumpSlot(path, *file, o);
}

int preview(const Options& o) {
  // preview has no JSON form, so --json is a usage error here.
  if (o.positional.size() != 2 || o.json) {
    usage(stderr);
    return 2;
  }
  const std::string& path = o.positional[0];
  const std::optional<Bytes> file = readFile(path, kMaxSaveFile);
  if (!file) {
    std::fprintf(stderr, "velm-pack: %s: %s\n", escapeControls(path).c_str(),
                 whyNotReadable(path, kMaxSaveFile).c_str());
    return 1;
  }
  int w = 0, h = 0;
  std::string error;
  if (!previewSize(o, path, w, h, error)) {
    std::fprintf(
        stderr, "velm-pack: %s\n",
        error.empty() ? "preview size unknown: give --size WxH or --config FILE" : error.c_str());
    return 1;
  }
  // A configured size with a zero side means the game keeps no preview picture, so there is
  // nothing to write.
  if (w == 0 || h == 0) {
    std::fprintf(stderr, "velm-pack: the game's preview size is %dx%d: no picture\n", w, h);
    return 1;
  }
  auto slot = std::make_unique<SlotFile>();
  const SlotRead r = readSlotFile(*file, w, h, *slot);
  if (!r.preview_complete) {
    std::fprintf(stderr, "velm-pack: %s: the preview is cut short (%zu bytes)\n", path.c_str(),
                 r.file_size);
    return 1;
  }
  // The slot screen draws the preview opaque; so does the PNG.
  Picture picture{w, h, slot->preview};
  // Every alpha byte is forced to 255 whatever the file stored.
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  std::optional<Bytes> png = encodePng(picture, error);
  // A true result from writeFileAtomic is taken as failure; error stays empty in that case, so the
  // message then ends at "cannot write".
  if (!png || writeFileAtomic(o.positional[1], *png)) {
    std::fprintf(stderr, "velm-pack: %s: cannot write%s%s\n", o.positional[1].c_str(),
                 error.empty() ? "" : ": ", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int saveCommand(const Args& args) {
  // No arguments is a usage error (exit 2 on stderr); an explicit help request prints to stdout
  // and exits 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    usage(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // Options follow the subcommand word, which is dropped before parsing.
  const Options o = parseOptions(Args(args.begin() + 1, args.end()));
  if (!o.error.empty()) {
    std::fprintf(stderr, "velm-pack: %s\n", o.error.c_str());
    return 2;
  }
  if (args[0] == "dump") return dump(o);
  if (args[0] == "preview") return preview(o);
  // Exit code 2 is kept for usage mistakes, 1 for files that cannot be read or written.
  usage(stderr);
  return 2;
}

}  // namespace velm
