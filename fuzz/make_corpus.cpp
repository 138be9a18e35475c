// Writes the seed corpus of the fuzz targets with the project's own
// encoder and archive writers:
//   make_corpus OUT_DIR   ->  OUT_DIR/{picture,archive,catalogue,persistent,slot}/...
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/png_io.h"
#include "archive/resource_archive.h"
#include "archive/script_archive.h"
#include "archive/test_util.h"
#include "savedata/save_format.h"

namespace {

namespace fs = std::filesystem;
using namespace velm;

// Builds a deterministic w x h RGBA picture from `seed`. Flat: three levels 0, 60 and 120 in runs
// of five pixels, plus the channel index, so bytes 0-19 read 0,1,2,3 five times and byte 20 starts
// at 60. Noisy: a rise of 5 every three pixels plus 0-3 of noise, wrapping past 255 through the
// uint8_t cast.
Picture sample(int w, int h, std::uint32_t seed, bool flat) {
  std::mt19937 rng(seed);
  Picture p{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    p.pixels[i] = flat ? static_cast<std::uint8_t>((i / 4 / 5) % 3 * 60 + i % 4)
                       : static_cast<std::uint8_t>((i / 12) * 5 + rng() % 4);
  }
  return p;
}

// Creates missing parent folders, so each corpus subfolder appears with its first file; an open
// failure prints the reason and exits with status 1.
void write(const fs::path& path, const Bytes& data) {
  fs::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Puts #VLM# only between neighbouring parts. Empty parts keep their place: {a, {}, b} gives
// a#VLM##VLM#b, so a file's position in the list survives its absence.
Bytes joinParts(const std::vector<Bytes>& parts) {
  Bytes out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.insert(out.end(), {'#', 'V', 'L', 'M', '#'});
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus OUT_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::string error;

  // Pictures: every pass combination, a noisy and a flat one, small sizes.
  std::vector<Bytes> pictures;
  // Only the flat pictures go into `pictures`, so pictures[k] was encoded with the k-th flag
  // value: pictures[0] with 0, pictures[1] with 0x40 and pictures[3] with 0xC0.
  for (int flags : {0, 0x40, 0x80, 0xC0}) {
    const Bytes noisy = *encodePicture(sample(12, 5, 1, false), error, {flags});
    const Bytes flat = *encodePicture(sample(40, 30, 2, true), error, {flags});
    write(out / "picture" / ("noisy_" + std::to_string(flags)), noisy);
    write(out / "picture" / ("flat_" + std::to_string(flags)), flat);
    pictures.push_back(flat);
  }

  // Archives: scripts (names filling their field too), pictures, music.
  using test::makeScriptImage;
  // The first and third names differ only in letter case.
  const std::vector<ScriptArchiveInput> scripts = {
      {"_start", makeScriptImage({1, 2, 0, 7}, {0, 2}, {"a", "bc"}, {"L0", "L1"}, 4)},
      {"second", makeScriptImage({0}, {}, {"z"}, {}, 2)},
      {"_START", makeScriptImage({5, 5}, {1}, {}, {"X"}, 1)}};
  const Bytes scr = *buildScriptArchive(scripts, error);
  const Bytes scr2 = *buildScriptArchive(
      std::vector<ScriptArchiveInput>{{"second", makeScriptImage({9}, {0}, {"y"}, {"Y"}, 3)}},
      error);
  write(out / "archive" / "scripts", scr);
  write(out / "archive" / "script_image", scripts[0].image);
  const Bytes gra = *buildResourceArchive(
      std::vector<ArchiveInput>{{"BG", pictures[0], 0}, {"CHAR", pictures[3], 0}}, error);
  const Bytes gra4 =
      *buildResourceArchive(std::vector<ArchiveInput>{{"bg", pictures[1], 0}}, error);
  // This entry carries PNG data from encodePng, not an encodePicture result.
  const Bytes jpg = *buildResourceArchive(
      std::vector<ArchiveInput>{{"PHOTO", *encodePng(sample(4, 3, 3, false), error), 0}}, error);
  const Bytes bgm = *buildResourceArchive(
      std::vector<ArchiveInput>{{"M01", Bytes(7, 1), 0}, {"M66", Bytes(3, 2), 0}}, error);
  const Bytes cv = *buildResourceArchive(
      std::vector<ArchiveInput>{{"A001.OGG", Bytes(5, 3), 0}, {"sub\\b.ogg", Bytes(2, 4), 0}},
      error);
  write(out / "archive" / "pictures", gra);
  write(out / "archive" / "music", bgm);
  write(out / "archive" / "empty", *buildResourceArchive({}, error));

  // Catalogue inputs: control part, then the files in the target's order
  // (vl_scr, vl_scr2, vl_scr3, vl_gra, vl_gra2, vl_gra4, vl_jpg, vl_bgm,
  // vl_cv, vl_se2).
  const Bytes names = {0,   '_',  's',  't', 'a',  'r', 't', '\n', 'b',  'g', '\n', 'c', 'h', 'a',
                       'r', '\n', 'a',  '0', '0',  '1', '.', 'o',  'g',  'g', '\n', 'P', 'H', 'O',
                       'T', 'O',  '\n', 'B', '\n', 's', 'u', 'b',  '\\', 'b', '.',  'o', 'g', 'g'};
  // Ten files follow the control part in the listed order; the empty parts stand for vl_scr3 and
  // vl_gra2, and vl_se2 reuses the voice archive.
  write(out / "catalogue" / "game",
        joinParts({names, scr, scr2, {}, gra, {}, gra4, jpg, bgm, cv, cv}));
  Bytes alt_names = names;
  alt_names[0] = 0x89;  // vl_scr.vlm and vl_gra.vlm and vl_bgm.vlm in the other folder
  // Nine files follow: vl_scr2, vl_scr3, vl_gra4 and vl_jpg are empty, vl_gra2 holds the
  // one-picture archive, and vl_se2 is absent.
  write(out / "catalogue" / "alternative",
        joinParts({alt_names, scr, {}, {}, gra, gra4, {}, {}, bgm, cv}));
  // A zero control byte and four files: vl_scr, an empty vl_scr2 and vl_scr3, then vl_gra.
  write(out / "catalogue" / "minimal", joinParts({Bytes{0}, scr, {}, {}, gra}));

  // Save data: a persistent file with bits and settings set (whole, and cut
  // inside the G bank), and slot files behind their two size bytes.
  PersistentData persistent;
  persistent.read_text_bits[1] = 0x21;
  persistent.seen_picture_bits[7] = 0x80;
  persistent.e_bits[0] = 0x03;
  persistent.g[58] = 100;
  persistent.g[69] = 127;
  const Bytes pfile = writePersistentData(persistent);
  write(out / "persistent" / "whole", pfile);
  write(out / "persistent" / "cut", Bytes(pfile.begin(), pfile.begin() + 68300));
  auto slot = std::make_unique<SlotFile>();
  slot->header.label = "2026/01/02 03:04:05\nA title of more than twenty\nbytes";
  slot->header.script = "MAIN";
  slot->header.call_names[0] = "FIRST";
  slot->header.background = "BG01";
  slot->header.sprites[1] = "CH_A";
  // Two raw bytes above 0x7F, not ASCII.
  slot->header.speaker = "\x88\xa4";
  slot->header.page_text = "one\ntwo";
  slot->header.names[9] = "title";
  slot->header.objects[3] = "OBJ";
  // Three backlog entries that differ only in their voice field, who,v00 to who,v02.
  for (int i = 0; i < 3; ++i) {
    slot->header.backlog.push_back({"BG01,CH_A", "who,v0" + std::to_string(i), "page"});
  }
  // The two leading bytes give the width and height, which the slot fuzzer reads back (masked to
  // 0-15) before the body.
  for (auto [w, h] : {std::pair{4, 3}, std::pair{0, 0}}) {
    slot->width = w;
    slot->height = h;
    // Four bytes per pixel: 48 bytes of 0x5A at 4x3, none at 0x0.
    slot->preview.assign(std::size_t(4) * w * h, 0x5A);
    slot->banks.v[0] = -1;
    slot->banks.s[802] = 1234;
    Bytes file = {std::uint8_t(w), std::uint8_t(h)};
    const Bytes body = writeSlotFile(*slot);
    file.insert(file.end(), body.begin(), body.end());
    write(out / "slot" / ("whole_" + std::to_string(w) + "x" + std::to_string(h)), file);
    // Taken from the 0x0 file only: its two size bytes plus the first 600 body bytes.
    if (w == 0) write(out / "slot" / "header_only", Bytes(file.begin(), file.begin() + 2 + 600));
  }
  return 0;
}
