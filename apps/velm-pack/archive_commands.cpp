// velm-pack commands for the engine's archives and compressed pictures:
// picture encode/decode, pictures (a folder of PNGs into picture volumes),
// files (any folder into a resource archive), archive list/extract.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "archive/png_io.h"
#include "archive/resource_archive.h"
#include "archive/script_archive.h"
#include "commands.h"
#include "picture_checks.h"
#include "platform/cp932.h"

namespace velm {

namespace {

namespace fs = std::filesystem;

// The one help text shared by all four commands. It is printed to stdout with status 0 when --help
// is asked for, and to stderr with status 2 when picture or archive gets no arguments at all.
constexpr const char* kUsage =
    "Archive and picture commands of velm-pack:\n"
    "\n"
    "  velm-pack picture encode IN.png OUT [--passes auto|none|delta|rle|both]\n"
    "      Compress a PNG into one picture entry (16-byte header + data). By\n"
    "      default every combination of the delta and run-length passes is\n"
    "      tried and the smallest kept.\n"
    "  velm-pack picture decode IN OUT.png\n"
    "      Decode one picture entry into an RGBA PNG (alpha as stored).\n"
    "  velm-pack pictures SRC_DIR OUT.vlm [--volume-size BYTES] [--config FILE]\n"
    "      Every PNG of SRC_DIR becomes a picture named by its file name without\n"
    "      extension, upper-cased (subfolders are skipped, with a warning). Warns\n"
    "      about pictures larger than the game's picture size (from FILE, or\n"
    "      _CONFIG.VLM next to OUT.vlm) and about sprite parts (the pictures\n"
    "      of _sprset in vl_scr.vlm next to OUT.vlm), plates and buttons\n"
    "      without a transparent pixel. With a volume size the archive is split into\n"
    "      OUT.vlm, OUT2.vlm, ... (vl_gra.vlm, vl_gra2.vlm, ...); the engine reads\n"
    "      up to four picture volumes, later volumes overriding earlier ones.\n"
    "  velm-pack files SRC_DIR OUT.vlm\n"
    "      Any files (voices, effects, music tracks M01, ...) into one resource\n"
    "      archive, named by their file names; files in subfolders are named\n"
    "      FOLDER\\NAME. The output archive is never packed into itself. A voice archive vl_cv.vlm "
    "made this way is read like a\n"
    "      folder vl_cv/.\n"
    "  velm-pack archive list X.vlm\n"
    "      List the entries: name, size, offset (and read base for script\n"
    "      archives).\n"
    "  velm-pack archive extract X.vlm NAME [OUT]\n"
    "      Write the data of entry NAME (letter case ignored) to OUT, or without\n"
    "      OUT to a file of the entry's name in the current folder; a name with\n"
    "      control bytes, a path separator or \"..\" then needs an explicit OUT.\n"
    "\n"
    "Entry names are printed with control bytes escaped (\\x1b). Pictures are\n"
    "limited to 16384 pixels a side and 61440000 bytes decoded (the player's\n"
    "picture store budget of 60000 KiB); larger ones are refused.\n"
    "\n"
    "Every command accepts --help.\n";

// Any argument in any position counts, so "picture encode a.png --help" prints the help instead of
// encoding, and a file literally named -h cannot be passed.
bool wantsHelp(const Args& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Exit status 1 marks a failure while running; usageError below returns 2 for a bad command line
// and points at the help. Callers return either value directly as the process status.
int fail(const std::string& message) {
  std::fprintf(stderr, "velm-pack: %s\n", message.c_str());
  return 1;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "velm-pack: %s\n(velm-pack help archive for usage)\n", message.c_str());
  return 2;
}

// A progress bar on stderr when it is a terminal; nothing otherwise.
class Progress {
 public:
  // Whether stderr is a terminal is checked once here; when stderr is redirected, step and the
  // destructor print nothing, so logs get no carriage returns.
  explicit Progress(std::size_t total) : total_(total), tty_(::isatty(2) == 1) {}
  void step(std::size_t done, const std::string& what) {
    if (!tty_ || total_ == 0) return;
    const int width = 30;
    // The share of 30 cells already done, rounded down: done 5 of total 20 gives 5 * 30 / 20 = 7
    // hashes and 23 spaces. done equal to total fills all 30.
    const int filled = static_cast<int>(done * width / total_);
    // The leading \r returns to the line start, so each step overwrites the last. %.*s takes the
    // first `filled` of the 30 '#' characters, and %-24.24s pads or cuts the name to exactly 24
    // columns so a shorter name leaves no leftovers.
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu %-24.24s", filled, "##############################",
                 width - filled, "", done, total_, what.c_str());
    std::fflush(stderr);
  }
  // Ends the bar's line, but only if a bar was drawn, so that later messages start on a fresh
  // line.
  ~Progress() {
    if (tty_ && total_ != 0) std::fputs("\n", stderr);
  }

 private:
  std::size_t total_;
  bool tty_;
};

// Only A to Z change; bytes of 0x80 and above pass through, so multi-byte characters are left
// intact. It is used for comparing extensions case-insensitively.
std::string lowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The engine (code page 932) spelling of a file name of this system.
std::optional<std::string> engineName(const std::string& utf8) { return utf8ToCp932(utf8); }

// A name for the terminal: control bytes (C0, DEL and the C1 controls in
// UTF-8) are written as escapes, so that a name cannot move the cursor,
// clear the screen or change colours.
std::string printableName(const std::string& utf8) {
  std::string out;
  char buf[8];
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C0 controls and DEL become \xNN; for example, ESC (0x1b) is written as the four characters
    // \x1b.
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(utf8[i + 1]));
      out += buf;
      ++i;
    } else {
      // Every other byte is copied as is, including the bytes of other multi-byte UTF-8
      // characters.
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Whether an entry name can be used as a file name in the current folder:
// no control bytes, no separators, not "." or "..", not empty.
bool safeFileName(const std::string& utf8) {
  if (utf8.empty() || utf8 == "." || utf8 == "..") return false;
  // If escaping changed anything, the name holds control bytes. Both separators are refused, so a
  // name cannot reach outside the current folder on either kind of system.
  return printableName(utf8) == utf8 && utf8.find_first_of("/\\") == std::string::npos;
}

// A true result from writeFileAtomic is taken as failure here. The result is an exit status: 0 or
// 1.
int writeOrFail(const std::string& path, const Bytes& data) {
  if (writeFileAtomic(path, data)) return fail(path + ": cannot write");
  return 0;
}

// "picture encode IN.png OUT [--passes ...]" and "picture decode IN OUT.png".
int pictureCommand(const Args& args) {
  // With no arguments the help goes to stderr with exit status 2, as for any usage error; a --help
  // anywhere prints it to stdout with status 0.
  if (wantsHelp(args) || args.empty()) {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string& verb = args[0];
  if (verb == "encode") {
    PictureEncodeOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
      // A --passes given as the last argument has no value, so it falls through to the
      // positionals. The count check then rejects the command line.
      if (args[i] == "--passes" && i + 1 < args.size()) {
        const std::string& v = args[++i];
        if (v == "auto")
          options.flags = -1;
        else if (v == "none")
          options.flags = 0;
        else if (v == "delta")
          options.flags = kPictureDeltaFlag;
        else if (v == "rle")
          options.flags = kPictureRunLengthFlag;
        else if (v == "both")
          options.flags = kPictureDeltaFlag | kPictureRunLengthFlag;
        else
          return usageError("unknown --passes value '" + v + "'");
      } else {
        // Positionals are taken in order as IN then OUT, wherever --passes stands. "encode
        // --passes rle a.png b" therefore works.
        files.push_back(args[i]);
      }
    }
    if (files.size() != 2) return usageError("picture encode needs IN.png and OUT");
    auto png = readFile(files[0]);
    if (!png) return fail(files[0] + ": cannot read");
    std::string error;
    // One error string serves both the PNG decoding and the picture encoding. Each message is
    // prefixed with the input path.
    auto picture = decodePng(*png, error);
    if (!picture) return fail(files[0] + ": " + error);
    auto entry = encodePicture(*picture, error, options);
    if (!entry) return fail(files[0] + ": " + error);
    return writeOrFail(files[1], *entry);
  }
  if (verb == "decode") {
    // decode takes no options: exactly the verb, IN and OUT.
    if (args.size() != 3) return usageError("picture decode needs IN and OUT.png");
    auto entry = readFile(args[1]);
    if (!entry) return fail(args[1] + ": cannot read");
    std::string error;
    auto picture = decodePicture(*entry, error);
    if (!picture) return fail(args[1] + ": damaged picture: " + error);
    auto png = encodePng(*picture, error);
    if (!png) return fail(error);
    return writeOrFail(args[2], *png);
  }
  return usageError("unknown picture command '" + verb + "'");
}

// Regular files of a folder, sorted by name; subfolders when `recurse`,
// otherwise each subfolder is named in `skipped`.
std::vector<fs::path> listFiles(const fs::path& dir, bool recurse, std::string& error,
                                std::vector<fs::path>* skipped = nullptr) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads are used throughout, so a missing or unreadable folder gives an error
  // message instead of an exception.
  if (!fs::is_directory(dir, ec)) {
    error = dir.string() + ": not a folder";
    return files;
  }
  if (recurse) {
    // Iteration stops at the first error. The files found so far are returned along with the
    // error, and both callers then give up.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path());
    }
  } else {
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path());
      // Subfolders are collected only in the flat mode, and only when the caller asks for them.
      if (skipped != nullptr && it->is_directory()) skipped->push_back(it->path());
    }
  }
  if (ec) error = dir.string() + ": " + ec.message();
  // Directory order is unspecified, so sorting by path makes the entry order of the archive the
  // same on every run and system.
  std::sort(files.begin(), files.end());
  return files;
}

// Writes entries as one archive, or as volumes OUT, OUT2, ... of at most
// `volume_size` bytes each.
int writeVolumes(const std::string& out, const std::vector<ArchiveInput>& entries,
                 std::uint64_t volume_size, std::size_t max_volumes) {
  // Each volume is a half-open range [first, second) of indices into entries, which keeps the
  // caller's sorted order.
  const auto volumes = planResourceVolumes(entries, volume_size);
  std::string stem = out;
  // Strips a .vlm suffix in any letter case to name the volumes: "vl_gra.VLM" gives the stem
  // "vl_gra".
  if (stem.size() > 4 && lowerAscii(stem.substr(stem.size() - 4)) == ".vlm") {
    stem.resize(stem.size() - 4);
  }
  // Too many volumes only warns; every volume is still written.
  if (volumes.size() > max_volumes) {
    std::fprintf(stderr, "velm-pack: warning: %zu volumes; the engine reads only the first %zu\n",
                 volumes.size(), max_volumes);
  }
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    // A single volume keeps OUT exactly as given, without the stem and numbering.
    const std::string path = volumes.size() == 1 ? out : volumeFileName(stem, v);
    // A view into entries, so the entry data is not copied per volume.
    std::span<const ArchiveInput> part(entries.data() + volumes[v].first,
                                       volumes[v].second - volumes[v].first);
    std::string error;
    // A failed write stops at once, and volumes written before it stay on disk.
    if (writeResourceArchive(path, part, error)) return fail(error);
    std::printf("%s: %zu entries\n", path.c_str(), part.size());
  }
  return 0;
}

// Names are compared after upperAscii, so "bg01" and "BG01" collide. Sorting and then
// adjacent_find finds a duplicate; the first duplicate in sorted order is reported. The result is
// 0 or fail's 1, for the callers' "if (int status = ...)".
int checkDistinct(const std::vector<ArchiveInput>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(upperAscii(e.name));
  std::sort(names.begin(), names.end());
  auto dup = std::adjacent_find(names.begin(), names.end());
  if (dup != names.end()) {
    return fail("two files give the entry name " + cp932ToUtf8Lossy(*dup) +
                " (names are compared without letter case)");
  }
  return 0;
}

int picturesCommand(const Args& args) {
  if (wantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // 0 stands for "no --volume-size given" and is passed through to the volume planning.
  std::uint64_t volume_size = 0;
  std::string config_path;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size()) {
      config_path = args[++i];
    } else if (args[i] == "--volume-size" && i + 1 < args.size()) {
      char* end = nullptr;
      volume_size = std::strtoull(args[++i].c_str(), &end, 10);
      // A trailing character is refused: "1e6" stops at 'e'. An empty value leaves the number at
      // 0, and 0 is refused too.
      if (!end || *end != 0 || volume_size == 0) return usageError("bad --volume-size");
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return usageError("pictures needs SRC_DIR and OUT.vlm");
  std::string error;
  std::vector<fs::path> skipped;
  auto files = listFiles(rest[0], false, error, &skipped);
  if (!error.empty()) return fail(error);
  // Sorted so the warnings come in a stable order.
  std::sort(skipped.begin(), skipped.end());
  for (const fs::path& folder : skipped) {
    std::fprintf(stderr,
                 "velm-pack: warning: %s: subfolder skipped (pictures are taken from %s itself)\n",
                 folder.string().c_str(), rest[0].c_str());
  }
  // The extension is compared in lower case, so .PNG and .Png are kept too. Other files are
  // dropped without a warning.
  std::erase_if(files,
                [](const fs::path& p) { return lowerAscii(p.extension().string()) != ".png"; });
  if (files.empty()) return fail(rest[0] + ": no PNG files");
  // The checks are built once, before the loop, from the output path and the optional --config.
  const PictureChecks checks = pictureChecksFor(rest[1], config_path);
  std::vector<ArchiveInput> entries;
  Progress progress(files.size());
  std::size_t done = 0;
  for (const auto& file : files) {
    // The step is drawn before the work, so the bar shows the file being processed; the final step
    // after the loop draws it full.
    progress.step(done++, file.filename().string());
    // stem drops only the last extension, so "a.b.png" gives "a.b". The upper-cased form is used
    // both for the checks and as the entry name.
    auto name = engineName(file.stem().string());
    if (!name) return fail(file.string() + ": name not representable in code page 932");
    auto png = readFile(file.string());
    if (!png) return fail(file.string() + ": cannot read");
    auto picture = decodePng(*png, error);
    if (!picture) return fail(file.string() + ": " + error);
    // Warnings never stop packing; only read, decode, encode or name failures do.
    for (const std::string& w : pictureWarnings(checks, upperAscii(*name), *picture)) {
      std::fprintf(stderr, "velm-pack: warning: %s %s\n", file.string().c_str(), w.c_str());
    }
    auto entry = encodePicture(*picture, error);
    if (!entry) return fail(file.string() + ": " + error);
    entries.push_back({upperAscii(*name), std::move(*entry), 0});
  }
  progress.step(done, "");
  // Duplicates are found only after every picture is encoded, so a clash is reported after all
  // that work.
  if (int status = checkDistinct(entries)) return status;
  // At most 4 volumes are expected; more only produce the warning in writeVolumes.
  return writeVolumes(rest[1], entries, volume_size, 4);
}

int filesCommand(const Args& args) {
  if (wantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() != 2) return usageError("files needs SRC_DIR and OUT.vlm");
  std::string error;
  const fs::path root = args[0];
  auto files = listFiles(root, true, error);
  if (!error.empty()) return fail(error);
  // The archive being written may lie inside the folder (an earlier run's
  // output): it is never packed into itself.
  std::error_code ec;
  // weakly_canonical accepts an OUT that does not exist yet. Comparing canonical forms catches
  // spellings such as "dir/../out.vlm" naming the same file as a listed one.
  const fs::path out = fs::weakly_canonical(args[1], ec);
  std::erase_if(files, [&](const fs::path& f) {
    std::error_code e;
    if (fs::weakly_canonical(f, e) != out) return false;
    std::fprintf(stderr, "velm-pack: note: %s is the archive being written; not packed\n",
                 f.string().c_str());
    return true;
  });
  std::vector<ArchiveInput> entries;
  Progress progress(files.size());
  std::size_t done = 0;
  for (const auto& file : files) {
    // A path relative to SRC_DIR with '/' separators, for example "voice/a01.ogg".
    const std::string rel = fs::relative(file, root).generic_string();
    progress.step(done++, rel);
    auto name = engineName(rel);
    if (!name) return fail(file.string() + ": name not representable in code page 932");
    // The separator is replaced after the conversion, giving "voice\a01.ogg". Unlike pictures, the
    // case of the name is kept; checkDistinct still compares ignoring letter case.
    std::replace(name->begin(), name->end(), '/', '\\');
    auto data = readFile(file.string());
    if (!data) return fail(file.string() + ": cannot read");
    entries.push_back({*name, std::move(*data), 0});
  }
  progress.step(done, "");
  if (int status = checkDistinct(entries)) return status;
  // Always one archive: volume size 0, and at most one volume expected.
  return writeVolumes(args[1], entries, 0, 1);
}

// file holds the whole archive. The entries of dir are read against it by offset, so the two are
// kept together for archiveEntryData.
struct OpenedArchive {
  Bytes file;
  bool script = false;
  bool archive = false;  // a script or resource archive, or a readable music archive
  bool damaged = false;  // parts of the directory were reported and left out
  ArchiveDirectory dir;
};

std::optional<OpenedArchive> openArchiveFile(const std::string& path) {
  auto file = readFile(path);
  if (!file) {
    // fail prints the message; its status is dropped here, and the caller returns 1 on nullopt.
    fail(path + ": cannot read");
    return std::nullopt;
  }
  OpenedArchive a;
  a.file = std::move(*file);
  a.script = archiveMagicMatches(ArchiveKind::kScript, a.file);
  std::vector<std::string> reports;
  // Music archives are not required to carry the magic: read any file that
  // is neither kind as the resource layout.
  const bool resource = archiveMagicMatches(ArchiveKind::kResource, a.file);
  // The script magic is checked first. A file with the resource magic is read as a resource
  // archive; any other file is read with the same layout as music.
  a.dir = a.script
              ? readScriptArchive(a.file, reports, path)
              : readResourceArchive(a.file, reports,
                                    resource ? ArchiveKind::kResource : ArchiveKind::kMusic, path);
  for (const auto& r : reports) {
    // Reports may carry entry names in code page 932, so they are converted and escaped like the
    // names in the listing.
    std::fprintf(stderr, "velm-pack: %s\n", printableName(cp932ToUtf8Lossy(r)).c_str());
  }
  a.damaged = !reports.empty();
  // Without a magic only a directory that reads whole and names something
  // counts as a (music) archive.
  a.archive = a.script || resource || (!a.damaged && !a.dir.entries.empty());
  return a;
}

int archiveSubcommand(const Args& args) {
  if (wantsHelp(args) || args.empty()) {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "list") {
    if (args.size() != 2) return usageError("archive list needs X.vlm");
    auto a = openArchiveFile(args[1]);
    if (!a) return 1;
    if (!a->archive) return fail(args[1] + ": not an archive");
    // Music archives are labelled "resource" here, since the only distinction made is script or
    // not.
    std::printf("%s archive, %zu entries\n", a->script ? "script" : "resource",
                a->dir.entries.size());
    for (const auto& e : a->dir.entries) {
      const std::string name = printableName(cp932ToUtf8Lossy(e.name));
      if (a->script) {
        std::printf("%-24s size %10u  offset %10u  read base %u\n", name.c_str(), e.size, e.offset,
                    e.read_base);
      } else {
        std::printf("%-24s size %10u  offset %10u\n", name.c_str(), e.size, e.offset);
      }
    }
    // Damaged entries were reported and left out.
    return a->damaged ? 1 : 0;
  }
  if (args[0] == "extract") {
    if (args.size() != 3 && args.size() != 4) {
      return usageError("archive extract needs X.vlm NAME [OUT]");
    }
    auto a = openArchiveFile(args[1]);
    if (!a) return 1;
    if (!a->archive) return fail(args[1] + ": not an archive");
    // NAME is turned into code page 932 to match stored names. If it cannot be, the argument is
    // compared as given.
    const std::string want = upperAscii(engineName(args[2]).value_or(args[2]));
    // The first matching entry in directory order is written, and the command returns at once.
    for (const auto& e : a->dir.entries) {
      if (upperAscii(e.name) == want) {
        std::string out;
        if (args.size() == 4) {
          // An explicit OUT is used as given; only the name taken from the entry is checked.
          out = args[3];
        } else {
          out = cp932ToUtf8Lossy(e.name);
          if (!safeFileName(out)) {
            return fail(args[1] + ": entry " + printableName(out) +
                        " is no safe file name (control bytes, separators or ..); give OUT");
          }
        }
        // The entry's bytes are copied out of the file held in a and written atomically.
        auto data = archiveEntryData(a->file, e);
        return writeOrFail(out, Bytes(data.begin(), data.end()));
      }
    }
    return fail(args[1] + ": no entry named " + printableName(args[2]));
  }
  return usageError("unknown archive command '" + args[0] + "'");
}

}  // namespace

// These four names are dispatched by archiveCommand below.
bool isArchiveCommand(const std::string& name) {
  return name == "picture" || name == "pictures" || name == "files" || name == "archive";
}

int archiveCommand(const std::string& name, const Args& args) {
  // "--help" given as the command name prints the shared help. Any name not handled below is a
  // usage error with status 2.
  if (name == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (name == "picture") return pictureCommand(args);
  if (name == "pictures") return picturesCommand(args);
  if (name == "files") return filesCommand(args);
  if (name == "archive") return archiveSubcommand(args);
  return usageError("unknown command '" + name + "'");
}

}  // namespace velm
